#pragma once

// The adapter's statistics as text, and the socket through which a running
// valmor-tap answers `valmor-tap --stats`.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "sim/sim_device.h"
#include "tap/tap_binding.h"

namespace valmor::tap {

// One "name value" line per counter: the driver's statistics OIDs and state,
// then the simulated device's bulk counters (framing edges, faults, resets).
std::string FormatStats(const AdapterStats& adapter, const sim::BulkCounters& device);
// The same in one line, for the once-a-second log of -v.
std::string FormatStatsLine(const AdapterStats& adapter, const sim::BulkCounters& device);

// Where the valmor-tap of interface `ifname` answers: /run/valmor-tap/IFNAME.sock.
std::string StatsSocketPath(const std::string& ifname);

// Answers every connection on a Unix stream socket with `report()` and closes
// it. Runs its own thread; the socket file is removed by Stop.
class StatsServer {
 public:
  ~StatsServer();
  // Returns an empty string, or what failed.
  std::string Start(const std::string& path, std::function<std::string()> report);
  void Stop();

 private:
  void Serve();

  std::string m_path;
  std::function<std::string()> m_report;
  int m_listen = -1;
  int m_wake = -1;
  std::thread m_thread;
};

// Reads the report of the server at `path`. Returns false with `*error` set
// when nothing answers there.
bool QueryStats(const std::string& path, std::string* report, std::string* error);

}  // namespace valmor::tap
