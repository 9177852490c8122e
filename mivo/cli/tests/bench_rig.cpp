#include "bench_rig.h"

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "bench_command.h"
#include "testsupport/wait_until.h"

namespace mivo::testsupport {
namespace {

constexpr char kRowEnd[] = "; unplug it and plug in the next phone";
constexpr char kPrefix[] = "mivo-cli: bench: ";

const char* Group(size_t i) { return i % 3 == 0 ? "Lab" : i % 3 == 1 ? "Sales" : "Desk"; }

}  // namespace

std::string CompactMac(const std::string& mac) {
  std::string compact = mac;
  std::erase(compact, ':');
  return compact;
}

std::string RigMac(int block, int n) {
  char text[24];
  std::snprintf(text, sizeof text, "02:00:00:00:%02X:%02X", block & 0xFF, n & 0xFF);
  return text;
}

BenchRig::BenchRig(int ports) {
  RemoveStaleNamespaces("mivo-rig");
  m_bench = std::make_unique<NetworkNamespace>("mivo-rig");
  m_ok = m_bench->ok();
  for (int port = 0; port < ports && m_ok; ++port) {
    m_phoneSpaces.push_back(std::make_unique<NetworkNamespace>("mivo-rig"));
    m_ok = m_phoneSpaces.back()->ok();
    m_phones.emplace_back();
  }
  std::filesystem::create_directory(m_folder / "phones");
}

BenchRig::~BenchRig() {
  if (m_benchProcess) m_benchProcess->Stop();
  for (size_t port = 0; port < m_phones.size(); ++port) Unplug(static_cast<int>(port));
  m_phoneSpaces.clear();
  m_bench.reset();
}

void BenchRig::WriteFleet(const std::vector<std::string>& macs) {
  m_folder.Write("base.txt",
                 "Prof1_Name=Office\r\nProf1_SSID=base-net\r\nProf1_TransmitPower=20\r\n");
  std::filesystem::create_directory(m_folder / "groups");
  m_folder.Write("groups/Sales.txt", "Prof1_TransmitPower=50\r\n");
  m_folder.Write("groups/Lab.txt", "Prof1_TransmitPower=100\r\nProf2_Name=Lab\r\n");
  m_folder.Write("groups/Desk.txt", "Prof1_TransmitPower=5\r\n");
  m_folder.Write("secrets", "PhoneLockPW=1357\n[group Lab]\nPhoneLockPW=2468\n");
  ::chmod(m_folder.Path("secrets").c_str(), 0600);
  std::string inventory = "MAC,Group,Prof1_SSID,DispWelcomeMsg\r\n";
  for (size_t i = 0; i < macs.size(); ++i) {
    inventory += macs[i] + "," + Group(i) + ",net-" + std::to_string(i) + ",\"Hello, " +
                 std::to_string(i) + "\"\r\n";
  }
  m_folder.Write("inv.csv", inventory);
}

std::vector<std::string> BenchRig::ExpectedLines(const std::vector<std::string>& macs,
                                                 const std::string& mac) {
  const size_t i = static_cast<size_t>(std::find(macs.begin(), macs.end(), mac) - macs.begin());
  const char* power = i % 3 == 0 ? "100" : i % 3 == 1 ? "50" : "5";
  return {"Prof1_Name=Office", "Prof1_SSID=net-" + std::to_string(i),
          "DispWelcomeMsg=Hello, " + std::to_string(i), std::string("Prof1_TransmitPower=") + power,
          i % 3 == 0 ? "PhoneLockPW=2468" : "PhoneLockPW=1357"};
}

void BenchRig::StartBench(const std::vector<std::string>& extra) {
  std::vector<std::string> argv = {"ip", "netns", "exec", m_bench->name()};
  std::vector<std::string> options = {
      "--report", m_folder.Path("report.csv"), "--password", "tarbu", "--ports", "auto"};
  options.insert(options.end(), extra.begin(), extra.end());
  const std::vector<std::string> bench =
      BenchCommandLine(m_folder,
                       {"-u", "MIVO_PHONE_ADDRESS", "-u", "MIVO_PHONE_PORT", "-u", "MIVO_TFTP_PORT",
                        "MIVO_CLI_PAUSE_MS=100"},
                       options);
  argv.insert(argv.end(), bench.begin(), bench.end());
  m_benchProcess = std::make_unique<ChildProcess>(argv, true);
}

std::vector<SaidRow> BenchRig::Rows() {
  std::vector<SaidRow> rows;
  std::istringstream in(Err());
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with(kPrefix) || line.find(kRowEnd) == std::string::npos) continue;
    line = line.substr(sizeof kPrefix - 1);
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    SaidRow row;
    row.port = line.substr(0, colon);
    row.line = line.substr(colon + 2);
    row.mac = row.line.substr(0, row.line.find_first_of(" ", 0));
    if (row.mac.size() > 17) row.mac = row.mac.substr(0, 17);
    if (row.mac.ends_with(':')) row.mac.pop_back();
    rows.push_back(std::move(row));
  }
  return rows;
}

bool BenchRig::WaitForRows(size_t count, int limitMs) {
  return WaitUntil([&] { return Rows().size() >= count; }, limitMs);
}

bool BenchRig::Plug(int port, const RigPhone& phone) {
  Unplug(port);
  const NetworkNamespace& space = *m_phoneSpaces.at(static_cast<size_t>(port));
  const std::string usb = Interface(port);
  // The pair is made in the phone's namespace, the phone side set up and listening first,
  // then the bench's end moves over and comes up: the bench sees a whole adapter appear.
  bool done = space.Ip("link add eth0 type veth peer name " + usb) == 0 &&
              space.Ip("addr add 192.168.1.1/24 dev eth0") == 0 &&
              space.Ip("link set eth0 up") == 0;
  auto plugged = std::make_unique<PluggedPhone>();
  plugged->mac = phone.mac;
  if (done) {
    std::vector<std::string> argv = {"ip", "netns", "exec", space.name()};
    std::vector<std::string> options = {"--allow-remote", "--firmware-version", phone.firmware};
    options.insert(options.end(), phone.options.begin(), phone.options.end());
    const std::vector<std::string> phonesim =
        PhonesimCommandLine("192.168.1.1:5001", "69", phone.mac,
                            m_folder.Path("phones/" + CompactMac(phone.mac)), options);
    argv.insert(argv.end(), phonesim.begin(), phonesim.end());
    plugged->phonesim = std::make_unique<ChildProcess>(argv, true);
    done = plugged->phonesim->Started() &&
           space.Ip("link set " + usb + " alias 'Velto 5837 USB'") == 0 &&
           space.Ip("link set " + usb + " netns " + m_bench->name()) == 0 &&
           m_bench->Ip("link set " + usb + " up") == 0;
  }
  m_phones.at(static_cast<size_t>(port)) = std::move(plugged);
  return done;
}

void BenchRig::Unplug(int port) {
  std::unique_ptr<PluggedPhone>& plugged = m_phones.at(static_cast<size_t>(port));
  if (!plugged) return;
  const std::string usb = Interface(port);
  // Deleting either end deletes the pair, wherever the bench's end is now.
  m_bench->Ip("link del " + usb);
  m_phoneSpaces.at(static_cast<size_t>(port))->Ip("link del eth0");
  if (plugged->phonesim) {
    plugged->phonesim->Stop();
    m_transcripts[plugged->mac] += plugged->phonesim->ReadAll(true);
  }
  plugged.reset();
}

std::string BenchRig::State(const std::string& mac) {
  return ReadFile(m_folder / "phones" / CompactMac(mac));
}

std::string BenchRig::Transcript(const std::string& mac) {
  std::string transcript = m_transcripts[mac];
  for (const auto& plugged : m_phones) {
    if (plugged && plugged->mac == mac && plugged->phonesim) {
      transcript += plugged->phonesim->ReadAll(true);
    }
  }
  return transcript;
}

}  // namespace mivo::testsupport
