// mivo-cli bench on loopback, one link: what it refuses before any phone (reports that
// cannot be used), what every visit leaves in the audit log, --limit, phones changed or
// reset since a bench provisioned them, a device that never answers, and the secrets of
// a phone never lying in a named file. The keep-alive pauses are shortened for phonesim.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <thread>

#include "changes/settings_digest.h"
#include "changes/testing/settings_builder.h"
#include "cli_phone.h"
#include "history/sqlite_history_store.h"
#include "loopback_bench.h"
#include "testsupport/wait_until.h"

namespace mivo::testsupport {
namespace {

constexpr int kLimitMs = 60000;

std::string Mac(int phone) {
  char text[20];
  std::snprintf(text, sizeof text, "02:00:00:00:05:%02X", phone);
  return text;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// True when a line of `text` holds every one of `parts`.
bool LineWith(const std::string& text, const std::vector<std::string>& parts) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
          return line.find(part) != std::string::npos;
        })) {
      return true;
    }
  }
  return false;
}

// Three phones (Lab, Sales, Lab), templates and secrets in `folder`.
void WriteFleet(const TempFolder& folder) {
  folder.Write("base.txt", "Prof1_Name=Office\r\nProf1_SSID=base-net\r\n");
  std::filesystem::create_directory(folder.path() / "groups");
  folder.Write("groups/Lab.txt", "Prof1_TransmitPower=100\r\n");
  folder.Write("groups/Sales.txt", "Prof1_TransmitPower=50\r\n");
  folder.Write("secrets",
               "PhoneLockPW=1357\n[group Lab]\nProf1_Authentication=AKM\n"
               "Prof1_KeyASCIIpassword=lab secret 1\n");
  ::chmod(folder.Path("secrets").c_str(), 0600);
  folder.Write("inv.csv", "MAC,Group,DispWelcomeMsg\r\n" + Mac(1) + ",Lab,Hello 1\r\n" + Mac(2) +
                              ",Sales,Hello 2\r\n" + Mac(3) + ",Lab,Hello 3\r\n");
}

// A report that cannot be used is refused with the reason before anything is sent, and
// whatever it is stays as it was: an input of the run (by any name), a FIFO (no wait
// for a writer), a file that is no report, a report naming runs the history lacks, and a
// report another bench holds.
TEST(BenchChecksTest, AReportThatCannotBeUsedIsRefusedAndLeftAsItIs) {
  TempFolder folder;
  WriteFleet(folder);
  LoopbackBench bench(folder);
  std::filesystem::create_symlink(folder.Path("base.txt"), folder.path() / "base-link.csv");
  ::mkfifo(folder.Path("fifo.csv").c_str(), 0600);
  folder.Write("other.csv", "Name,Phone\r\nAnn,123\r\n");
  folder.Write("later.csv", "\xEF\xBB\xBF\"MAC\";\"Run\"\r\n\"02:00:00:00:05:01\";\"7\"\r\n");
  struct Case {
    const char* report;
    std::string message;
  };
  const Case cases[] = {
      {"inv.csv", "is " + folder.Path("inv.csv") + ", which the run reads"},
      {"base-link.csv", "which the run reads"},
      {"fifo.csv", "it is a FIFO, not a report file"},
      {"other.csv", "is no report of a bench (its first row names no MAC and Run columns)"},
      {"later.csv", "names bench runs the history does not hold (7; another MIVO_STATE_DIR?)"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.report);
    const std::string before =
        test.report == std::string("fifo.csv") ? "" : ReadFile(folder / test.report);
    ChildProcess run(bench.Argv({}, test.report), true);
    EXPECT_EQ(run.Wait(), 3);
    const std::string err = run.ReadAll(true);
    EXPECT_NE(err.find(test.message), std::string::npos) << err;
    EXPECT_EQ(err.find("plug in a phone"), std::string::npos) << err;
    if (!before.empty()) {
      EXPECT_EQ(ReadFile(folder / test.report), before);
    }
  }

  // A second bench on the same report is refused while the first runs.
  bench.Start();
  ASSERT_TRUE(WaitUntil([&] { return bench.Err().find("plug in a phone") != std::string::npos; }))
      << bench.Err();
  ChildProcess second(bench.Argv({}), true);
  EXPECT_EQ(second.Wait(), 3);
  EXPECT_NE(second.ReadAll(true).find("is being written by another bench (pid "),
            std::string::npos);
  EXPECT_EQ(bench.Stop(), 0) << bench.Err();
}

// Every visit is an audit row; --limit gives an unselected phone nothing but the login
// that tells who it is; a phone whose MAC is no MAC address fails and the bench goes on.
TEST(BenchChecksTest, LimitAndAuditRowsOfEveryVisit) {
  TempFolder folder;
  WriteFleet(folder);
  LoopbackBench bench(folder);
  bench.Start({"--limit", "Lab"});
  const std::string unselected = bench.Handle(Mac(2));
  for (const char* request : {"REQ import", "REQ upload", "REQ fwupgrade"}) {
    EXPECT_EQ(unselected.find(request), std::string::npos) << request << "\n" << unselected;
  }
  EXPECT_NE(unselected.find("<- REQ logout"), std::string::npos) << unselected;
  bench.Handle("Phone 7 <b>");
  bench.Handle("02:00:00:00:05:99");
  bench.Handle(Mac(1));
  EXPECT_EQ(bench.Stop(), 13) << bench.Err();
  const std::string err = bench.Err();
  EXPECT_NE(err.find(Mac(2) + " (Sales): not in this run"), std::string::npos) << err;
  EXPECT_NE(err.find("the phone: failed at identity: the phone's MAC address \"Phone 7 <b>\" is "
                     "no MAC address"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(Mac(1) + " (Lab): provisioned"), std::string::npos) << err;

  const CliRun log = RunCli(folder, "log");
  for (const std::vector<std::string>& row :
       std::vector<std::vector<std::string>>{{Mac(2), " bench ", " not in this run "},
                                             {"02:00:00:00:05:99", " bench ", " not in inventory "},
                                             {" bench ", " failed: the phone's MAC address"},
                                             {Mac(1), " export ", " ok "}}) {
    EXPECT_TRUE(LineWith(log.out, row)) << row[0] << row[1] << "\n" << log.out;
  }
  const std::string report = ReadFile(folder / "report.csv");
  EXPECT_NE(report.find(",failed,identity,"), std::string::npos) << report;
}

// "Already done" is decided by the phone itself: its settings imported and compared with
// its file. One changed on the handset since, or reset to its defaults, is provisioned
// again; an untouched one is skipped without an upload; a MAC seen twice in a run says so.
TEST(BenchChecksTest, ADonePhoneChangedOrResetSinceIsProvisionedAgain) {
  TempFolder folder;
  WriteFleet(folder);
  LoopbackBench bench(folder);
  bench.Start();
  for (int phone = 1; phone <= 3; ++phone) bench.Handle(Mac(phone));
  EXPECT_EQ(bench.Stop(), 0) << bench.Err();
  {
    // A phone's row keeps the store's digest of the settings its file gives (its secrets
    // keyed as the store keeps them), not a digest of the file's text.
    const ProgramRun rendered =
        RunProgram({MIVO_CLI_PROGRAM, "render", "--inventory", folder.Path("inv.csv"), "--template",
                    folder.Path("base.txt"), "--group-dir", folder.Path("groups"), Mac(2)});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const auto store = history::SqliteHistoryStore::Open(folder.Path("state/history.sqlite"));
    ASSERT_TRUE(store) << store.error();
    const auto rows = (*store)->BenchPhones({}, Mac(2));
    ASSERT_TRUE(rows && rows->size() == 1u);
    EXPECT_EQ(rows->front().renderedDigest,
              changes::SettingsDigest(
                  changes::Settings("# reordered\r\nPhoneLockPW=1357\r\n" + rendered.out),
                  (*store)->DigestKey()));
  }

  // Behind the bench's back: phone 1's welcome message changed, phone 3 reset.
  std::string state = ReadFile(bench.StatePath(Mac(1)));
  const size_t at = state.find("DispWelcomeMsg=Hello 1");
  ASSERT_NE(at, std::string::npos) << state;
  state.replace(at, 22, "DispWelcomeMsg=Hi there");
  WriteFile(bench.StatePath(Mac(1)), state);
  std::filesystem::remove(bench.StatePath(Mac(3)));

  bench.Start({"--recheck"});
  const std::string changed = bench.Handle(Mac(1));
  const std::string untouched = bench.Handle(Mac(2));
  const std::string reset = bench.Handle(Mac(3));
  const std::string again = bench.Handle(Mac(2));
  EXPECT_EQ(bench.Stop(), 0) << bench.Err();
  EXPECT_EQ(Count(changed, "<- REQ upload"), 1u) << changed;
  EXPECT_EQ(Count(reset, "<- REQ upload"), 1u) << reset;
  EXPECT_EQ(Count(untouched, "<- REQ upload"), 0u) << untouched;
  EXPECT_EQ(Count(untouched, "<- REQ import"), 1u) << untouched;
  EXPECT_EQ(Count(again, "<- REQ upload"), 0u) << again;
  const std::string err = bench.Err();
  EXPECT_NE(err.find(Mac(1) + " (Lab): provisioned, 1 settings changed"), std::string::npos) << err;
  EXPECT_NE(err.find(Mac(2) + " (Sales): already done ("), std::string::npos) << err;
  EXPECT_NE(err.find(Mac(3) + " (Lab): provisioned"), std::string::npos) << err;
  EXPECT_NE(err.find(Mac(2) + " (Sales): already done; seen before in this run"), std::string::npos)
      << err;
  EXPECT_NE(ReadFile(bench.StatePath(Mac(1))).find("DispWelcomeMsg=Hello 1\r\n"),
            std::string::npos);
}

// A device that accepts the connection and never answers is named while the bench
// waits; the secrets of a phone being provisioned never lie in a named file, not even
// once the bench was killed in the middle of its export.
TEST(BenchChecksTest, ASilentDeviceIsNamedAndAPhonesSecretsStayInMemory) {
  TempFolder folder;
  WriteFleet(folder);
  LoopbackBench bench(folder);
  const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::stoi(bench.port())));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int yes = 1;
  ::setsockopt(silent, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(silent, 4), 0);  // connections complete in the backlog, never answered
  bench.Start();
  EXPECT_TRUE(WaitUntil(
      [&] {
        return bench.Err().find(
                   "waiting for a phone; a device on the link connected, then: No "
                   "mode confirmation from the phone. (it has 10 s for each "
                   "answer)") != std::string::npos;
      },
      kLimitMs))
      << bench.Err();
  ::close(silent);

  auto phone = bench.Plug(Mac(1), {"--withhold-reply", "upload"});
  std::string upload;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::string log = phone->ReadAll(true);
        const size_t at = log.find("<- REQ upload ");
        if (at == std::string::npos) return false;
        upload = log.substr(at + 14, log.find('\n', at) - at - 14);
        return true;
      },
      kLimitMs))
      << bench.Err();
  // The phone got its secrets all the same (the settings moved; only the confirmation is
  // withheld).
  EXPECT_TRUE(WaitUntil(
      [&] {
        return ReadFile(bench.StatePath(Mac(1))).find("PhoneLockPW=1357\r\n") != std::string::npos;
      },
      kLimitMs));
  ::kill(bench.process().pid(), SIGKILL);
  bench.process().Wait();
  phone->Stop();
  const std::string file = ReadFile(upload);
  EXPECT_NE(file.find("DispWelcomeMsg=Hello 1"), std::string::npos) << upload << "\n" << file;
  for (const char* secret : {"PhoneLockPW", "KeyASCIIpassword", "1357", "lab secret"}) {
    EXPECT_EQ(file.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace mivo::testsupport
