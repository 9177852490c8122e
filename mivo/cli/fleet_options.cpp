/*
 * Holds the fleet options and reading shared by render, validate, plan and bench. AddFleetOptions
 * binds option values into a FleetOptions and reuses an --inventory option the command already
 * has. ReadFleet turns those paths into a Fleet and refuses an inventory that has security columns
 * but can be read by others than its owner. ValidateAll renders and checks every row of a read
 * Fleet. Messages go to standard error, escaped for the terminal, and each step returns an exit
 * status for the command to finish with.
 */
#include "cli/fleet_options.h"

#include <iostream>

#include "cli/exit_codes.h"
#include "cli/secrets_file.h"
#include "text/terminal.h"

namespace mivo::cli {

// Starts with a space so that it joins the help sentence it is appended to.
const char kInventoryHelp[] =
    " The inventory is CSV as spreadsheets write it (UTF-8, else Windows-1252; cells "
    "separated by commas, or by semicolons when the header row uses them; at most 1 MiB): a "
    "header row naming the columns MAC, Group, PhoneBook, RingList and settings of the "
    "configuration file (Prof1_SSID, PhoneLockPW, ...); one row per phone. Each phone's file "
    "is BASE, then the lines of DIR/GROUP.txt for its Group, then its non-empty cells "
    "(PhoneBook: a phone book CSV file whose entries replace the phone book; RingList: the "
    "ring list file), then the lines of --secrets for every phone, its group ([group NAME], "
    "ignoring case) and its MAC ([MAC]); a section that matches no phone, a section given "
    "twice and a setting set twice in one section are errors. An inventory whose cells hold "
    "security settings must be mode 0600, as the secrets file.";

void AddFleetOptions(CLI::App& command, FleetOptions& options, bool secrets, bool required) {
  if (CLI::Option* shared = command.get_option_no_throw("--inventory")) {
    // The command's other options take an inventory already (the safe changes, for the
    // groups of their secrets): one option, whose value the fleet's options see too.
    shared->each([&options](const std::string& path) { options.inventory = path; });
    // With `required` false, the shared option keeps whatever requiredness it already had, unlike
    // the new option below, which is set to exactly `required`.
    if (required) shared->required();
  } else {
    command.add_option("--inventory", options.inventory, "The inventory (CSV)")
        ->required(required)
        ->type_name("INV");
  }
  command.add_option("--template", options.base, "The base template (a configuration file)")
      ->required(required)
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

int ReadFleet(const FleetOptions& options, Fleet& fleet, const std::string* onlyMac) {
  // Read with at most kMaxInventorySize bytes; when set, notOwnerOnly is the text that is printed
  // in the refusal below, naming how others can reach the file.
  const std::optional<OwnedText> inventory =
      ReadFileWithOwner(options.inventory, fleet::kMaxInventorySize);
  const std::optional<std::string> base = fleet::DiskFiles()(options.base);
  if (!inventory || !base) {
    std::cerr << "mivo-cli: "
              << text::EscapeForTerminal(!inventory ? options.inventory : options.base)
              << ": cannot be read\n";
    return kExitFile;
  }
  fleet::InventoryRead read = fleet::ReadInventory(inventory->text, options.inventory);
  if (!read.inventory.securityColumns.empty() && inventory->notOwnerOnly) {
    // Values of the security list in cells are secrets as those of the secrets file are.
    std::string columns;
    for (const std::string& column : read.inventory.securityColumns) {
      // Joins the column names with commas: A and then B give "A, B".
      columns += (columns.empty() ? "" : ", ") + column;
    }
    std::cerr << "mivo-cli: inventory " << text::EscapeForTerminal(options.inventory)
              << ": it holds security settings (" << columns << ") and " << *inventory->notOwnerOnly
              << ", or move them to the secrets file\n";
    return kExitFile;
  }
  bool refused = !read.errors.empty();
  // Without onlyMac, every inventory error is printed and counts. With it, errors that concern
  // that phone are all printed and count, while errors only in other rows are summarised by their
  // number and do not refuse the read, so one phone can be handled from an inventory whose other
  // rows are broken.
  if (onlyMac == nullptr) {
    PrintErrors(read.errors);
  } else if (read.ErrorsConcern(*onlyMac)) {
    PrintErrors(read.errors);
  } else if (!read.errors.empty()) {
    std::cerr << "mivo-cli: " << text::EscapeForTerminal(options.inventory) << ": "
              << read.errors.size()
              << (read.errors.size() == 1 ? " error in another row" : " errors in other rows")
              << " (validate lists them)\n";
    refused = false;
  }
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
  // Secrets errors have already returned; here only the inventory's counted errors decide between
  // kExitBadLines and kExitOk.
  return refused ? kExitBadLines : kExitOk;
}

int ValidateAll(const Fleet& fleet, bool notes) {
  const fleet::FleetCheck check = fleet::ValidateFleet(fleet.inventory, fleet.templates);
  PrintErrors(check.errors);
  // Notes never change the status, which depends on the errors alone.
  if (notes) PrintErrors(check.notes);
  return check.errors.empty() ? kExitOk : kExitBadLines;
}

}  // namespace mivo::cli
