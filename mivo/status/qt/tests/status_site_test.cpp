// The site's status server over a shared PostgreSQL store with two benches: the API over a
// table of requests, and the page in headless Chromium, a group of tiles per bench that
// follows the store live. The benches' rows are written through the store itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

#include "changes/testing/settings_builder.h"
#include "history/revision_record.h"
#include "history/store_location.h"
#include "status/qt/status_server.h"
#include "status/qt/testing/devtools_browser.h"
#include "status/site_feed.h"
#include "testsupport/child_process.h"
#include "testsupport/pg_test_server.h"
#include "testsupport/qt_wait.h"
#include "testsupport/temp_folder.h"
#include "testsupport/wait_until.h"

namespace mivo::status {
namespace {

using testing::DevToolsBrowser;
using testsupport::WaitForEvents;

// The same token serves the API table and the token form of the page test.
const std::string kToken = "site-token-0123456789";
const std::string kSecret = "Sesame-Site-Secret-42";  // a phone's passphrase in a revision
// Markup and handlers that would set window.pwned if the page ever inserted this firmware string
// as HTML instead of text.
const std::string kHostileFirmware =
    "<script>window.pwned=1</script><img src=x onerror=\"window.pwned=2\">P006";
// Port 1 of pc-a is left claimed and active; port 2 of pc-a ends failed; port 1 of pc-b ends
// provisioned.
constexpr char kBusy[] = "02:00:00:00:00:01";
constexpr char kFailed[] = "02:00:00:00:00:02";
constexpr char kDone[] = "02:00:00:00:00:03";

// The HTTP status, raw body, body parsed as a JSON object and Content-Type of one GET.
struct Answer {
  int status = 0;
  QByteArray body;
  QJsonObject json;
  QByteArray type;
};

Answer Get(QNetworkAccessManager& network, const QString& url, const QByteArray& authorization) {
  QNetworkRequest request{QUrl(url)};
  if (!authorization.isEmpty()) request.setRawHeader("Authorization", authorization);
  QNetworkReply* reply = network.get(request);
  // EXPECT rather than ASSERT: a reply that never finishes is recorded as a failure, and whatever
  // has arrived is still read.
  EXPECT_TRUE(WaitForEvents([reply] { return reply->isFinished(); }));
  Answer answer;
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  answer.body = reply->readAll();
  // A CSV or otherwise non-JSON body gives an empty object, so member checks fail plainly instead
  // of crashing.
  answer.json = QJsonDocument::fromJson(answer.body).object();
  answer.type = reply->rawHeader("Content-Type");
  // The reply belongs to the manager and is freed once control returns to the event loop.
  reply->deleteLater();
  return answer;
}

// Each test gets a fresh database with the same two benches in it; Serve starts the status server
// afterwards with the token the test wants.
class SiteServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_database = testsupport::NewDatabase("site");
    m_location = testsupport::SocketLocation(m_database);
    // Two separate store connections, one per bench, as two bench computers sharing the database
    // would have.
    m_benchA = Open();
    m_benchB = Open();
    ASSERT_TRUE(m_benchA && m_benchB);
    SeedTwoBenches();
  }

  std::unique_ptr<history::HistoryStore> Open() {
    auto opened = history::OpenHistoryStore(m_location);
    EXPECT_TRUE(opened) << opened.error();
    return opened ? std::move(*opened) : nullptr;
  }

  // Bench pc-a: a phone in its export on port 1, a failed phone on port 2. Bench pc-b
  // (label "left"): a phone provisioned on port 1, with two revisions in the history.
  void SeedTwoBenches() {
    history::SiteSessions& a = m_benchA->Sessions();
    history::SiteSessions& b = m_benchB->Sessions();
    m_idA = *a.RegisterBench({"pc-a", "", "1.4.0"});
    m_idB = *b.RegisterBench({"pc-b", "left", "1.4.0"});
    m_runA = *m_benchA->StartBenchRun("2024-05-01T08:00:00Z");
    m_runB = *m_benchB->StartBenchRun("2024-05-01T08:00:05Z");

    // This claim is never released, so its tile stays working with step "export".
    const history::Claim busy = *a.ClaimPhone({kBusy, m_idA, 1, m_runA});
    ASSERT_TRUE(busy.claimed);
    ASSERT_TRUE(a.SetSessionStep(busy.session, "export"));
    const history::Claim failed = *a.ClaimPhone({kFailed, m_idA, 2, m_runA});
    ASSERT_TRUE(a.SetSessionStep(failed.session, "read-back"));
    // The error message carries markup too, so both the tile's error and its firmware are tested
    // for escaping.
    ASSERT_TRUE(a.ReleasePhone(failed.session, "failed",
                               "read-back: <b onmouseover=\"window.pwned=3\">bold</b>"));
    // The report row of the failed phone. It has no firmwareAfter, so its tile shows the hostile
    // firmwareBefore string.
    history::BenchPhone row;
    row.run = m_runA;
    row.mac = kFailed;
    row.group = "sales";
    row.time = history::CurrentStamp().time;
    row.result = "failed";
    row.step = "read-back";
    row.error = "read-back: <b onmouseover=\"window.pwned=3\">bold</b>";
    row.firmwareBefore = kHostileFirmware;
    row.durationMs = 7000;
    ASSERT_TRUE(m_benchA->AddBenchPhone(row));

    // Claimed and released at once on pc-b port 1, so that tile reads done.
    const history::Claim done = *b.ClaimPhone({kDone, m_idB, 1, m_runB});
    ASSERT_TRUE(b.ReleasePhone(done.session, "provisioned", ""));
    // Reset so nothing of the failed row's fields carries into the provisioned row.
    row = {};
    row.run = m_runB;
    row.mac = kDone;
    row.group = "lab";
    row.time = history::CurrentStamp().time;
    row.result = "provisioned";
    row.changed = 1;
    row.firmwareBefore = row.firmwareAfter = "P006.1.20";
    row.durationMs = 8000;
    ASSERT_TRUE(m_benchB->AddBenchPhone(row));
    // Two revisions of the same phone, whose SSIDs are "lab-" plus each passphrase's length.
    // "first passphrase" has 16 characters and kSecret has 21, so the diff shows lab-16 → lab-21
    // beside the changed passphrase.
    for (const std::string& passphrase : {std::string("first passphrase"), kSecret}) {
      history::NewRevision revision = history::MakeRevision(
          kDone,
          changes::Settings("Prof1_Authentication=AKM\r\nProf1_PresharedKey=ASCII\r\n"
                            "Prof1_KeyASCIIpassword=" +
                            passphrase + "\r\nProf1_SSID=lab-" + std::to_string(passphrase.size()) +
                            "\r\n"),
          m_benchB->DigestKey());
      // Both revisions get the same stamp; only their order tells them apart.
      revision.stamp = {"2024-05-01T08:03:00Z", "bench", "pc-b"};
      revision.operation = "export";
      revision.result = "ok";
      revision.firmware = "P006.1.20";
      revision.benchRun = m_runB;
      ASSERT_TRUE(m_benchB->AddRevision(revision));
    }
  }

  // The page test passes an empty token and reaches the tiles without a token form; the others
  // pass a real one.
  void Serve(std::string token) {
    StatusServerOptions options;
    options.token = std::move(token);
    // The feed opens a store connection of its own, apart from the two benches' connections.
    auto feed = std::make_unique<SiteFeed>(Open());
    // The reopen callback is what lets the API recover after the database drops connections, as
    // the first test checks.
    feed->SetReopen([this] { return history::OpenHistoryStore(m_location); });
    m_server = std::make_unique<StatusServer>(std::move(feed), options);
    std::string error;
    ASSERT_TRUE(m_server->Listen(error)) << error;
    // The base URL uses whatever port the server reports after Listen.
    m_base = QStringLiteral("http://127.0.0.1:%1").arg(m_server->port());
  }

  // Declared first so the application object exists before m_network is built, and is destroyed
  // after it.
  std::unique_ptr<QCoreApplication> m_application = testsupport::EnsureCoreApplication();
  std::string m_database;
  std::string m_location;
  std::unique_ptr<history::HistoryStore> m_benchA;
  std::unique_ptr<history::HistoryStore> m_benchB;
  int64_t m_idA = 0;
  int64_t m_idB = 0;
  int64_t m_runA = 0;
  int64_t m_runB = 0;
  std::unique_ptr<StatusServer> m_server;
  QString m_base;
  QNetworkAccessManager m_network;
};

TEST_F(SiteServerTest, ApiTellsEveryBenchOfTheStoreOnlyWithTheTokenAndNoSecret) {
  Serve(kToken);
  const QByteArray bearer = QByteArray("Bearer ") + kToken.c_str();
  const QString done = QString::fromLatin1(kDone);
  const QString runB = QString::number(m_runB);
  struct Case {
    QString path;
    QByteArray authorization;
    int status;
    QString member;  // of the JSON answer; empty for CSV
  };
  // Each row gives a path, the Authorization header, the expected status and the member the JSON
  // must have. Among them: no or wrong token gives 401; an unknown run, an unknown report
  // extension, a missing third revision and the singular "bench" give 404; a malformed MAC gives
  // 400.
  const Case cases[] = {
      {"/api/v1/benches", {}, 401, "error"},
      {"/api/v1/phones", "Bearer wrong-token-0123456789", 401, "error"},
      {"/api/v1/benches", bearer, 200, "benches"},
      {"/api/v1/ports", bearer, 200, "ports"},
      {"/api/v1/runs", bearer, 200, "runs"},
      {"/api/v1/runs/" + runB + "/report.json", bearer, 200, "phones"},
      {"/api/v1/runs/" + runB + "/report.csv", bearer, 200, ""},
      {"/api/v1/runs/999/report.csv", bearer, 404, "error"},
      {"/api/v1/runs/" + runB + "/report.xls", bearer, 404, "error"},
      {"/api/v1/phones", bearer, 200, "phones"},
      {"/api/v1/phones/" + done, bearer, 200, "sessions"},
      {"/api/v1/phones/" + done + "/revisions", bearer, 200, "revisions"},
      {"/api/v1/phones/" + done + "/diff/1/2", bearer, 200, "settings"},
      {"/api/v1/phones/" + done + "/diff/1/3", bearer, 404, "error"},
      {"/api/v1/phones/not-a-mac", bearer, 400, "error"},
      {"/api/v1/bench", bearer, 404, "error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString() + " " + c.authorization.toStdString());
    const Answer answer = Get(m_network, m_base + c.path, c.authorization);
    EXPECT_EQ(answer.status, c.status) << answer.body.toStdString();
    // Checked on every answer, errors and CSV included: the passphrase of revision 2 must not
    // appear anywhere.
    EXPECT_FALSE(answer.body.contains(kSecret.c_str()));
    if (c.member.isEmpty()) {
      EXPECT_TRUE(answer.type.startsWith("text/csv")) << answer.type.toStdString();
      EXPECT_TRUE(answer.body.startsWith("MAC,Group,")) << answer.body.toStdString();
      EXPECT_TRUE(answer.body.contains(kDone)) << answer.body.toStdString();
      // kFailed belongs to run A, so the CSV of run B must not list it.
      EXPECT_FALSE(answer.body.contains(kFailed)) << "a row of another run";
      continue;
    }
    // Every JSON answer, errors included, is expected to carry "format": 1.
    EXPECT_EQ(answer.json.value("format").toInt(), 1);
    EXPECT_TRUE(answer.json.contains(c.member)) << answer.body.toStdString();
  }

  // Each bench with its own tiles and the age of its heartbeat.
  const QJsonArray benches =
      Get(m_network, m_base + "/api/v1/benches", bearer).json.value("benches").toArray();
  // Benches come in registration order: pc-a, then pc-b.
  ASSERT_EQ(benches.size(), 2);
  const QJsonObject a = benches.at(0).toObject();
  const QJsonObject b = benches.at(1).toObject();
  EXPECT_EQ(a.value("host").toString(), "pc-a");
  EXPECT_EQ(b.value("label").toString(), "left");
  // The -1 default makes a missing member fail the lower bound.
  EXPECT_LT(a.value("heartbeat_age_seconds").toInt(-1), 60);
  EXPECT_GE(a.value("heartbeat_age_seconds").toInt(-1), 0);
  const QJsonArray tilesA = a.value("ports").toArray();
  ASSERT_EQ(tilesA.size(), 2);
  EXPECT_EQ(tilesA.at(0).toObject().value("state").toString(), "working");
  EXPECT_EQ(tilesA.at(0).toObject().value("step").toString(), "export");
  EXPECT_EQ(tilesA.at(1).toObject().value("state").toString(), "failed");
  // The API returns the firmware string as it was stored; only the page is expected to render it
  // as text.
  EXPECT_EQ(tilesA.at(1).toObject().value("firmware").toString().toStdString(), kHostileFirmware);
  ASSERT_EQ(b.value("ports").toArray().size(), 1);
  EXPECT_EQ(b.value("ports").toArray().at(0).toObject().value("state").toString(), "done");

  // The same tiles one by one, each with its bench.
  const QJsonArray ports =
      Get(m_network, m_base + "/api/v1/ports", bearer).json.value("ports").toArray();
  // Three tiles in all: pc-a's ports 1 and 2, then pc-b's port 1. Index 1 is pc-a's failed phone
  // with group "sales".
  ASSERT_EQ(ports.size(), 3);
  EXPECT_EQ(ports.at(1).toObject().value("port").toObject().value("group").toString(), "sales");
  EXPECT_EQ(ports.at(2).toObject().value("host").toString(), "pc-b");
  EXPECT_EQ(ports.at(2).toObject().value("bench").toInt(), m_idB);

  // The differences as `diff --json` gives them: the passphrase by name only.
  const Answer diff = Get(m_network, m_base + "/api/v1/phones/" + done + "/diff/1/2", bearer);
  EXPECT_TRUE(diff.body.contains("Prof1_KeyASCIIpassword")) << diff.body.toStdString();
  EXPECT_TRUE(diff.body.contains("Prof1_SSID")) << diff.body.toStdString();
  const QJsonArray runs =
      Get(m_network, m_base + "/api/v1/runs", bearer).json.value("runs").toArray();
  ASSERT_EQ(runs.size(), 2);
  // Only bench A took part in run A, so its benches array holds just m_idA.
  EXPECT_EQ(runs.at(0).toObject().value("benches").toArray(), QJsonArray{qint64(m_idA)});

  // The database drops every connection (as when it restarts): the server connects again.
  EXPECT_EQ(testsupport::RunAsSuperuser(
                m_database,
                "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                "current_database() AND pid <> pg_backend_pid()"),
            "");
  // The first read on the dropped connection fails; the feed reopens through its reopen callback
  // and still answers 200 with both benches.
  const Answer again = Get(m_network, m_base + "/api/v1/benches", bearer);
  EXPECT_EQ(again.status, 200) << again.body.toStdString();
  EXPECT_EQ(again.json.value("benches").toArray().size(), 2);
}

TEST_F(SiteServerTest, PageShowsAGroupOfTilesPerBenchAndFollowsTheStore) {
  DevToolsBrowser browser;
  std::string error;
  ASSERT_TRUE(browser.Start(error)) << error;
  // Started without a token, so the page loads the board without asking for one.
  Serve("");
  ASSERT_TRUE(browser.Navigate(m_base + "/"));
  ASSERT_TRUE(browser.WaitFor("document.querySelectorAll('.bench').length === 2"))
      << browser.Diagnosis();
  const auto text = [&](const QString& expression) {
    return browser.Evaluate(expression).value_or(QJsonValue()).toString().toStdString();
  };
  // The bench name joins host and label with " · ".
  EXPECT_EQ(text("document.querySelector('.bench[data-bench=\"" + QString::number(m_idB) +
                 "\"] .bench-name').textContent"),
            "pc-b · left");
  EXPECT_NE(text("document.querySelector('.bench .bench-age').textContent").find("ago"),
            std::string::npos);
  EXPECT_EQ(browser
                .Evaluate("document.querySelectorAll('.bench')[0].querySelectorAll('.tile')"
                          ".length")
                .value_or(QJsonValue())
                .toInt(),
            2);
  // The second tile of pc-a is its port 2, the failed phone.
  EXPECT_EQ(text("document.querySelectorAll('.bench')[0].querySelectorAll('.tile')[1].className"),
            "tile state-failed");
  // The script tag appears in the tile's text, so it was inserted as text, not parsed as markup.
  EXPECT_NE(text("document.querySelectorAll('.bench')[0].querySelectorAll('.tile')[1]"
                 ".querySelector('.tile-firmware').textContent")
                .find("<script>window.pwned=1</script>"),
            std::string::npos);
  // None of the injected handlers in the firmware or the error has run.
  EXPECT_EQ(text("String(window.pwned)"), "undefined");
  EXPECT_EQ(text("document.title"), "Site status");
  // One done (pc-b's provisioned row) and one failed (pc-a's row), both written within the summary
  // window.
  EXPECT_EQ(text("document.querySelector('[data-figure=\"done\"] .figure-value').textContent"),
            "1");
  EXPECT_EQ(text("document.querySelector('[data-figure=\"failed\"] .figure-value').textContent"),
            "1");

  // Bench pc-b takes a second phone: the page shows it without being reloaded.
  const history::Claim next =
      *m_benchB->Sessions().ClaimPhone({"02:00:00:00:00:04", m_idB, 2, m_runB});
  ASSERT_TRUE(next.claimed);
  ASSERT_TRUE(m_benchB->Sessions().SetSessionStep(next.session, "plan"));
  // The page must show it as a working tile in the second bench group without a reload.
  EXPECT_TRUE(browser.WaitFor(
      "[...document.querySelectorAll('.bench')[1].querySelectorAll('.tile.state-working')]"
      ".some((tile) => tile.querySelector('.tile-mac').textContent === '02:00:00:00:00:04')"))
      << browser.Diagnosis();

  // The runs with their reports, and a phone's revisions and the differences of two.
  EXPECT_TRUE(browser.WaitFor("document.querySelectorAll('#run-rows tr').length === 2"))
      << browser.Diagnosis();
  // Four report buttons across the two run rows.
  EXPECT_EQ(browser.Evaluate("document.querySelectorAll('#run-rows button.report').length")
                .value_or(QJsonValue())
                .toInt(),
            4);
  // The MAC is typed with hyphens in place of colons.
  ASSERT_TRUE(browser.Evaluate(QStringLiteral("document.getElementById('phone-mac').value = "
                                              "'%1'; document.getElementById('phone-form')"
                                              ".requestSubmit(); true")
                                   .arg(QString::fromLatin1(kDone).replace(':', '-'))));
  // The two revisions seeded for kDone.
  ASSERT_TRUE(browser.WaitFor("document.querySelectorAll('#revision-rows tr').length === 2"))
      << browser.Diagnosis();
  ASSERT_TRUE(browser.Evaluate("document.getElementById('compare').click(); true"));
  ASSERT_TRUE(browser.WaitFor("document.getElementById('differences').children.length > 0"))
      << browser.Diagnosis();
  const std::string differences = text("document.getElementById('differences').textContent");
  // The SSID differences show the lengths of the two passphrases.
  EXPECT_NE(differences.find("Prof1_SSID: lab-16 → lab-21"), std::string::npos) << differences;
  // The passphrase is named as changed, with neither value shown.
  EXPECT_NE(differences.find("Prof1_KeyASCIIpassword: changed"), std::string::npos) << differences;
  // The whole rendered document, not just the differences, is checked for the passphrase.
  EXPECT_EQ(text("document.documentElement.outerHTML").find(kSecret), std::string::npos);
  EXPECT_EQ(text("String(window.pwned)"), "undefined");
  // The tiles, then the runs and the phone's differences below them.
  QFile shot(QStringLiteral(MIVO_STATUS_SITE_SCREENSHOT));
  if (shot.open(QIODevice::WriteOnly)) shot.write(browser.Screenshot(1600, 900));
  ASSERT_TRUE(browser.Evaluate("document.getElementById('runs').scrollIntoView(); true"));
  // A second image beside the first, named with "-runs.png" in place of ".png", taken after
  // scrolling to the runs.
  QFile lower(QStringLiteral(MIVO_STATUS_SITE_SCREENSHOT).replace(".png", "-runs.png"));
  if (lower.open(QIODevice::WriteOnly)) lower.write(browser.Screenshot(1600, 900));
}

// With a token the page asks for it, and asks the API for the runs with it.
TEST_F(SiteServerTest, PageWithATokenAsksTheApiWithIt) {
  DevToolsBrowser browser;
  std::string error;
  ASSERT_TRUE(browser.Start(error)) << error;
  // With a token the page cannot load the board until one is entered, so the token form must
  // appear first.
  Serve(kToken);
  ASSERT_TRUE(browser.Navigate(m_base + "/"));
  ASSERT_TRUE(browser.WaitFor("!document.getElementById('token-form').hidden"))
      << browser.Diagnosis();
  ASSERT_TRUE(browser.Evaluate(QStringLiteral("document.getElementById('token').value = '%1'; "
                                              "document.getElementById('token-form')"
                                              ".requestSubmit(); true")
                                   .arg(QString::fromStdString(kToken))));
  // Both the tiles and the run rows appear only if the page sent the entered token with its API
  // requests.
  EXPECT_TRUE(
      browser.WaitFor("document.querySelectorAll('.bench').length === 2 && "
                      "document.querySelectorAll('#run-rows tr').length === 2"))
      << browser.Diagnosis();
}

// The command itself, off loopback in a network namespace of the test's own: refused
// without a token file; with one, the page's address on standard error, the API 401
// without the token and 200 with it; a clean end on SIGTERM.
TEST_F(SiteServerTest, CommandServesTheStoreOffLoopbackOnlyWithItsToken) {
  // Skipped unless the test runs as root and the ip command exists.
  if (::geteuid() != 0 || testsupport::RunShell("command -v ip >/dev/null") != 0) {
    GTEST_SKIP() << "needs root and ip to make a network namespace";
  }
  // The pid in the name keeps concurrent runs of the test from clashing over one namespace.
  const std::string ns = "mivo-site-" + std::to_string(::getpid());
  const std::string in = "ip netns exec " + ns + " ";
  ASSERT_EQ(testsupport::RunShell("ip netns add " + ns), 0);
  // Its destructor deletes the namespace however the test ends, an early ASSERT return included.
  struct Remove {
    std::string ns;
    ~Remove() { testsupport::RunShell("ip netns delete " + ns); }
  } remove{ns};
  ASSERT_EQ(testsupport::RunShell(in + "ip link set lo up && " + in +
                                  "ip link add site0 type veth peer name site1 && " + in +
                                  "ip addr add 10.78.0.1/24 dev site0 && " + in +
                                  "ip link set site0 up && " + in + "ip link set site1 up"),
            0);
  testsupport::TempFolder folder;
  const std::string token = "namespace-site-token-0123";
  // The token is written with a trailing newline and the file is restricted to its owner.
  const std::string tokenFile = folder.Write("token", token + "\n");
  ::chmod(tokenFile.c_str(), 0600);
  // The store is reached over its Unix socket, which the namespace shares.
  const std::vector<std::string> command = {
      "ip",       "netns",    "exec",          ns, MIVO_CLI_PROGRAM, "status-server", "--store",
      m_location, "--listen", "10.78.0.1:8370"};

  testsupport::ChildProcess refused(command, true);
  // Without --token-file the command exits with status 2 and names the option it wants.
  EXPECT_EQ(refused.Wait(), 2);
  EXPECT_NE(refused.ReadAll(true).find("give --token-file"), std::string::npos);

  std::vector<std::string> guarded = command;
  guarded.insert(guarded.end(), {"--token-file", tokenFile});
  testsupport::ChildProcess server(guarded, true);
  ASSERT_TRUE(server.Started());
  // The server is ready once it has printed the page's address.
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    return server.ReadAll(true).find("status page on http://10.78.0.1:8370/\n") !=
           std::string::npos;
  })) << server.ReadAll(true);
  // curl reads the header from a file given with "@", and -w appends a space and the HTTP status,
  // so each answer ends in " 401" or " 200".
  const auto get = [&](const std::string& header) {
    const std::string headerFile = folder.Write("header", header + "\n");
    return testsupport::RunProgram({"ip", "netns", "exec", ns, "curl", "-s", "--max-time", "10",
                                    "-H", "@" + headerFile, "-w", " %{http_code}",
                                    "http://10.78.0.1:8370/api/v1/benches"})
        .out;
  };
  // A header other than Authorization counts as no token: an error document with status 401.
  EXPECT_NE(get("X-Nothing: 1").find("\"error\""), std::string::npos);
  EXPECT_EQ(get("X-Nothing: 1").substr(get("X-Nothing: 1").size() - 4), " 401");
  const std::string answer = get("Authorization: Bearer " + token);
  EXPECT_EQ(answer.substr(answer.size() - 4), " 200") << answer;
  // The answer is pretty-printed, hence the space after the colon; pc-b's entry shows the store
  // was read through its socket.
  EXPECT_NE(answer.find("\"host\": \"pc-b\""), std::string::npos) << answer;
  EXPECT_EQ(server.Stop(), 0) << server.ReadAll(true);
}

}  // namespace
}  // namespace mivo::status
