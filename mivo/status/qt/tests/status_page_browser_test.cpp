// The status page in a real headless Chromium, driven over its DevTools protocol,
// against a board fed with scripted events: four ports, a failed phone, a hostile
// firmware version, a server that restarts, a bench that asks for its token.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTimer>
#include <chrono>

#include "status/qt/status_service.h"
#include "status/qt/testing/devtools_browser.h"
#include "status/qt/testing/tile_watch.h"
#include "testsupport/qt_wait.h"

namespace mivo::status {
namespace {

using testing::DevToolsBrowser;
using testing::kWatchTiles;
using testsupport::WaitForEvents;

// Nobody's code may run from a phone's text: each attempt would set window.pwned.
const std::string kHostileFirmware =
    "<script>window.pwned=1</script><img src=x onerror=\"window.pwned=2\">P006";
const std::string kHostileError = "read-back: <b onmouseover=\"window.pwned=3\">bold</b> & co";

// Bench-side stamp in wall-clock milliseconds since the epoch, the same scale as the page's
// Date.now(), so ShownAt can compare and subtract the two directly.
int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class StatusPageBrowserTest : public ::testing::Test {
 protected:
  // Releases the application into a raw static so it lives until TearDownTestSuite; a browser that
  // fails to start only records its error, and SetUp then skips every test of the suite with that
  // message instead of failing it.
  static void SetUpTestSuite() {
    s_application = testsupport::EnsureCoreApplication().release();
    s_browser = new DevToolsBrowser;
    std::string error;
    if (!s_browser->Start(error)) s_startError = error;
  }
  // The browser goes before the application, the reverse of the order SetUpTestSuite made them in.
  static void TearDownTestSuite() {
    delete s_browser;
    s_browser = nullptr;
    delete s_application;
    s_application = nullptr;
  }

  void SetUp() override {
    if (!s_startError.empty()) GTEST_SKIP() << s_startError;
  }

  // Port 0 lets the service choose a free port; the reconnect test passes the old port to bring
  // the server back where the page looks for it. An ASSERT here returns only from Serve, so the
  // test goes on, and m_url is built only from the port actually bound.
  void Serve(std::string token = "", quint16 port = 0) {
    StatusServerOptions options;
    options.listen.port = port;
    options.token = std::move(token);
    std::string error;
    m_service = StatusService::Start(m_board, options, {}, error);
    ASSERT_TRUE(m_service) << error;
    m_url = QStringLiteral("http://127.0.0.1:%1/").arg(m_service->port());
  }

  // Lets the page's events through while the scripted bench waits.
  static void Pause(int ms) {
    // The predicate never holds, so this just runs the event loop for `ms` milliseconds, letting
    // the server push the board's changes to the page.
    WaitForEvents([] { return false; }, ms);
  }

  // A selector that matches nothing falls back to an empty object and so to ''; a failed
  // evaluation gives an empty optional, which value_or turns into a null value and toString into
  // an empty QString.
  QString Text(const QString& selector) {
    return s_browser
        ->Evaluate(QStringLiteral("(document.querySelector(%1) || {}).textContent || ''")
                       .arg(Quoted(selector)))
        .value_or(QJsonValue())
        .toString();
  }

  // Serialises a one-element JSON array, e.g. ["a'b"], and cuts its first and last characters,
  // leaving a quoted, escaped JSON string that is also a valid JavaScript string literal.
  static QString Quoted(const QString& text) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
  }

  inline static QCoreApplication* s_application = nullptr;
  inline static DevToolsBrowser* s_browser = nullptr;
  inline static std::string s_startError;
  StatusBoard m_board;  // outlives the server that reads it
  std::unique_ptr<StatusService> m_service;
  QString m_url;
};

TEST_F(StatusPageBrowserTest, FourPortsShowEveryStepLiveAFailureInRedAndPhoneTextsAsText) {
  StatusBoard& board = m_board;
  board.SetBench("bench-a", 12);
  // Five phones expected, one more than the ports; the fifth comes to port 1 at the end, and the
  // summary below is checked against "of 5".
  board.SetInventory({"02:00:00:00:00:01", "02:00:00:00:00:02", "02:00:00:00:00:03",
                      "02:00:00:00:00:04", "02:00:00:00:00:05"},
                     {});
  const QString labels[] = {"eth1 (hub 1-1.1)", "eth2 (hub 1-1.2)", "eth3 (hub 1-1.3.1)",
                            "eth4 (hub 1-1.3.2)"};
  for (int port = 1; port <= 4; ++port) board.OnPortAdded(port, labels[port - 1].toStdString());
  Serve();
  ASSERT_TRUE(s_browser->Navigate(m_url));
  // Waiting for all four tiles first means the watcher's first note() records the page's starting
  // look, so later records are changes the events caused.
  ASSERT_TRUE(s_browser->WaitFor("document.querySelectorAll('.tile').length === 4"))
      << s_browser->Diagnosis();
  // The watcher script ends in `true`, so a successful evaluation yields a truthy value.
  ASSERT_TRUE(s_browser->Evaluate(kWatchTiles));

  // Each port's phone through its steps, the ports interleaved as a bench runs them.
  struct Fed {
    std::string key;
    int64_t at;
  };
  std::vector<Fed> fed;
  // A progress of -1 means none is shown: the expected key leaves that field empty, e.g. {"plan",
  // -1} gives "" and {"export", 50} gives "50 %".
  const std::vector<std::pair<std::string, int>> steps = {
      {"connect", -1}, {"plan", -1},    {"backup", -1},    {"export", 0},
      {"export", 50},  {"export", 100}, {"read-back", -1},
  };
  for (const auto& [step, progress] : steps) {
    for (int port = 1; port <= 4; ++port) {
      PortPhone phone{"02:00:00:00:00:0" + std::to_string(port), "sales", "P006.1.20"};
      // The firmware is not part of a tile's key, so port 4's hostile text leaves its expected key
      // the same shape as the other ports'.
      if (port == 4) phone.firmware = kHostileFirmware;
      board.OnStep(port, phone, step, progress);
      const std::string shown = progress < 0 ? "" : std::to_string(progress) + " %";
      // The stamp is taken after OnStep, so a page that showed the look at once may record a
      // slightly earlier `at`; ShownAt's 5 ms leeway covers that. Example key:
      // "2|02:00:00:00:00:02|export|50 %|tile state-working".
      fed.push_back({std::to_string(port) + "|" + phone.mac + "|" + step + "|" + shown +
                         "|tile state-working",
                     WallMs()});
      // 7 steps times 4 ports makes 28 fed looks; the 40 ms gaps keep each look on screen long
      // enough for the observer to record it before the next replaces it.
      Pause(40);
    }
  }
  PhoneResult failed;
  failed.mac = "02:00:00:00:00:03";
  failed.group = "sales";
  failed.result = "failed";
  failed.step = "read-back";
  failed.error = kHostileError;
  failed.settings = {"Prof1_SSID", "Ring_Tone"};
  failed.durationMs = 8'200;
  board.OnResult(3, failed);
  // Once a phone is no longer working its step and progress fields are empty in the key, both for
  // a failure and for a finished phone.
  fed.push_back({"3|02:00:00:00:00:03|||tile state-failed", WallMs()});
  for (int port : {1, 2, 4}) {
    PhoneResult done;
    done.mac = "02:00:00:00:00:0" + std::to_string(port);
    done.group = "sales";
    done.result = "provisioned";
    done.durationMs = 7'900 + port * 100;
    board.OnResult(port, done);
    fed.push_back({std::to_string(port) + "|" + done.mac + "|||tile state-done", WallMs()});
  }
  // A fresh phone on port 1 after its result; its look is the last fed, so waiting for it below
  // gives every earlier look its chance to reach the page.
  board.OnStep(1, {"02:00:00:00:00:05", "", ""}, "connect", -1);
  fed.push_back({"1|02:00:00:00:00:05|connect||tile state-working", WallMs()});

  // Every step of every phone reached the page, each within a second.
  ASSERT_TRUE(s_browser->WaitFor(
      "window.seen.some(s => s.key === '1|02:00:00:00:00:05|connect||tile state-working')"))
      << s_browser->Diagnosis();
  // 33 fed looks in all. ShownAt takes the first record with the same key from the fed stamp less
  // 5 ms on, so an older identical look from before that event is not taken for it.
  const QJsonArray seen = s_browser->Evaluate("window.seen").value_or(QJsonValue()).toArray();
  int64_t slowest = 0;
  for (const Fed& step : fed) {
    SCOPED_TRACE(step.key);
    const std::optional<int64_t> shown = testing::ShownAt(seen, step.key, step.at);
    ASSERT_TRUE(shown) << "never shown";
    // Within the leeway a latency can be a few ms below zero; slowest starts at 0, so such values
    // never lower it.
    const int64_t latency = *shown - step.at;
    slowest = std::max(slowest, latency);
    EXPECT_LT(latency, 1000) << "shown after " << latency << " ms";
  }
  std::cout << "[ status page ] " << fed.size() << " steps shown, the slowest after " << slowest
            << " ms\n";

  // The failed phone: its tile red, with its step, error and settings.
  EXPECT_EQ(s_browser->Evaluate("getComputedStyle(document.querySelector('[data-port=\"3\"]'))"
                                ".backgroundColor"),
            QJsonValue("rgb(193, 18, 31)"));
  EXPECT_EQ(Text("[data-port='3'] .failure-step"), "Failed at read-back");
  EXPECT_EQ(Text("[data-port='3'] .failure-settings"), "Settings: Prof1_SSID, Ring_Tone");
  EXPECT_EQ(Text("[data-port='3'] .failure-error").toStdString(), kHostileError);
  EXPECT_EQ(Text("[data-port='1'] .tile-badge"), "Working");
  EXPECT_EQ(Text("[data-port='2'] .tile-badge"), "Done");

  // The hostile texts are there as text, and nothing of them ran or became markup.
  EXPECT_EQ(Text("[data-port='4'] .tile-firmware").toStdString(), "Firmware " + kHostileFirmware);
  // Each hostile payload would set window.pwned to 1, 2 or 3, so any of them running leaves it
  // defined.
  EXPECT_EQ(s_browser->Evaluate("typeof window.pwned"), QJsonValue("undefined"));
  EXPECT_EQ(s_browser->Evaluate("document.querySelectorAll('#tiles *:is(script, img, b), "
                                "#log-rows *:is(script, img, b)').length"),
            QJsonValue(0));
  // Port 4's result was the last one fed, so this expects the log's first row to hold the newest
  // result.
  EXPECT_EQ(Text("#log-rows tr:first-child td:nth-child(3)"), "02:00:00:00:00:04");

  // The summary of the four phones.
  EXPECT_EQ(Text("[data-figure='done'] .figure-value"), "3");
  EXPECT_EQ(Text("[data-figure='failed'] .figure-value"), "1");
  EXPECT_EQ(Text("[data-figure='to_do'] .figure-value"), "2");
  EXPECT_EQ(Text("[data-figure='to_do'] .figure-name"), "Still to do (of 5)");

  // Nothing but the page's own server was asked for anything, and no script or style
  // was refused by the page's policy or failed.
  const QString own = QStringLiteral("127.0.0.1:%1/").arg(m_service->port());
  // Every request must go to this server's own host and port or be about:blank, the only web
  // socket must be the events path, and any exception or error-level log entry fails the test.
  for (const QJsonObject& event : s_browser->events()) {
    const QString method = event.value("method").toString();
    const QJsonObject params = event.value("params").toObject();
    if (method == "Network.requestWillBeSent") {
      const QString url = params.value("request").toObject().value("url").toString();
      EXPECT_TRUE(url.startsWith("http://" + own) || url == "about:blank") << url.toStdString();
    } else if (method == "Network.webSocketCreated") {
      EXPECT_EQ(params.value("url").toString(), "ws://" + own + "api/v1/events");
    } else if (method == "Runtime.exceptionThrown") {
      ADD_FAILURE() << QJsonDocument(params).toJson().toStdString();
    } else if (method == "Log.entryAdded") {
      const QJsonObject entry = params.value("entry").toObject();
      EXPECT_NE(entry.value("level").toString(), "error")
          << entry.value("text").toString().toStdString();
    }
  }

  const QByteArray png = s_browser->Screenshot(1600, 1000);
  // Checks the PNG signature before writing the bytes to the file named by MIVO_STATUS_SCREENSHOT.
  ASSERT_TRUE(png.startsWith("\x89PNG"));
  QFile shot(QStringLiteral(MIVO_STATUS_SCREENSHOT));
  ASSERT_TRUE(shot.open(QIODevice::WriteOnly));
  shot.write(png);
  std::cout << "[ status page ] screenshot: " << MIVO_STATUS_SCREENSHOT << "\n";
}

TEST_F(StatusPageBrowserTest, ThePageSaysWhenTheConnectionIsLostAndReconnects) {
  StatusBoard& board = m_board;
  board.OnPortAdded(1, "eth1");
  Serve();
  // Kept because the port cannot be read once m_service is reset below.
  const quint16 port = m_service->port();
  ASSERT_TRUE(s_browser->Navigate(m_url));
  ASSERT_TRUE(s_browser->WaitFor("document.querySelectorAll('.tile').length === 1"))
      << s_browser->Diagnosis();
  // While the page is connected the connection banner stays hidden.
  EXPECT_EQ(s_browser->Evaluate("document.getElementById('connection').hidden"), QJsonValue(true));

  m_service.reset();  // the bench's server stops
  ASSERT_TRUE(s_browser->WaitFor("!document.getElementById('connection').hidden"))
      << s_browser->Diagnosis();
  EXPECT_EQ(Text("#connection"), "Connection to the bench lost: reconnecting…");
  // What happened meanwhile shows once the server is back on its port.
  board.OnStep(1, {"02:00:00:00:00:09", "", ""}, "export", 30);
  // The same port as before, so the page's reconnect reaches the new server at its old address.
  Serve("", port);
  ASSERT_TRUE(s_browser->WaitFor("document.getElementById('connection').hidden"))
      << s_browser->Diagnosis();
  ASSERT_TRUE(
      s_browser->WaitFor("document.querySelector('[data-port=\"1\"] .tile-mac').textContent === "
                         "'02:00:00:00:00:09'"))
      << s_browser->Diagnosis();
  EXPECT_EQ(Text("[data-port='1'] .tile-progress"), "30 %");
  // A change made after reconnecting must also show, so the event stream itself resumed, not only
  // the state shown on reconnecting.
  board.OnStep(1, {"02:00:00:00:00:09", "", ""}, "export", 70);
  EXPECT_TRUE(s_browser->WaitFor(
      "document.querySelector('[data-port=\"1\"] .tile-progress').textContent === '70 %'"))
      << s_browser->Diagnosis();
}

TEST_F(StatusPageBrowserTest, ABenchWithATokenIsShownOnlyOnceThePageGaveIt) {
  const std::string token = "page-token-of-bench-b-42";
  StatusBoard& board = m_board;
  board.OnPortAdded(1, "eth1");
  board.OnStep(1, {"02:00:00:00:00:01", "", ""}, "plan", -1);
  Serve(token);
  // A fresh tab's storage: no token given before.
  ASSERT_TRUE(s_browser->Navigate(m_url));
  // Navigating first gives sessionStorage this server's origin; clearing it and loading again
  // starts the page with no stored token. The comma expression evaluates to true.
  ASSERT_TRUE(s_browser->Evaluate("sessionStorage.clear(), true"));
  ASSERT_TRUE(s_browser->Navigate(m_url));
  ASSERT_TRUE(s_browser->WaitFor("!document.getElementById('token-form').hidden"))
      << s_browser->Diagnosis();
  // Until a token is accepted the page shows no tile at all.
  EXPECT_EQ(s_browser->Evaluate("document.querySelectorAll('.tile').length"), QJsonValue(0));

  // requestSubmit fires the form's submit event as a user's submit would, so the page's own
  // handler sends the token; the trailing true lets the caller check the evaluation.
  auto give = [&](const std::string& text) {
    return s_browser->Evaluate(
        QStringLiteral("document.getElementById('token').value = %1;"
                       "document.getElementById('token-form').requestSubmit(); true")
            .arg(Quoted(QString::fromStdString(text))));
  };
  ASSERT_TRUE(give("not-the-token-of-bench-b"));
  ASSERT_TRUE(s_browser->WaitFor(
      "document.getElementById('token-note').textContent === 'The bench refused that token.'"))
      << s_browser->Diagnosis();
  ASSERT_TRUE(give(token));
  ASSERT_TRUE(s_browser->WaitFor("document.querySelectorAll('.tile').length === 1"))
      << s_browser->Diagnosis();
  EXPECT_EQ(Text("[data-port='1'] .tile-step-name"), "plan");
  // The accepted token must appear nowhere in the page's markup.
  EXPECT_EQ(s_browser->Evaluate("document.documentElement.outerHTML.includes(" +
                                Quoted(QString::fromStdString(token)) + ")"),
            QJsonValue(false));
}

}  // namespace
}  // namespace mivo::status
