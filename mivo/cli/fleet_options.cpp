#include "cli/fleet_options.h"

#include <iostream>

#include "cli/exit_codes.h"
#include "cli/secrets_file.h"
#include "text/terminal.h"

namespace mivo::cli {

const char kInventoryHelp[] =
    " The inventory is CSV as spreadsheets write it (UTF-8, else Windows-1252; cells "
    "separated by commas, or by semicolons when the header row uses them; at most 1 MiB): a "
    "header row naming the columns MAC, Group, PhoneBook, RingList and settings of the "
    "configuration file (Prof1_SSID, PhoneLockPW, ...); one row per phone. Each phone's file "
    "is BASE, then the lines of DIR/GROUP.txt for its Group, then its non-empty cells "
    "(PhoneBook: a phone book CSV file whose entries replace the phone book; RingList: the "
    "ring list file), then the lines of --secrets for every phone, its group ([group NAME]) "
    "and its MAC ([MAC]).";

void AddFleetOptions(CLI::App& command, FleetOptions& options, bool secrets) {
  command.add_option("--inventory", options.inventory, "The inventory (CSV)")
      ->required()
      ->type_name("INV");
  command.add_option("--template", options.base, "The base template (a configuration file)")
      ->required()
      ->type_name("BASE");
  command
      .add_option("--group-dir", options.groupDir,
                  "Folder of the group templates, DIR/GROUP.txt (the lines a group changes)")
      ->type_name("DIR");
  if (secrets) {
    command
        .add_option("--secrets", options.secrets,
                    "Security settings for every phone, [group NAME] or [MAC]: a file nobody "
                    "but its owner may read or write (mode 0600)")
        ->type_name("FILE");
  }
}

void PrintErrors(const std::vector<std::string>& errors) {
  for (const std::string& error : errors) std::cerr << text::EscapeForTerminal(error) << '\n';
}

int ReadFleet(const FleetOptions& options, Fleet& fleet) {
  const fleet::FileSource files = fleet::DiskFiles();
  const std::optional<std::string> inventory = files(options.inventory);
  const std::optional<std::string> base = files(options.base);
  if (!inventory || !base) {
    std::cerr << "mivo-cli: "
              << text::EscapeForTerminal(!inventory ? options.inventory : options.base)
              << ": cannot be read\n";
    return kExitFile;
  }
  fleet::InventoryRead read = fleet::ReadInventory(*inventory, options.inventory);
  PrintErrors(read.errors);
  if (!options.secrets.empty()) {
    const std::optional<std::string> text = ReadOwnerOnlyFile(options.secrets);
    if (!text) return kExitFile;
    std::string error;
    fleet.secrets = fleet::FleetSecrets::Parse(*text, options.secrets, error);
    if (!fleet.secrets) {
      std::cerr << text::EscapeForTerminal(error) << '\n';
      return kExitBadLines;
    }
  }
  fleet.inventory = std::move(read.inventory);
  fleet.templates.basePath = options.base;
  fleet.templates.baseText = *base;
  fleet.templates.groupDir = options.groupDir;
  fleet.templates.secrets = fleet.secrets ? &*fleet.secrets : nullptr;
  return read.errors.empty() ? kExitOk : kExitBadLines;
}

int ValidateAll(const Fleet& fleet) {
  const std::vector<std::string> errors = fleet::ValidateFleet(fleet.inventory, fleet.templates);
  PrintErrors(errors);
  return errors.empty() ? kExitOk : kExitBadLines;
}

}  // namespace mivo::cli
