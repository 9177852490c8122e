#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "cli/batch_options.h"
#include "cli/bench_status.h"
#include "cli/fleet_options.h"

namespace mivo::cli {

class Session;

// bench and the fleet and batch options: phones provisioned one after another at the link
// address, each from its row of the inventory.
struct BenchOptions {
  FleetOptions fleet;
  WrittenBatchOptions batch;
  std::string report;
  std::string firmware;
  std::string firmwareVersion;
  int maxPhones = 0;
  bool force = false;
  BenchWatchOptions watch;
};

void SetupBench(CLI::App& command, BenchOptions& options);
int RunBench(const BenchOptions& options, Session& session);

}  // namespace mivo::cli
