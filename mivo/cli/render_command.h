#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "cli/fleet_options.h"

namespace mivo::cli {

// render MAC and the fleet options [-o FILE] [--explain]: the file the phone MAC gets from
// the inventory, or where each of its lines comes from.
struct RenderOptions {
  FleetOptions fleet;
  std::string mac;
  std::string output;
  bool explain = false;
};

void SetupRender(CLI::App& command, RenderOptions& options);
int RunRender(const RenderOptions& options);

}  // namespace mivo::cli
