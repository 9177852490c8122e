// valmor-tap: the driver core carrying the kernel's TCP/IP through a TAP
// interface, over the simulated device whose far end is a second TAP
// interface, the phone's side.

#include <signal.h>
#include <time.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/kernel.h"
#include "sim/sim_device.h"
#include "tap/phone_side.h"
#include "tap/stats.h"
#include "tap/tap_binding.h"
#include "tap/tun_device.h"

namespace {

using namespace valmor;

// The process exit codes: 0 for success, including --help and --version; 1 for a setup failure
// returned through Fail; 2 for a malformed option or a parse error.
constexpr int kExitOk = 0;
constexpr int kExitSetup = 1;
constexpr int kExitUsage = 2;

// dbg_level -1 means no DbgLevel, so no trace sink is installed. An empty phone_ifname means
// IFNAME-phone, and an empty phone_netns means the current namespace.
struct Options {
  std::string ifname = "vlt0";
  std::string driver_desc = "Velto 5837 USB Ethernet Adapter";
  std::string network_address;
  int dbg_level = -1;
  std::string phone_ifname;
  std::string phone_netns;
  std::string phone_mac = "02:00:00:00:58:37";
  uint32_t fail_bulk_in = 0;
  uint32_t fail_bulk_out = 0;
  uint32_t stall_after = 0;
  bool stats = false;
  bool verbose = false;
};

// Hex digits, optionally split by ':' or '-', into bytes; false when malformed.
bool ParseHex(const std::string& text, std::vector<uint8_t>* bytes) {
  // Separators may appear anywhere: "0a-1B" and "0a1B" both give {0x0a, 0x1b}. `*bytes` is cleared
  // only after every digit has been checked, so a false result leaves it untouched. Each pair is
  // valid hex, so stoul cannot throw here.
  std::string digits;
  for (char c : text) {
    if (c == ':' || c == '-') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits += c;
  }
  if (digits.empty() || digits.size() % 2 != 0) return false;
  bytes->clear();
  for (size_t i = 0; i < digits.size(); i += 2) {
    bytes->push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return true;
}

// Prints the reason and returns kExitSetup, so callers can `return Fail(...)`.
int Fail(const std::string& what) {
  std::cerr << "valmor-tap: " << what << '\n';
  return kExitSetup;
}

// Reads from the instance running on the same --ifname, through the socket its StatsServer listens
// on.
int ShowStats(const Options& options) {
  std::string report;
  std::string error;
  if (!tap::QueryStats(tap::StatsSocketPath(options.ifname), &report, &error)) return Fail(error);
  std::cout << report << std::flush;
  return kExitOk;
}

int Run(const Options& options) {
  std::vector<uint8_t> phone_mac;
  // Exactly six bytes are needed, because the span passed to SetMacAddress below has a fixed size
  // of 6.
  if (!ParseHex(options.phone_mac, &phone_mac) || phone_mac.size() != 6) {
    std::cerr << "valmor-tap: --phone-mac wants six bytes in hex, e.g. 02:00:00:00:58:37\n";
    return kExitUsage;
  }
  tap::TapConfig config;
  // Each char is copied into one UTF-16 unit.
  config.driver_desc.assign(options.driver_desc.begin(), options.driver_desc.end());
  if (!options.network_address.empty()) {
    std::vector<uint8_t> address;
    if (!ParseHex(options.network_address, &address)) {
      std::cerr << "valmor-tap: --network-address wants hex digits, e.g. 020000005801\n";
      return kExitUsage;
    }
    config.network_address = address;  // the driver takes exactly 6 bytes, else ignores it
  }
  // DbgLevel is passed to the driver only when it was given, and the stderr trace sink is
  // installed only in that case.
  if (options.dbg_level >= 0) {
    config.dbg_level = static_cast<uint32_t>(options.dbg_level);
    host::SetTraceSink(
        [](std::string_view line) { std::fwrite(line.data(), 1, line.size(), stderr); });
  }

  // SIGINT and SIGTERM are taken by the main thread alone, below.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // This must run before any thread is created. Threads inherit the mask, so every later thread
  // keeps these signals blocked and they stay pending for sigtimedwait.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::string error;
  auto host_tap = tap::TunDevice::Create(options.ifname, "", &error);
  if (!host_tap) return Fail(error);
  const std::string phone_ifname =
      options.phone_ifname.empty() ? options.ifname + "-phone" : options.phone_ifname;
  auto phone_tap = tap::TunDevice::Create(phone_ifname, options.phone_netns, &error);
  if (!phone_tap) return Fail(error);
  // Only the phone's side is configured here. The host interface gets its address, alias, MTU and
  // up state from the driver in binding.Start.
  if (!phone_tap->SetMacAddress(std::span<const uint8_t, 6>(phone_mac.data(), 6)) ||
      !phone_tap->SetCarrier(true) || !phone_tap->SetUp()) {
    return Fail("cannot set up the phone's interface " + phone_ifname);
  }

  sim::SimDevice device;
  device.config().mac = {0x02, 0x00, 0x00, 0x00, 0x58, 0x01};
  device.SetRecordBulkOut(false);
  device.SetInlineBulkOutCompletion(true);
  device.SetFaults(
      sim::BulkFaults{options.fail_bulk_in, options.fail_bulk_out, options.stall_after});
  // PhoneSide registers itself as the device's far end when it is constructed. The driver is
  // loaded first, then the phone reader starts, then forwarding, so frames reach the driver only
  // once it is initialized.
  tap::PhoneSide phone(*phone_tap, device);
  tap::TapBinding binding(*host_tap, device, config);
  error = binding.Start();
  // A failed Start has already halted the driver, so returning here leaves nothing running.
  if (!error.empty()) return Fail(error);
  phone.Start();
  binding.StartForwarding();

  // Captures binding and device by reference. It runs on the stats server's thread, and once more
  // below after the wait loop.
  const auto report = [&] { return tap::FormatStats(binding.Stats(), device.Counters()); };
  tap::StatsServer stats;
  error = stats.Start(tap::StatsSocketPath(options.ifname), report);
  // A stats socket failure is reported but not fatal.
  if (!error.empty()) std::cerr << "valmor-tap: no --stats: " << error << '\n';
  std::cout << options.ifname << " ready" << std::endl;

  for (;;) {
    const timespec second{1, 0};
    // Waits at most one second. On a timeout the result is -1, which loops again, so -v prints one
    // line about every second.
    const int signal = sigtimedwait(&signals, nullptr, &second);
    if (signal == SIGINT || signal == SIGTERM) break;
    if (options.verbose) {
      std::cerr << "valmor-tap: " << tap::FormatStatsLine(binding.Stats(), device.Counters())
                << std::endl;
    }
  }
  // The counters as they stood before the halt unloads the driver.
  if (options.verbose) std::cerr << report();
  // The stats server stops first, so no report can query the driver while it halts. The phone
  // reader stops last, after the driver no longer sends to the device.
  stats.Stop();
  binding.Stop();  // halts the driver: no packet left with it, its threads joined
  phone.Stop();
  if (options.verbose) std::cerr << "valmor-tap: halted\n";
  return kExitOk;  // the interfaces go with their descriptors
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app{
      "Runs the valmor driver core over a simulated device, with the kernel's TCP/IP on TAP "
      "interface IFNAME and the device's far end (the phone's side) on a second TAP interface.",
      "valmor-tap"};
  app.add_option("--ifname", options.ifname, "The adapter's TAP interface")->capture_default_str();
  app.add_option("--driver-desc", options.driver_desc,
                 "The \"DriverDesc\" value; becomes the interface alias")
      ->capture_default_str();
  app.add_option("--network-address", options.network_address,
                 "The network address override (12 hex digits)");
  app.add_option("--dbg-level", options.dbg_level, "Debug mask (\"DbgLevel\"); traces to stderr");
  app.add_option("--phone-ifname", options.phone_ifname,
                 "The phone's TAP interface (default IFNAME-phone)");
  app.add_option("--phone-netns", options.phone_netns,
                 "Network namespace for the phone's interface (from ip netns add)");
  app.add_option("--phone-mac", options.phone_mac, "MAC address of the phone's interface")
      ->capture_default_str();
  app.add_option("--fail-bulk-in", options.fail_bulk_in, "Fail every Nth bulk-in transfer");
  app.add_option("--fail-bulk-out", options.fail_bulk_out, "Fail every Nth bulk-out transfer");
  app.add_option("--stall-after", options.stall_after,
                 "Stall both bulk endpoints after N bulk transfers, until a device reset");
  app.add_flag("--stats", options.stats,
               "Print the statistics of the valmor-tap running on IFNAME and exit");
  app.add_flag("-v,--verbose", options.verbose, "A statistics line per second on stderr");
  app.set_version_flag("--version", "valmor-tap " VELTO_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  }
  // --stats only queries a running instance; it never starts one.
  return options.stats ? ShowStats(options) : Run(options);
}
