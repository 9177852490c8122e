// mivo-cli bench with its status page, watched in headless Chromium, its API asked with
// curl, and a result hook: phones (phonesim on loopback) plugged in one after another,
// one of them failing and one with a hostile firmware version; then a bench of four
// ports in network namespaces, its phones at work at once. Nothing of the secrets file
// may show anywhere.

#include <signal.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <map>

#include "bench_command.h"
#include "bench_rig.h"
#include "cli_phone.h"
#include "status/qt/testing/devtools_browser.h"
#include "status/qt/testing/tile_watch.h"
#include "testsupport/qt_wait.h"
#include "testsupport/wait_until.h"

namespace mivo::testsupport {
namespace {

using status::testing::DevToolsBrowser;
using status::testing::kWatchTiles;
using status::testing::ShownAt;
using status::testing::ShownKey;

const std::string kLockPassword = "86420";
const std::string kNetworkKey = "zq8Wv3Lp9Tx2mK";
// Without blanks: the phone's reply ends a field at a blank.
const std::string kHostileFirmware =
    "<script>window.pwned=1</script><img/src=x/onerror=window.pwned=2>";

std::string Mac(int phone) { return "02:00:00:00:02:0" + std::to_string(phone); }

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// curl's answer to GET URL: "STATUS BODY".
std::string Curl(const std::string& url, const std::string& header = "") {
  TempFolder folder;
  const std::string body = folder.Path("body");
  std::string command = "curl -s --max-time 10 -o '" + body + "' -w '%{http_code}' ";
  if (!header.empty()) command += "-H @'" + folder.Write("header", header + "\n") + "' ";
  const ProgramRun run = RunProgram({"sh", "-c", command + "'" + url + "'"});
  return run.out + " " + ReadFile(body);
}

// True when `secret` is in `text`, a run of digits only where no digit is beside it (a
// time stamp may hold any run of digits).
bool Holds(const std::string& text, const std::string& secret) {
  const bool digits = std::all_of(secret.begin(), secret.end(), ::isdigit);
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 1)) {
    const size_t end = at + secret.size();
    if (!digits ||
        ((at == 0 || !::isdigit(text[at - 1])) && (end == text.size() || !::isdigit(text[end])))) {
      return true;
    }
  }
  return false;
}

// Waits until `bench` said where its page is served; false when it did not.
bool WaitForPage(ChildProcess& bench, std::string& url) {
  const QRegularExpression served("status page on (http://127\\.0\\.0\\.1:\\d+/)");
  return WaitUntil([&] {
    const QRegularExpressionMatch match = served.match(QString::fromStdString(bench.ReadAll(true)));
    if (match.hasMatch()) url = match.captured(1).toStdString();
    return match.hasMatch();
  });
}

// The messages the page received on its WebSocket, parsed.
std::vector<QJsonObject> PageEvents(const DevToolsBrowser& browser) {
  std::vector<QJsonObject> events;
  for (const QJsonObject& event : browser.events()) {
    if (event.value("method").toString() != "Network.webSocketFrameReceived") continue;
    const QString payload = event.value("params")
                                .toObject()
                                .value("response")
                                .toObject()
                                .value("payloadData")
                                .toString();
    events.push_back(QJsonDocument::fromJson(payload.toUtf8()).object());
  }
  return events;
}

class BenchStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder.Write("base.txt",
                   "Prof1_Name=Office\r\nProf1_SSID=base-net\r\nProf1_PresharedKey=ASCII\r\n");
    m_folder.Write("secrets",
                   "PhoneLockPW=" + kLockPassword +
                       "\nProf1_Authentication=AKM\nProf1_KeyASCIIpassword=" + kNetworkKey + "\n");
    ::chmod(m_folder.Path("secrets").c_str(), 0600);
    std::string inventory = "MAC,Group,DispWelcomeMsg\r\n";
    for (int phone = 1; phone <= 3; ++phone) {
      inventory += Mac(phone) + ",Desk,Hello " + std::to_string(phone) + "\r\n";
    }
    m_folder.Write("inv.csv", inventory);
    std::filesystem::create_directory(m_folder.path() / "groups");
    m_folder.Write("groups/Desk.txt", "Prof1_TransmitPower=5\r\n");
    m_port = PhonePort(m_tftpPort);
  }

  // The bench with its page on a free loopback port and a hook that logs each call's
  // environment; waits until the page is served.
  void StartBench(const std::string& hook) {
    m_bench = std::make_unique<ChildProcess>(
        BenchCommandLine(
            m_folder, {"MIVO_PASSWORD=tarbu"},
            {"--report", m_folder.Path("report.csv"), "--phone", "127.0.0.1", "--phone-port",
             std::to_string(m_port), "--tftp-port", m_tftpPort, "--status-listen", "127.0.0.1:0",
             "--on-result", hook, "--on-result-timeout", "2"}),
        true);
    ASSERT_TRUE(m_bench->Started());
    ASSERT_TRUE(WaitForPage(*m_bench, m_url)) << Err();
  }

  std::string Err() { return m_bench->ReadAll(true); }
  size_t Rows() { return Count(Err(), "unplug it and plug in the next phone"); }

  // Plugs in a phone, waits for its report row, unplugs it.
  void Handle(int phone, const std::vector<std::string>& options) {
    const size_t before = Rows();
    const std::vector<std::string> argv =
        PhonesimCommandLine("127.0.0.1:" + std::to_string(m_port), m_tftpPort, Mac(phone),
                            m_folder.Path("phone-" + std::to_string(phone)), options);
    ChildProcess plugged(argv, true);
    ASSERT_TRUE(plugged.Started());
    // The page's events pass while the bench works.
    ASSERT_TRUE(WaitForEvents([&] { return Rows() > before; }, 60000)) << Err();
    plugged.Stop();
  }

  std::unique_ptr<QCoreApplication> m_application = EnsureCoreApplication();
  TempFolder m_folder;
  std::string m_tftpPort = FreeUdpPort();
  uint16_t m_port = 0;
  std::unique_ptr<ChildProcess> m_bench;
  std::string m_url;
};

TEST_F(BenchStatusTest, ThePageFollowsEachPhoneTheHookHearsOfItAndNoSecretShows) {
  DevToolsBrowser browser;
  std::string error;
  if (!browser.Start(error)) GTEST_SKIP() << error;
  const std::string hooks = m_folder.Path("hooks.log");
  const std::string environments = m_folder.Path("hook-env.log");
  // A failed phone's hook hangs: it is killed after 2 s and the bench goes on.
  StartBench(
      "printf '%s|%s|%s|%s|%s|%s\\n' \"$MIVO_MAC\" \"$MIVO_PORT\" \"$MIVO_GROUP\" "
      "\"$MIVO_RESULT\" \"$MIVO_STEP\" \"$MIVO_ERROR\" >> '" +
      hooks + "'; env >> '" + environments + "'; [ \"$MIVO_RESULT\" != failed ] || sleep 60");

  ASSERT_TRUE(browser.Navigate(QString::fromStdString(m_url)));
  ASSERT_TRUE(browser.WaitFor("document.querySelectorAll('.tile').length === 1"))
      << browser.Diagnosis();
  ASSERT_TRUE(browser.Evaluate(R"(
    window.steps = [];
    new MutationObserver(() => {
      const step = document.querySelector('.tile-step-name').textContent;
      const state = document.querySelector('.tile').className;
      const last = window.steps[window.steps.length - 1];
      if (!last || last.step !== step || last.state !== state) window.steps.push({step, state});
    }).observe(document.getElementById('tiles'),
               {subtree: true, childList: true, characterData: true, attributes: true});
    true)"));

  Handle(1, {});
  Handle(2, {"--reject-on-upload", "DispWelcomeMsg"});
  Handle(3, {"--firmware-version", kHostileFirmware});

  // Each phone's steps reached the page: plan, export, read-back, and its result.
  const QJsonArray steps = browser.Evaluate("window.steps").value_or(QJsonValue()).toArray();
  QStringList seen;
  for (const QJsonValue& step : steps) {
    const QJsonObject object = step.toObject();
    const QString name = object.value("step").toString();
    seen << (name.isEmpty() ? object.value("state").toString().section('-', 1) : name);
  }
  EXPECT_EQ(seen.join(' '),
            "plan export read-back done plan export read-back failed plan export read-back done")
      << browser.Diagnosis();
  EXPECT_EQ(browser.Evaluate("document.querySelectorAll('#log-rows tr').length"), QJsonValue(3));
  EXPECT_EQ(browser.Evaluate("typeof window.pwned"), QJsonValue("undefined"));
  EXPECT_EQ(browser.Evaluate("document.querySelector('.tile-firmware').textContent")
                .value_or(QJsonValue())
                .toString()
                .toStdString(),
            "Firmware " + kHostileFirmware);
  const QByteArray png = browser.Screenshot(1200, 800);
  QFile shot(QStringLiteral(MIVO_BENCH_SCREENSHOT));
  if (shot.open(QIODevice::WriteOnly)) shot.write(png);

  // The failed phone: on the page (as the log's second row) and in the API.
  const std::string failed = Curl(m_url + "api/v1/phones/" + Mac(2));
  EXPECT_EQ(failed.substr(0, 4), "200 ") << failed;
  EXPECT_NE(failed.find("\"step\": \"read-back\""), std::string::npos) << failed;
  EXPECT_NE(failed.find("\"DispWelcomeMsg\""), std::string::npos) << failed;

  // The hook: once per phone, with its result; the hanging one killed, the bench went on.
  EXPECT_EQ(ReadFile(hooks), Mac(1) + "|1|Desk|provisioned||\n" + Mac(2) +
                                 "|1|Desk|failed|read-back|read-back differs\n" + Mac(3) +
                                 "|1|Desk|provisioned||\n");
  EXPECT_NE(Err().find("the hook for " + Mac(2) + " on port 1 ran longer than 2 s and was killed"),
            std::string::npos)
      << Err();

  // No security value in the page, its events, the API or the hooks' environment.
  std::string everything = browser.Evaluate("document.documentElement.outerHTML")
                               .value_or(QJsonValue())
                               .toString()
                               .toStdString();
  for (const QJsonObject& event : browser.events()) {
    if (event.value("method").toString() == "Network.webSocketFrameReceived") {
      everything += event.value("params")
                        .toObject()
                        .value("response")
                        .toObject()
                        .value("payloadData")
                        .toString()
                        .toStdString();
    }
  }
  EXPECT_NE(everything.find("02:00:00:00:02:03"), std::string::npos) << "the events were seen";
  for (const std::string& path :
       std::vector<std::string>{"bench", "ports", "ports/1", "runs", "phones", "phones/" + Mac(1),
                                "phones/" + Mac(1) + "/revisions"}) {
    const std::string answer = Curl(m_url + "api/v1/" + path);
    EXPECT_EQ(answer.substr(0, 4), "200 ") << path << ": " << answer;
    everything += answer;
  }
  EXPECT_NE(everything.find("\"revisions\""), std::string::npos);
  everything += ReadFile(environments);
  for (const std::string& secret : {kLockPassword, kNetworkKey}) {
    EXPECT_FALSE(Holds(everything, secret)) << secret;
  }
  EXPECT_EQ(ReadFile(environments).find("MIVO_PASSWORD"), std::string::npos);

  ::kill(m_bench->pid(), SIGTERM);
  EXPECT_EQ(m_bench->Wait(), 13) << Err();  // a phone failed
}

// Off loopback the page and the API ask for the token: the bench in a network namespace
// of the test's own, answering on an address there.
TEST_F(BenchStatusTest, OffLoopbackTheApiAsksForTheToken) {
  if (::geteuid() != 0 || RunShell("command -v ip >/dev/null") != 0) {
    GTEST_SKIP() << "needs root and ip to make a network namespace";
  }
  const std::string ns = "mivo-status-" + std::to_string(::getpid());
  const std::string in = "ip netns exec " + ns + " ";
  ASSERT_EQ(RunShell("ip netns add " + ns), 0);
  struct Remove {
    std::string ns;
    ~Remove() { RunShell("ip netns delete " + ns); }
  } remove{ns};
  ASSERT_EQ(RunShell(in + "ip link set lo up && " + in +
                     "ip link add bench0 type veth peer name site0 && " + in +
                     "ip addr add 10.77.0.1/24 dev bench0 && " + in + "ip link set bench0 up && " +
                     in + "ip link set site0 up"),
            0);
  const std::string token = "namespace-token-0123456789";
  const std::string tokenFile = m_folder.Write("token", token + "\n");
  ::chmod(tokenFile.c_str(), 0600);
  std::vector<std::string> bench = {"ip", "netns", "exec", ns};
  const std::vector<std::string> command = BenchCommandLine(
      m_folder, {},
      {"--phone", "127.0.0.1", "--phone-port", std::to_string(m_port), "--tftp-port", m_tftpPort,
       "--password", "tarbu", "--status-listen", "10.77.0.1:8437"});
  bench.insert(bench.end(), command.begin(), command.end());

  // Without a token file the bench refuses the address.
  ChildProcess refused(bench, true);
  EXPECT_EQ(refused.Wait(), 2);
  EXPECT_NE(refused.ReadAll(true).find("give --token-file"), std::string::npos);

  std::vector<std::string> guarded = bench;
  guarded.insert(guarded.end(), {"--token-file", tokenFile});
  m_bench = std::make_unique<ChildProcess>(guarded, true);
  ASSERT_TRUE(WaitUntil([&] { return Err().find("status page on") != std::string::npos; }))
      << Err();
  const std::string url = "http://10.77.0.1:8437/api/v1/ports";
  auto get = [&](const std::string& header) {
    const std::string headerFile = m_folder.Write("header", header + "\n");
    return RunProgram({"ip", "netns", "exec", ns, "curl", "-s", "--max-time", "10", "-o",
                       "/dev/null", "-w", "%{http_code}", "-H", "@" + headerFile, url})
        .out;
  };
  EXPECT_EQ(get("X-Nothing: 1"), "401");
  EXPECT_EQ(get("Authorization: Bearer not-the-token-0123456"), "401");
  EXPECT_EQ(get("Authorization: Bearer " + token), "200");
  ::kill(m_bench->pid(), SIGTERM);
  EXPECT_EQ(m_bench->Wait(), 0) << Err();
}

// Four real ports: the bench in a network namespace of its own with a phone behind each
// of its four adapters, all at work at once; one phone fails its read-back, one gives a
// hostile firmware version. The browser runs in the bench's namespace (the test's thread
// enters it before starting it) and opens the page on that namespace's loopback, so
// nothing listens anywhere on the machine's own addresses. Each step is timed from the
// time stamp the bench put on its event to the moment the tile showed it, both read off
// the one wall clock of the machine.
TEST(BenchStatusPortsTest, FourPortsShowEveryStepWithinASecondAFailureInRedAndNoSecret) {
  if (!CanMakeNamespaces()) GTEST_SKIP() << "network namespaces need root and ip";
  const std::unique_ptr<QCoreApplication> application = EnsureCoreApplication();
  BenchRig rig(4);
  ASSERT_TRUE(rig.ok());
  std::vector<std::string> macs;
  for (int phone = 1; phone <= 4; ++phone) macs.push_back(RigMac(3, phone));
  rig.WriteFleet(macs);
  // Secrets of values found nowhere else.
  rig.folder().Write("base.txt",
                     "Prof1_Name=Office\r\nProf1_SSID=base-net\r\nProf1_PresharedKey=ASCII\r\n");
  rig.folder().Write(
      "secrets", "PhoneLockPW=" + kLockPassword +
                     "\nProf1_Authentication=AKM\nProf1_KeyASCIIpassword=" + kNetworkKey + "\n");
  ::chmod(rig.folder().Path("secrets").c_str(), 0600);

  const InNamespace inBench(rig.benchSpace().name());
  ASSERT_TRUE(inBench.ok());
  DevToolsBrowser browser;
  std::string error;
  if (!browser.Start(error)) GTEST_SKIP() << error;
  rig.StartBench({"--status-listen", "127.0.0.1:0"});
  std::string url;
  ASSERT_TRUE(WaitForPage(rig.bench(), url)) << rig.Err();
  ASSERT_TRUE(browser.Navigate(QString::fromStdString(url)));
  ASSERT_TRUE(browser.Evaluate(kWatchTiles));

  ASSERT_TRUE(rig.Plug(0, {macs[0], {}}));
  ASSERT_TRUE(rig.Plug(1, {macs[1], {"--reject-on-upload", "DispWelcomeMsg"}}));
  ASSERT_TRUE(rig.Plug(2, {macs[2], {}, kHostileFirmware}));
  ASSERT_TRUE(rig.Plug(3, {macs[3], {}}));
  // The page's events pass while the bench works.
  ASSERT_TRUE(WaitForEvents([&] { return rig.Rows().size() >= 4; }, 60000)) << rig.Err();
  ASSERT_TRUE(
      browser.WaitFor("document.querySelectorAll('.tile.state-done').length === 3 && "
                      "document.querySelectorAll('.tile.state-failed').length === 1"))
      << browser.Diagnosis();

  // Every change the bench announced (each step and its progress) reached the page within
  // a second; each phone went through its steps to its result.
  const QJsonArray seen = browser.Evaluate("window.seen").value_or(QJsonValue()).toArray();
  std::map<int, std::string> shownLast;
  std::map<std::string, std::string> steps;
  int64_t slowest = 0;
  size_t timed = 0;
  for (const QJsonObject& event : PageEvents(browser)) {
    const QJsonObject tile = event.value("port").toObject();
    if (event.value("type").toString() != "port" || tile.value("mac").toString().isEmpty()) {
      continue;
    }
    const std::string key = ShownKey(tile);
    const int port = tile.value("port").toInt();
    if (shownLast[port] == key) continue;  // nothing for the page to change
    shownLast[port] = key;
    const QString state = tile.value("state").toString();
    const std::string step =
        (state == "working" ? tile.value("step").toString() : state).toStdString();
    std::string& phone = steps[tile.value("mac").toString().toStdString()];
    if (!phone.ends_with(step)) phone += (phone.empty() ? "" : " ") + step;
    SCOPED_TRACE(key);
    const int64_t at = event.value("at").toInteger();
    const std::optional<int64_t> shown = ShownAt(seen, key, at);
    ASSERT_TRUE(shown) << "never shown";
    slowest = std::max(slowest, *shown - at);
    EXPECT_LT(*shown - at, 1000) << "shown after " << *shown - at << " ms";
    ++timed;
  }
  std::cout << "[ bench status ] " << timed << " steps of 4 ports shown, the slowest after "
            << slowest << " ms\n";
  EXPECT_EQ(steps, (std::map<std::string, std::string>{
                       {macs[0], "plan export read-back done"},
                       {macs[1], "plan export read-back failed"},
                       {macs[2], "plan export read-back done"},
                       {macs[3], "plan export read-back done"},
                   }));

  // Four tiles, named by their adapters; the failed phone's red with its step; the
  // hostile firmware version shown as text, nothing of it run.
  EXPECT_EQ(browser.Evaluate("[...document.querySelectorAll('.tile-label')]"
                             ".map(label => label.textContent).sort().join(' ')"),
            QJsonValue("usb0 usb1 usb2 usb3"));
  const QString failedTile =
      "[...document.querySelectorAll('.tile')].find(tile => "
      "tile.querySelector('.tile-mac').textContent === '" +
      QString::fromStdString(macs[1]) + "')";
  EXPECT_EQ(browser.Evaluate("getComputedStyle(" + failedTile + ").backgroundColor"),
            QJsonValue("rgb(193, 18, 31)"));
  EXPECT_EQ(browser.Evaluate(failedTile + ".querySelector('.failure-step').textContent"),
            QJsonValue("Failed at read-back"));
  EXPECT_EQ(browser.Evaluate(failedTile + ".querySelector('.failure-settings').textContent"),
            QJsonValue("Settings: DispWelcomeMsg"));
  EXPECT_EQ(browser.Evaluate("typeof window.pwned"), QJsonValue("undefined"));
  EXPECT_EQ(
      browser
          .Evaluate("[...document.querySelectorAll('.tile-firmware')]"
                    ".map(firmware => firmware.textContent).sort().join('\\n')")
          .value_or(QJsonValue())
          .toString()
          .toStdString(),
      "Firmware " + kHostileFirmware + "\nFirmware P006.2.0\nFirmware P006.2.0\nFirmware P006.2.0");
  // Wide enough for the four tiles side by side.
  const QByteArray png = browser.Screenshot(1920, 1080);
  QFile shot(QStringLiteral(MIVO_BENCH_PORTS_SCREENSHOT));
  EXPECT_TRUE(shot.open(QIODevice::WriteOnly) && shot.write(png) == png.size());

  // No security value in the page, its events or any answer of the API.
  std::string everything = browser.Evaluate("document.documentElement.outerHTML")
                               .value_or(QJsonValue())
                               .toString()
                               .toStdString();
  for (const QJsonObject& event : PageEvents(browser)) {
    everything += QJsonDocument(event).toJson(QJsonDocument::Compact).toStdString();
  }
  std::vector<std::string> paths = {"bench", "ports", "runs", "phones"};
  for (int port = 1; port <= 4; ++port) paths.push_back("ports/" + std::to_string(port));
  for (const std::string& mac : macs) {
    paths.push_back("phones/" + mac);
    paths.push_back("phones/" + mac + "/revisions");
  }
  for (const std::string& path : paths) {
    const std::string answer = Curl(url + "api/v1/" + path);
    EXPECT_EQ(answer.substr(0, 4), "200 ") << path << ": " << answer;
    everything += answer;
  }
  EXPECT_NE(everything.find("\"revisions\""), std::string::npos);
  for (const std::string& secret : {kLockPassword, kNetworkKey}) {
    EXPECT_FALSE(Holds(everything, secret)) << secret;
  }

  ::kill(rig.bench().pid(), SIGTERM);
  EXPECT_EQ(rig.bench().Wait(), 13) << rig.Err();  // a phone failed
}

}  // namespace
}  // namespace mivo::testsupport
