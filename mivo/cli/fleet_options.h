#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fleet/fleet_render.h"
#include "fleet/inventory.h"

namespace mivo::cli {

// What render, validate and bench share: a fleet of phones from one inventory (a
// spreadsheet's CSV) and templates.

// How the inventory and templates make each phone's file, at the end of each command's help.
extern const char kInventoryHelp[];

struct FleetOptions {
  std::string inventory;
  std::string base;
  std::string groupDir;
  std::string secrets;
};

// Adds --inventory, --template and --group-dir; with `secrets`, --secrets too.
void AddFleetOptions(CLI::App& command, FleetOptions& options, bool secrets);

// The inventory, templates and secrets, read and checked.
struct Fleet {
  fleet::Inventory inventory;
  std::optional<fleet::FleetSecrets> secrets;
  fleet::FleetTemplates templates;
};

// Each error on its own line of standard error.
void PrintErrors(const std::vector<std::string>& errors);

// Reads the fleet; kExitOk, kExitFile (a file cannot be read) or kExitBadLines (the
// inventory or the secrets are refused) after the messages on standard error.
int ReadFleet(const FleetOptions& options, Fleet& fleet);

// Every row rendered and checked; the errors on standard error.
int ValidateAll(const Fleet& fleet);

}  // namespace mivo::cli
