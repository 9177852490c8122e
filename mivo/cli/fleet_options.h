#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fleet/fleet_render.h"
#include "fleet/inventory.h"

namespace mivo::cli {

// What render, validate, plan (its fleet form) and bench share: a fleet of phones from one
// inventory (a spreadsheet's CSV) and templates.

// How the inventory and templates make each phone's file, at the end of each command's help.
extern const char kInventoryHelp[];

struct FleetOptions {
  std::string inventory;
  std::string base;
  std::string groupDir;
  std::string secrets;
};

// Adds --inventory, --template and --group-dir (the first two required unless
// `required` is false); with `secrets`, --secrets too. A command that has an --inventory
// option already keeps it, and `options.inventory` gets its value as well.
void AddFleetOptions(CLI::App& command, FleetOptions& options, bool secrets, bool required = true);

// The inventory, templates and secrets, read and checked.
struct Fleet {
  fleet::Inventory inventory;
  std::optional<fleet::FleetSecrets> secrets;
  fleet::FleetTemplates templates;
};

// Each error on its own line of standard error.
void PrintErrors(const std::vector<std::string>& errors);

// Reads the fleet; kExitOk, kExitFile (a file cannot be read, or the inventory holds
// security settings and others than its owner may read or write it) or kExitBadLines
// (the inventory or the secrets are refused) after the messages on standard error. With
// `onlyMac`, the inventory's errors count only where they concern that phone
// (InventoryRead::ErrorsConcern): only those are printed, and a note says how many
// other errors there are.
int ReadFleet(const FleetOptions& options, Fleet& fleet, const std::string* onlyMac = nullptr);

// Every row rendered and checked, the secrets' sections matched; the errors on standard
// error. With `notes`, validate's notes follow them.
int ValidateAll(const Fleet& fleet, bool notes = false);

}  // namespace mivo::cli
