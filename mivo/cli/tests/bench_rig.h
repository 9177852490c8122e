#pragma once

// A bench of several ports built in network namespaces the test makes and removes: the
// bench's namespace holds one veth end per port (usb0, usb1, ...; alias "Velto 5837 USB"),
// each other end sits in a phone namespace of its own at 192.168.1.1/24 with a phonesim
// listening there. Plugging a phone in makes its veth pair and starts its phonesim;
// unplugging deletes the pair (the bench sees its adapter go) and stops the phonesim.
// Nothing is added to the machine's own namespace; the namespaces, and whatever runs in
// them, go with the rig, also when a test fails. Needs root.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/network_namespace.h"
#include "testsupport/temp_folder.h"

namespace mivo::testsupport {

// The phone plugged into one port.
struct RigPhone {
  std::string mac;
  std::vector<std::string> options;  // phonesim's scripted behaviours
  std::string firmware = "P006.2.0";
};

// A report row as the bench said it on standard error: "mivo-cli: bench: PORT: MAC
// (GROUP): RESULT ...".
struct SaidRow {
  std::string port;
  std::string mac;
  std::string line;  // from the MAC on
};

class BenchRig {
 public:
  // `ports` ports, a folder for the bench's files and every phone's state and transcript.
  explicit BenchRig(int ports);
  ~BenchRig();
  BenchRig(const BenchRig&) = delete;
  BenchRig& operator=(const BenchRig&) = delete;

  bool ok() const { return m_ok; }
  TempFolder& folder() { return m_folder; }
  const NetworkNamespace& benchSpace() const { return *m_bench; }
  static std::string Interface(int port) { return "usb" + std::to_string(port); }

  // Writes an inventory of `macs` (group i % 3 of Lab, Sales, Desk), the base and group
  // templates and a secrets file into the folder.
  void WriteFleet(const std::vector<std::string>& macs);
  // The lines each phone of the inventory must hold after the bench provisioned it.
  static std::vector<std::string> ExpectedLines(const std::vector<std::string>& macs,
                                                const std::string& mac);

  // Starts mivo-cli bench in the bench's namespace without endpoint overrides (phone
  // 192.168.1.1, TFTP 69), with the fleet, the report report.csv, --ports auto and
  // `extra`; the keep-alive pauses shortened for phonesim.
  void StartBench(const std::vector<std::string>& extra = {});
  ChildProcess& bench() { return *m_benchProcess; }
  std::string Err() { return m_benchProcess->ReadAll(true); }
  // The rows said so far, in order.
  std::vector<SaidRow> Rows();
  // Waits until the bench said `count` rows; false when they did not come.
  bool WaitForRows(size_t count, int limitMs);

  // Plugs `phone` into `port`; false when the namespace work failed.
  bool Plug(int port, const RigPhone& phone);
  // Unplugs the port's phone (if any): the veth pair deleted, then its phonesim stopped.
  void Unplug(int port);
  bool Plugged(int port) const { return m_phones.at(static_cast<size_t>(port)) != nullptr; }

  // A phone's state file (its settings as phonesim keeps them) and its transcripts (the -v
  // logs of every time it was plugged in).
  std::string State(const std::string& mac);
  std::string Transcript(const std::string& mac);

 private:
  struct PluggedPhone {
    std::string mac;
    std::unique_ptr<ChildProcess> phonesim;
  };

  TempFolder m_folder;
  std::unique_ptr<NetworkNamespace> m_bench;
  std::vector<std::unique_ptr<NetworkNamespace>> m_phoneSpaces;
  std::vector<std::unique_ptr<PluggedPhone>> m_phones;
  std::map<std::string, std::string> m_transcripts;
  std::unique_ptr<ChildProcess> m_benchProcess;
  bool m_ok = false;
};

// The file name a MAC's state and transcript are kept under: its 12 hex digits.
std::string CompactMac(const std::string& mac);
// "02:00:00:00:AA:NN" for phone n.
std::string RigMac(int block, int n);

}  // namespace mivo::testsupport
