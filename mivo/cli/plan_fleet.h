#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "cli/fleet_options.h"

namespace mivo::cli {

class Session;
struct SafeOptions;

// The fleet form of plan: plan --inventory INV --template BASE [--group-dir DIR]
// [--secrets S] [--limit SEL] [--json]. What the next bench pass would change on each
// phone of the inventory, from the history alone: no phone is needed.
struct FleetPlanOptions {
  FleetOptions fleet;  // its secrets are those of plan's --secrets
  std::string limit;
};

// What plan's help says of its fleet form.
extern const char kFleetPlanHelp[];

// Adds --inventory, --template, --group-dir and --limit (none of them required).
void AddFleetPlanOptions(CLI::App& command, FleetPlanOptions& options);

// The fleet form when plan was given --inventory or --template: its exit status (2 when
// FILE or --out is given too, or one of --inventory and --template is missing). nullopt
// when FILE is given alone: the plan of one phone then runs. Without FILE and without the
// fleet's options, a usage error (2).
std::optional<int> RunFleetPlanIfAsked(const FleetPlanOptions& options, const SafeOptions& safe,
                                       const std::string& file, const std::string& out,
                                       Session& session);

}  // namespace mivo::cli
