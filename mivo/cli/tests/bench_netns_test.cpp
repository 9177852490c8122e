// mivo-cli bench with several ports, on the real network stack: every phone answers at
// 192.168.1.1 behind its own USB link (a veth pair into a namespace of its own), as on a
// hub of phones. A driver plays the operator on every port at once, plugging phones in
// and out at random moments. Everything runs in namespaces the tests make and remove.
// Needs root.

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "bench_rig.h"
#include "cli_phone.h"
#include "history/sqlite_history_store.h"
#include "testsupport/wait_until.h"

namespace mivo::testsupport {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRowLimitMs = 120000;

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The arguments of every request COMMAND in a phonesim transcript.
std::vector<std::string> Requests(const std::string& transcript, const std::string& command) {
  std::vector<std::string> found;
  std::istringstream in(transcript);
  std::string line;
  const std::string request = "phonesim: <- REQ " + command + " ";
  while (std::getline(in, line)) {
    if (line.starts_with(request)) found.push_back(line.substr(request.size()));
  }
  return found;
}

// The report's rows: MAC, result, step, error and port (the last row of each MAC).
struct ReportRow {
  std::string result;
  std::string step;
  std::string error;
  std::string port;
};
std::map<std::string, ReportRow> ReportRows(const std::string& csv, size_t* count = nullptr) {
  std::map<std::string, ReportRow> rows;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  size_t lines = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (const char c : line) {
      if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell += c;
      }
    }
    cells.push_back(cell);
    if (cells.size() < 14) continue;
    ++lines;
    rows[cells[0]] = {cells[3], cells[4], cells[5], cells[12]};
  }
  if (count != nullptr) *count = lines;
  return rows;
}

int DescriptorsOf(pid_t pid) {
  int count = 0;
  const std::string path = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
    ::closedir(dir);
  }
  return count;
}

class BenchPorts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CanMakeNamespaces()) GTEST_SKIP() << "network namespaces need root and ip";
    if (std::string(PHONESIM_PROGRAM).empty()) GTEST_SKIP() << "phonesim not built";
    const unsigned seed = static_cast<unsigned>(Clock::now().time_since_epoch().count());
    m_random.seed(seed);
    RecordProperty("seed", std::to_string(seed));
    std::cout << "random seed " << seed << std::endl;
  }

  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

  // Plays the operator on every port of `rig`: each port takes the next phone of its
  // queue as soon as it is free, after a random pause of up to `maxIdleMs`, and unplugs it
  // once the bench said its row (or after `holdMs` when that is not 0: at a random moment
  // up to it). Returns the port each MAC was plugged into last.
  std::map<std::string, std::string> Drive(BenchRig& rig, std::vector<std::vector<RigPhone>> queues,
                                           int maxIdleMs, int holdMs = 0) {
    struct Port {
      size_t next = 0;
      Clock::time_point until;
      std::string mac;
      size_t rowsBefore = 0;
    };
    std::map<std::string, std::string> pluggedAt;
    std::vector<Port> ports(queues.size());
    for (Port& port : ports)
      port.until = Clock::now() + std::chrono::milliseconds(Between(0, maxIdleMs));
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kRowLimitMs * 2);
    while (Clock::now() < deadline) {
      bool busy = false;
      const std::vector<SaidRow> said = rig.Rows();
      for (size_t p = 0; p < ports.size(); ++p) {
        Port& port = ports[p];
        const int index = static_cast<int>(p);
        if (!port.mac.empty()) {
          busy = true;
          const bool rowSaid =
              std::any_of(said.begin() + static_cast<std::ptrdiff_t>(port.rowsBefore), said.end(),
                          [&](const SaidRow& row) {
                            return row.port == BenchRig::Interface(index) && row.mac == port.mac;
                          });
          if (rowSaid || (holdMs > 0 && Clock::now() >= port.until)) {
            rig.Unplug(index);
            port.mac.clear();
            port.until = Clock::now() + std::chrono::milliseconds(Between(0, maxIdleMs));
          }
          continue;
        }
        if (port.next >= queues[p].size()) continue;
        busy = true;
        if (Clock::now() < port.until) continue;
        const RigPhone& phone = queues[p][port.next++];
        port.rowsBefore = said.size();
        EXPECT_TRUE(rig.Plug(index, phone)) << phone.mac;
        port.mac = phone.mac;
        pluggedAt[phone.mac] = BenchRig::Interface(index);
        port.until = Clock::now() + std::chrono::milliseconds(holdMs > 0 ? Between(0, holdMs) : 0);
      }
      if (!busy) return pluggedAt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the phones were not all handled in time\n" << rig.Err();
    return pluggedAt;
  }

  std::mt19937 m_random;
};

// Forty phones of three groups on four ports, plugged in at random: each gets exactly its
// own file, each transcript shows only its own session, and each report row names the port
// it was plugged into (a bench talking to the wrong phone would name another). The result
// hook, told from the ports' threads at once, hears of each phone once, with the number of
// the port it was plugged into.
TEST_F(BenchPorts, FortyPhonesOnFourPortsEachGetTheirOwnFileAtTheirOwnPort) {
  BenchRig rig(4);
  ASSERT_TRUE(rig.ok());
  std::vector<std::string> macs;
  for (int n = 1; n <= 40; ++n) macs.push_back(RigMac(1, n));
  rig.WriteFleet(macs);
  const std::string heard = rig.folder().Path("hooks.txt");
  rig.StartBench(
      {"--on-result",
       "printf '%s %s %s\\n' \"$MIVO_PORT\" \"$MIVO_MAC\" \"$MIVO_RESULT\" >> '" + heard + "'"});
  std::vector<std::string> order = macs;
  std::shuffle(order.begin(), order.end(), m_random);
  std::vector<std::vector<RigPhone>> queues(4);
  for (size_t i = 0; i < order.size(); ++i) queues[i % 4].push_back({order[i], {}});
  const std::map<std::string, std::string> pluggedAt = Drive(rig, queues, 400);
  ::kill(rig.bench().pid(), SIGTERM);
  EXPECT_EQ(rig.bench().Wait(), 0) << rig.Err();

  size_t lines = 0;
  const auto rows = ReportRows(ReadFile(rig.folder().Path("report.csv")), &lines);
  EXPECT_EQ(lines, 40u);
  for (const std::string& mac : macs) {
    SCOPED_TRACE(mac);
    ASSERT_EQ(rows.count(mac), 1u);
    EXPECT_EQ(rows.at(mac).result, "provisioned") << rows.at(mac).error;
    EXPECT_EQ(rows.at(mac).port, pluggedAt.at(mac));
    const std::string state = rig.State(mac);
    for (const std::string& line : BenchRig::ExpectedLines(macs, mac)) {
      EXPECT_NE(state.find(line + "\r\n"), std::string::npos) << line;
    }
    // One export, of its own file; every identity it told was its own.
    const std::string transcript = rig.Transcript(mac);
    const std::vector<std::string> uploads = Requests(transcript, "upload");
    ASSERT_EQ(uploads.size(), 1u) << transcript;
    EXPECT_TRUE(uploads[0].ends_with("/" + CompactMac(mac) + ".txt")) << uploads[0];
    EXPECT_EQ(Count(transcript, "-> CNF getmac "), Count(transcript, "-> CNF getmac " + mac));
  }
  // One hook per phone; the phones of one interface share a port number, and no two
  // interfaces share one.
  std::map<std::string, int> hookPort;
  std::map<std::string, std::set<int>> numbersOf;
  std::istringstream hooks(ReadFile(heard));
  for (std::string port, mac, result; hooks >> port >> mac >> result;) {
    EXPECT_EQ(hookPort.count(mac), 0u) << mac << " heard of twice";
    EXPECT_EQ(result, "provisioned") << mac;
    hookPort[mac] = std::stoi(port);
    if (pluggedAt.count(mac) > 0) numbersOf[pluggedAt.at(mac)].insert(hookPort[mac]);
  }
  EXPECT_EQ(hookPort.size(), macs.size());
  std::set<int> numbers;
  for (const auto& [interfaceName, seen] : numbersOf) {
    EXPECT_EQ(seen.size(), 1u) << interfaceName;
    numbers.insert(seen.begin(), seen.end());
  }
  EXPECT_EQ(numbers.size(), numbersOf.size());
  // The history says the same: the revisions and audit rows of a phone name its port.
  const auto store = history::SqliteHistoryStore::Open(rig.folder().Path("state/history.sqlite"));
  ASSERT_TRUE(store) << store.error();
  for (const std::string& mac : macs) {
    SCOPED_TRACE(mac);
    const auto revisions = (*store)->Revisions(mac);
    ASSERT_TRUE(revisions && !revisions->empty());
    for (const history::RevisionInfo& revision : *revisions) {
      EXPECT_EQ(revision.port, pluggedAt.at(mac)) << revision.operation;
    }
    const auto audit = (*store)->Audit({mac, ""});
    ASSERT_TRUE(audit && !audit->empty());
    for (const history::AuditEntry& entry : *audit) {
      EXPECT_EQ(entry.port, pluggedAt.at(mac)) << entry.operation;
    }
  }
}

// Faults of one phone stay on its port: a link dropped in the transfer, TFTP datagrams
// lost for good, a phone that stops answering and one that rejects a setting each fail at
// their step, while the other ports provision their phones meanwhile: while the silent
// phone is given its time to answer, every other port finishes phones.
TEST_F(BenchPorts, AFaultOnOnePortFailsOnlyThatPortsPhone) {
  BenchRig rig(4);
  ASSERT_TRUE(rig.ok());
  std::vector<std::string> macs;
  for (int n = 1; n <= 16; ++n) macs.push_back(RigMac(2, n));
  rig.WriteFleet(macs);
  rig.StartBench({"--answer-timeout", "10"});
  const std::vector<std::pair<std::vector<std::string>, std::string>> faults = {
      {{"--withhold-reply", "upload"}, "failed at export"},
      {{"--close-at", "upload:transfer"}, "failed at export"},
      {{"--tftp-drop", "2", "--tftp-drop", "3", "--tftp-drop", "4", "--tftp-drop", "5",
        "--tftp-drop", "6", "--tftp-drop", "7", "--tftp-drop", "8"},
       "failed at plan"},
      {{"--reject-on-upload", "DispWelcomeMsg"}, "failed at read-back"},
  };
  std::vector<std::vector<RigPhone>> queues(4);
  for (size_t i = 0; i < faults.size(); ++i) queues[0].push_back({macs[i], faults[i].first});
  for (size_t i = faults.size(); i < macs.size(); ++i) queues[1 + i % 3].push_back({macs[i], {}});
  Drive(rig, queues, 100);
  ::kill(rig.bench().pid(), SIGTERM);
  EXPECT_EQ(rig.bench().Wait(), 13) << rig.Err();  // phones failed

  const std::vector<SaidRow> said = rig.Rows();
  ASSERT_EQ(said.size(), macs.size()) << rig.Err();
  std::map<std::string, size_t> at;
  for (size_t i = 0; i < said.size(); ++i) at[said[i].mac] = i;
  for (size_t i = 0; i < faults.size(); ++i) {
    SCOPED_TRACE(macs[i]);
    EXPECT_EQ(said[at[macs[i]]].port, "usb0");
    EXPECT_NE(said[at[macs[i]]].line.find(faults[i].second), std::string::npos)
        << said[at[macs[i]]].line;
  }
  for (size_t i = faults.size(); i < macs.size(); ++i) {
    EXPECT_NE(said[at[macs[i]]].line.find(": provisioned"), std::string::npos)
        << said[at[macs[i]]].line;
  }
  // The silent phone was the first on usb0: its row came only after its ten seconds, and
  // meanwhile every other port said rows.
  for (const std::string port : {"usb1", "usb2", "usb3"}) {
    EXPECT_TRUE(std::any_of(said.begin(), said.begin() + static_cast<std::ptrdiff_t>(at[macs[0]]),
                            [&](const SaidRow& row) { return row.port == port; }))
        << port << " waited for usb0's phone\n"
        << rig.Err();
  }
  const std::string rejected = said[at[macs[3]]].line;
  EXPECT_NE(rejected.find("rejected: DispWelcomeMsg=Hello, 3"), std::string::npos) << rejected;
  const auto rows = ReportRows(ReadFile(rig.folder().Path("report.csv")));
  EXPECT_EQ(rows.at(macs[3]).step, "read-back");
}

// One MAC on two ports at once (a cloned MAC, or a phone moved while its export runs): one
// export at a time; the other port refuses it, reports and logs it out, and tries again
// until the first one let it go.
TEST_F(BenchPorts, TheSameMacOnTwoPortsAtOnceGetsOneExport) {
  BenchRig rig(2);
  ASSERT_TRUE(rig.ok());
  const std::string mac = RigMac(3, 1);
  rig.WriteFleet({mac});
  rig.StartBench();
  // The import of the first one takes a while: the second comes while it is being provisioned.
  ASSERT_TRUE(rig.Plug(0, {mac, {"--split-reply", "import:3:2500"}}));
  ASSERT_TRUE(
      WaitUntil([&] { return rig.Err().find("usb0: " + mac + ": export") != std::string::npos; },
                kRowLimitMs))
      << rig.Err();
  ASSERT_TRUE(rig.Plug(1, {mac, {}}));
  // Refused while usb0 works on it, then taken by usb1 once usb0 let it go (usb1's device
  // is another one: it started with the settings it had, so it is provisioned in turn).
  ASSERT_TRUE(rig.WaitForRows(3, kRowLimitMs)) << rig.Err();
  rig.Unplug(0);
  rig.Unplug(1);
  ::kill(rig.bench().pid(), SIGTERM);
  EXPECT_EQ(rig.bench().Wait(), 0) << rig.Err();

  const std::vector<SaidRow> said = rig.Rows();
  ASSERT_GE(said.size(), 3u);
  EXPECT_EQ(said[0].port, "usb1");
  EXPECT_NE(said[0].line.find(": refused; being provisioned at port usb0"), std::string::npos)
      << said[0].line;
  EXPECT_EQ(said[1].port, "usb0");
  EXPECT_NE(said[1].line.find(": provisioned"), std::string::npos) << said[1].line;
  EXPECT_EQ(said[2].port, "usb1");
  EXPECT_NE(said[2].line.find(": provisioned"), std::string::npos) << said[2].line;
  // Two devices, one export each, one after the other.
  const std::string transcripts = rig.Transcript(mac);
  EXPECT_EQ(Requests(transcripts, "upload").size(), 2u) << transcripts;
  // The refused visit is an audit row too.
  const CliRun log = RunCli(rig.folder(), "log --mac " + mac);
  EXPECT_NE(log.out.find("refused: being provisioned at port usb0"), std::string::npos) << log.out;
}

// A hundred plug cycles over four ports, each phone pulled at a random moment (many in
// the middle of their visit): afterwards no port holds a stale session (each takes a new
// phone at once and reports it as its own), and the bench holds as many descriptors and
// threads as before.
TEST_F(BenchPorts, AHundredPlugCyclesLeaveNoStaleSessionAndNoDescriptor) {
  BenchRig rig(4);
  ASSERT_TRUE(rig.ok());
  std::vector<std::string> macs;
  for (int n = 1; n <= 12; ++n) macs.push_back(RigMac(4, n));
  rig.WriteFleet(macs);
  rig.StartBench();
  auto onePerPort = [&](int round) {
    std::vector<std::vector<RigPhone>> queues(4);
    for (size_t port = 0; port < 4; ++port) {
      queues[port].push_back({macs[port + 4 * static_cast<size_t>(round)], {}});
    }
    const size_t before = rig.Rows().size();
    const auto pluggedAt = Drive(rig, queues, 0);
    const std::vector<SaidRow> said = rig.Rows();
    ASSERT_EQ(said.size(), before + 4) << rig.Err();
    for (size_t i = before; i < said.size(); ++i) {
      EXPECT_EQ(said[i].port, pluggedAt.at(said[i].mac)) << said[i].line;
      EXPECT_EQ(said[i].line.find("refused"), std::string::npos) << said[i].line;
    }
  };
  const pid_t pid = rig.bench().pid();
  // The bench's descriptors and threads once nothing changes for a second: every port idle.
  auto settled = [pid](int& descriptors, int& threads) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    int stable = 0;
    return WaitUntil(
        [&] {
          const int now = DescriptorsOf(pid);
          const int running = static_cast<int>(std::distance(
              std::filesystem::directory_iterator(task), std::filesystem::directory_iterator()));
          stable = now == descriptors && running == threads ? stable + 1 : 0;
          descriptors = now;
          threads = running;
          if (stable < 100) std::this_thread::sleep_for(std::chrono::milliseconds(10));
          return stable >= 100;
        },
        20000);
  };
  onePerPort(0);
  int descriptors = 0;
  int threads = 0;
  ASSERT_TRUE(settled(descriptors, threads));

  std::vector<std::vector<RigPhone>> queues(4);
  for (int cycle = 0; cycle < 100; ++cycle) {
    const size_t port = static_cast<size_t>(cycle % 4);
    queues[port].push_back({macs[port + 4 * static_cast<size_t>(1 + cycle / 4 % 2)], {}});
  }
  Drive(rig, queues, 300, 2500);
  // Every visit cut short has ended, its sockets, files and session gone with it.
  int descriptorsAfter = 0;
  int threadsAfter = 0;
  EXPECT_TRUE(settled(descriptorsAfter, threadsAfter));
  EXPECT_EQ(descriptorsAfter, descriptors) << rig.Err();
  EXPECT_EQ(threadsAfter, threads);
  onePerPort(2);
  ::kill(pid, SIGTERM);
  const int status = rig.bench().Wait();
  EXPECT_TRUE(status == 0 || status == 13) << status << "\n" << rig.Err();
}

// One port's link through the driver core: valmor-tap's adapter (its alias from the
// driver) carries a phone beside a veth port, each reported at its own port, and its
// adapter's removal is an unplug.
TEST_F(BenchPorts, OnePortThroughTheDriverCoreBesideAVethPort) {
  const std::string tap = VALMOR_TAP_PROGRAM;
  if (tap.empty()) GTEST_SKIP() << "valmor-tap not built";
  if (::access("/dev/net/tun", F_OK) != 0) GTEST_SKIP() << "no /dev/net/tun";
  BenchRig rig(1);
  ASSERT_TRUE(rig.ok());
  NetworkNamespace tapPhone("mivo-rig");
  ASSERT_TRUE(tapPhone.ok());
  const std::vector<std::string> macs = {RigMac(5, 1), RigMac(5, 2)};
  rig.WriteFleet(macs);
  rig.StartBench();
  ChildProcess driver({"ip", "netns", "exec", rig.benchSpace().name(), tap, "--ifname", "vlt0",
                       "--phone-netns", tapPhone.name(), "--phone-ifname", "eth0"},
                      true);
  ASSERT_EQ(driver.ReadLine(), "vlt0 ready") << driver.ReadAll(true);
  ASSERT_EQ(tapPhone.Ip("addr add 192.168.1.1/24 dev eth0"), 0);
  ASSERT_EQ(tapPhone.Ip("link set eth0 up"), 0);
  ChildProcess phone(
      {"ip", "netns", "exec", tapPhone.name(), PHONESIM_PROGRAM, "--allow-remote", "--listen",
       "192.168.1.1:5001", "--tftp-port", "69", "-v", "--mac", macs[0], "--firmware-version",
       "P006.2.0", "--state", rig.folder().Path("phones/" + CompactMac(macs[0]))},
      true);
  ASSERT_TRUE(rig.Plug(0, {macs[1], {}}));
  ASSERT_TRUE(rig.WaitForRows(2, kRowLimitMs)) << rig.Err();
  rig.Unplug(0);
  phone.Stop();
  EXPECT_EQ(driver.Stop(), 0);  // the adapter goes: an unplug
  ::kill(rig.bench().pid(), SIGTERM);
  EXPECT_EQ(rig.bench().Wait(), 0) << rig.Err();
  std::map<std::string, std::string> portOf;
  for (const SaidRow& row : rig.Rows()) {
    EXPECT_NE(row.line.find(": provisioned"), std::string::npos) << row.line;
    portOf[row.mac] = row.port;
  }
  EXPECT_EQ(portOf[macs[0]], "vlt0");
  EXPECT_EQ(portOf[macs[1]], "usb0");
  for (const std::string& line : BenchRig::ExpectedLines(macs, macs[0])) {
    EXPECT_NE(rig.State(macs[0]).find(line + "\r\n"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace mivo::testsupport
