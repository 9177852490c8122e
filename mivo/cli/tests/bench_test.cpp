// mivo-cli bench against phonesim on loopback: a driver plays the operator, starting one
// phonesim after another on the same port, each with its own MAC address and state file,
// as if the phones were plugged in in turn.

#include <signal.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "bench_command.h"
#include "cli_phone.h"
#include "testsupport/wait_until.h"

namespace mivo::testsupport {
namespace {

constexpr char kNewFirmware[] = "P006.2.0";
constexpr char kOldFirmware[] = "P006.1.20";
constexpr int kPhones = 20;
constexpr int kRejecting = 5;  // rejects DispWelcomeMsg although it is good
constexpr int kDropping = 8;   // closes the link when the settings' transfer starts
constexpr int kOldPhone = 12;  // runs the old firmware
constexpr int kStopAt = 14;    // SIGTERM arrives while this one's export runs

std::string Mac(int phone) {
  char text[20];
  std::snprintf(text, sizeof text, "02:00:00:00:01:%02X", phone);
  return text;
}
const char* Group(int phone) { return phone % 3 == 0 ? "Lab" : phone % 3 == 1 ? "Sales" : "Desk"; }

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The report's rows by MAC (the last row of each), as lists of cells.
std::map<std::string, std::vector<std::string>> ReportRows(
    const std::string& csv, std::vector<std::string>* order = nullptr) {
  std::map<std::string, std::vector<std::string>> rows;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    std::istringstream cellsIn(line);
    std::string cell;
    while (std::getline(cellsIn, cell, ',')) cells.push_back(cell);
    if (cells.size() < 12) continue;
    if (order != nullptr) order->push_back(cells[0] + " " + cells[3]);
    rows[cells[0]] = cells;
  }
  return rows;
}

class Bench {
 public:
  // The port every phone is plugged in at: the first phonesim's, kept for the others.
  explicit Bench(TempFolder& folder)
      : m_folder(folder), m_tftpPort(FreeUdpPort()), m_port(PhonePort(m_tftpPort)) {}

  void Start(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> options = {"--report",
                                        m_folder.Path("report.csv"),
                                        "--firmware",
                                        m_folder.Path("p006_new.bin"),
                                        "--firmware-version",
                                        kNewFirmware,
                                        "--password",
                                        "tarbu",
                                        "--phone",
                                        "127.0.0.1",
                                        "--phone-port",
                                        std::to_string(m_port),
                                        "--tftp-port",
                                        m_tftpPort};
    options.insert(options.end(), extra.begin(), extra.end());
    m_process = std::make_unique<ChildProcess>(BenchCommandLine(m_folder, {}, options), true);
    ASSERT_TRUE(m_process->Started());
  }
  std::string Err() { return m_process->ReadAll(true); }
  size_t Rows() { return Count(Err(), "unplug it and plug in the next phone"); }

  // A phone plugged in: phonesim with its MAC and state file on the bench's port, its -v
  // log captured. The bench finds it when it listens: it tries every second.
  std::unique_ptr<ChildProcess> Plug(int phone, const std::string& firmware,
                                     const std::vector<std::string>& options = {}) {
    return PlugAs(Mac(phone), firmware, m_folder.Path("phone-" + std::to_string(phone)), options);
  }
  // A phone that answers getmac with `mac`, whatever text that is.
  std::unique_ptr<ChildProcess> PlugAs(const std::string& mac, const std::string& firmware,
                                       const std::string& state,
                                       const std::vector<std::string>& options = {}) {
    std::vector<std::string> phoneOptions = {"--firmware-version", firmware};
    phoneOptions.insert(phoneOptions.end(), options.begin(), options.end());
    const std::vector<std::string> argv = PhonesimCommandLine("127.0.0.1:" + std::to_string(m_port),
                                                              m_tftpPort, mac, state, phoneOptions);
    auto process = std::make_unique<ChildProcess>(argv, true);
    EXPECT_TRUE(process->Started());
    return process;
  }

  // Plugs the phone in, waits for its report row, unplugs it; the phone's log.
  std::string Handle(int phone, std::vector<std::string> options = {}) {
    const size_t before = Rows();
    auto process = Plug(phone, phone == kOldPhone ? kOldFirmware : kNewFirmware, options);
    if (phone == kOldPhone) {
      // The firmware goes first; the phone then restarts with the new version.
      EXPECT_TRUE(WaitUntil([&] { return Count(Err(), "firmware sent") > 0; }, 60000)) << Err();
      process->Stop();
      std::string log = process->ReadAll(true);
      process = Plug(phone, kNewFirmware, options);
      EXPECT_TRUE(WaitUntil([&] { return Rows() > before; }, 60000)) << Err();
      process->Stop();
      return log + process->ReadAll(true);
    }
    EXPECT_TRUE(WaitUntil([&] { return Rows() > before; }, 60000)) << Err();
    process->Stop();
    return process->ReadAll(true);
  }

  int Stop() {
    ::kill(m_process->pid(), SIGTERM);
    return m_process->Wait();
  }
  int Wait() { return m_process->Wait(); }
  ChildProcess& process() { return *m_process; }

 private:
  TempFolder& m_folder;
  std::string m_tftpPort;
  uint16_t m_port = 0;
  std::unique_ptr<ChildProcess> m_process;
};

std::vector<std::string> PhoneOptions(int phone) {
  if (phone == kRejecting) return {"--reject-on-upload", "DispWelcomeMsg"};
  if (phone == kDropping) return {"--close-at", "upload:transfer"};
  return {};
}

TEST(BenchTest, TwentyPhonesFromOneSpreadsheetReportedAndResumedAfterSigterm) {
  TempFolder folder;
  folder.Write("base.txt",
               "Prof1_Name=Office\r\nProf1_SSID=base-net\r\nProf1_TransmitPower=20\r\n");
  std::filesystem::create_directory(folder.path() / "groups");
  folder.Write("groups/Sales.txt", "Prof1_TransmitPower=50\r\n");
  folder.Write("groups/Lab.txt", "Prof1_TransmitPower=100\r\nProf2_Name=Lab\r\n");
  folder.Write("groups/Desk.txt", "Prof1_TransmitPower=5\r\n");
  folder.Write("p006_new.bin", std::string(3000, 'F'));
  folder.Write("secrets", "PhoneLockPW=1357\n[group Lab]\nPhoneLockPW=2468\n");
  ::chmod(folder.Path("secrets").c_str(), 0600);
  std::string inventory = "\xEF\xBB\xBFMAC,Group,Prof1_SSID,DispWelcomeMsg\r\n";
  for (int phone = 1; phone <= kPhones; ++phone) {
    inventory += Mac(phone) + "," + Group(phone) + ",net-" + std::to_string(phone) + ",\"Hello, " +
                 std::to_string(phone) + "\"\r\n";
  }
  folder.Write("inv.csv", inventory);

  Bench bench(folder);
  bench.Start();
  // The first run: a phone nobody listed, then the phones up to kStopAt.
  const std::string unknown = bench.Handle(99);
  for (const char* request : {"REQ import", "REQ upload", "REQ fwupgrade"}) {
    EXPECT_EQ(unknown.find(request), std::string::npos) << request << "\n" << unknown;
  }
  EXPECT_NE(unknown.find("REQ logout"), std::string::npos) << unknown;
  for (int phone = 1; phone < kStopAt; ++phone) {
    bench.Handle(phone, PhoneOptions(phone));
    if (HasFailure()) return;  // one phone left waiting would make every later one wait
  }
  {
    // SIGTERM while kStopAt's export runs: its step ends, its row is written, the run ends.
    const size_t before = bench.Rows();
    auto process = bench.Plug(kStopAt, kNewFirmware);
    ASSERT_TRUE(WaitUntil(
        [&] { return bench.Err().find(Mac(kStopAt) + ": export") != std::string::npos; }, 60000));
    EXPECT_EQ(bench.Stop(), 13) << bench.Err();  // phones failed in this run
    EXPECT_EQ(bench.Rows(), before + 1) << bench.Err();
    process->Stop();
  }
  const auto firstRun = ReportRows(ReadFile(folder.Path("report.csv")));
  EXPECT_EQ(firstRun.size(), static_cast<size_t>(kStopAt + 1));

  // The second run goes on: a phone done in the first run is skipped without an export.
  bench.Start();
  const std::string again = bench.Handle(1);
  EXPECT_EQ(again.find("REQ upload"), std::string::npos) << again;
  for (int phone = kStopAt + 1; phone <= kPhones; ++phone) {
    bench.Handle(phone, PhoneOptions(phone));
    if (HasFailure()) return;
  }
  EXPECT_EQ(bench.Stop(), 0) << bench.Err();

  std::vector<std::string> order;
  const auto rows = ReportRows(ReadFile(folder.Path("report.csv")), &order);
  ASSERT_EQ(order.size(), static_cast<size_t>(kPhones + 2)) << ReadFile(folder.Path("report.csv"));
  EXPECT_EQ(rows.at(Mac(99))[3], "not in inventory");
  EXPECT_EQ(order[kStopAt + 1], Mac(1) + " already done");
  std::set<std::string> runs;
  for (int phone = 1; phone <= kPhones; ++phone) {
    SCOPED_TRACE(phone);
    const std::vector<std::string>& row = rows.at(Mac(phone));
    runs.insert(row[11]);
    EXPECT_EQ(row[1], Group(phone));
    if (phone == kRejecting) {
      EXPECT_EQ(row[3] + " " + row[4], "failed read-back");
    } else if (phone == kDropping) {
      EXPECT_EQ(row[3] + " " + row[4] + " " + row[5], "failed export link lost");
    } else if (phone == 1) {
      EXPECT_EQ(row[3], "already done");
    } else {
      EXPECT_EQ(row[3], "provisioned");
      EXPECT_EQ(row[9], phone == kOldPhone ? "uploaded" : "up to date");
      EXPECT_EQ(row[7], phone == kOldPhone ? kOldFirmware : kNewFirmware);
      EXPECT_EQ(row[8], kNewFirmware);
      // The phone holds its rendered values.
      const std::string state = ReadFile(folder.Path("phone-" + std::to_string(phone)));
      EXPECT_NE(state.find("Prof1_SSID=net-" + std::to_string(phone) + "\r\n"), std::string::npos);
      EXPECT_NE(state.find("DispWelcomeMsg=Hello, " + std::to_string(phone) + "\r\n"),
                std::string::npos);
      const char* power = phone % 3 == 0 ? "100" : phone % 3 == 1 ? "50" : "5";
      EXPECT_NE(state.find(std::string("Prof1_TransmitPower=") + power + "\r\n"),
                std::string::npos);
      EXPECT_NE(state.find(phone % 3 == 0 ? "PhoneLockPW=2468\r\n" : "PhoneLockPW=1357\r\n"),
                std::string::npos);
    }
  }
  EXPECT_EQ(runs.size(), 2u);
  // The history names the run that set each phone.
  const CliRun history = RunCli(folder, "history " + Mac(2) + " --json");
  EXPECT_NE(history.out.find("\"bench_run\": 1"), std::string::npos) << history.out;
}

// A phone's texts reach the operator's terminal escaped: a getmac answer that is no MAC
// address and a firmware text could otherwise set the window title, clear the screen or
// repaint a line that said "failed".
TEST(BenchTest, APhonesTextsReachTheTerminalEscaped) {
  TempFolder folder;
  folder.Write("base.txt", "Prof1_Name=Office\r\n");
  std::filesystem::create_directory(folder.path() / "groups");
  folder.Write("p006_new.bin", std::string(3000, 'F'));
  folder.Write("secrets", "PhoneLockPW=1357\n");
  ::chmod(folder.Path("secrets").c_str(), 0600);
  folder.Write("inv.csv", "MAC\r\n" + Mac(1) + "\r\n");
  Bench bench(folder);
  bench.Start();
  {
    const size_t before = bench.Rows();
    auto process =
        bench.PlugAs("\x1B]0;owned\x07\x1B[2J", kNewFirmware, folder.Path("phone-title"));
    EXPECT_TRUE(WaitUntil([&] { return bench.Rows() > before; }, 60000)) << bench.Err();
    process->Stop();
  }
  {
    // CSI (C1) cursor up, then erase the line: a repainted line.
    auto process = bench.Plug(1,
                              "P006\x9B"
                              "1A\x1B[2Kok");
    EXPECT_TRUE(WaitUntil([&] { return Count(bench.Err(), "firmware sent") > 0; }, 60000))
        << bench.Err();
    process->Stop();
  }
  bench.Stop();
  const std::string err = bench.Err();
  EXPECT_EQ(err.find_first_of(std::string("\x1B\x07\x9B", 3)), std::string::npos) << err;
  EXPECT_NE(err.find("mivo-cli: bench: the phone: failed at identity: the phone's MAC address "
                     "\"\\x1B]0;owned\\x07\\x1B[2J\" is no MAC address"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(": firmware P006\\x9B1A\\x1B[2Kok -> P006.2.0\n"), std::string::npos) << err;
}

TEST(BenchTest, RenderAndValidateWorkOfflineAndRefuseBadRows) {
  TempFolder folder;
  folder.Write("base.txt", "Prof1_Name=Office\r\n");
  folder.Write("inv.csv",
               "MAC,Prof1_SSID,Prof1_TransmitPower\r\n02:00:00:00:00:01,a,5\r\n"
               "02:00:00:00:00:02,b,500\r\n02:00:00:00:00:01,c,5\r\n");
  const std::string fleet =
      "--inventory '" + folder.Path("inv.csv") + "' --template '" + folder.Path("base.txt") + "'";
  const CliRun validate = RunCli(folder, "validate " + fleet);
  EXPECT_EQ(validate.status, 1);
  EXPECT_EQ(validate.err, folder.Path("inv.csv") +
                              ":3: column Prof1_TransmitPower: Setting value is not available.\n" +
                              folder.Path("inv.csv") +
                              ":4: MAC 02:00:00:00:00:01: also in row 2\n");
  const CliRun render = RunCli(folder, "render " + fleet + " 020000000001");
  EXPECT_EQ(render.status, 1);  // its MAC stands in two rows: no one file
  EXPECT_EQ(render.out, "");

  folder.Write("inv.csv", "MAC,Prof1_SSID\r\n02:00:00:00:00:01,a\r\n");
  const CliRun good = RunCli(folder, "render " + fleet + " 02-00-00-00-00-01");
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, "Prof1_Name=Office\r\nProf1_SSID=a\r\n");
  EXPECT_EQ(RunCli(folder, "render " + fleet + " 02:00:00:00:00:09").status, 2);
  EXPECT_EQ(RunCli(folder, "validate " + fleet).status, 0);
}

}  // namespace
}  // namespace mivo::testsupport
