#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cli/batch_options.h"
#include "cli/bench_status.h"
#include "cli/fleet_options.h"

namespace mivo::cli {

class Session;

// bench and the fleet and batch options: the phones of an inventory provisioned at a
// bench, on one link one after another, or on several ports at once.
struct BenchOptions {
  FleetOptions fleet;
  WrittenBatchOptions batch;
  std::string report;
  std::string firmware;
  std::string firmwareVersion;
  int maxPhones = 0;
  bool force = false;
  bool recheck = false;            // accepted; comparing every phone is what the bench does
  std::string limit;               // --limit SEL
  std::vector<std::string> ports;  // --port LABEL=IFNAME
  std::string portsMode;           // --ports auto
  std::string benchLabel;          // --bench-label
  BenchWatchOptions watch;
};

void SetupBench(CLI::App& command, BenchOptions& options);
int RunBench(const BenchOptions& options, Session& session);

}  // namespace mivo::cli
