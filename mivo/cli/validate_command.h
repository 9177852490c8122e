#pragma once

#include <CLI/CLI.hpp>

#include "cli/fleet_options.h"

namespace mivo::cli {

// validate and the fleet options: every phone's file of the inventory rendered and checked.
struct ValidateOptions {
  FleetOptions fleet;
};

void SetupValidate(CLI::App& command, ValidateOptions& options);
int RunValidate(const ValidateOptions& options);

}  // namespace mivo::cli
