/*
 * Sets up the validate subcommand's help text and fleet options, then runs it: the fleet is read,
 * every phone's file is rendered and checked, and a one-line summary goes to standard error only
 * when nothing failed.
 */
#include "cli/validate_command.h"

#include <iostream>

#include "cli/exit_codes.h"
#include "text/terminal.h"

namespace mivo::cli {

void SetupValidate(CLI::App& command, ValidateOptions& options) {
  command.description(
      std::string("Render and check the file of every phone of the inventory as the export "
                  "check checks a file: every problem is printed on standard error as "
                  "INV:ROW: column NAME: TEXT (or FILE:LINE: TEXT for a template line); "
                  "duplicate MAC addresses and unknown columns are refused. The files a "
                  "phone's settings name are checked as an export checks them (the ring tone "
                  "in its ring list and on disk, the firmware image), and the RingList and "
                  "PhoneBook files must exist. Every section of --secrets must match a phone "
                  "(groups ignoring case) and name a setting at most once. A note (no error) "
                  "names each line of a group template that every phone of the group "
                  "replaces, since a change of it reaches no phone. Nothing is sent.") +
      kInventoryHelp +
      " Exit status: 0 every phone's file is good, 1 problems found, 2 bad option, 3 a "
      "file cannot be read (a secrets file others may read included).");
  AddFleetOptions(command, options.fleet, true);
}

int RunValidate(const ValidateOptions& options) {
  Fleet fleet;
  const int status = ReadFleet(options.fleet, fleet);
  // A file that cannot be read ends the run at once; any other non-zero reading status is kept,
  // and the rendering check still runs.
  if (status == kExitFile) return status;
  const int rendered = ValidateAll(fleet, true);
  // A reading status other than kExitOk wins over the rendering result: a reading status of 1 with
  // rendered 0 gives 1, and a reading status of 0 with rendered 1 gives 1.
  const int total = status != kExitOk ? status : rendered;
  if (total == kExitOk) {
    std::cerr << "mivo-cli: " << text::EscapeForTerminal(options.fleet.inventory) << ": "
              << fleet.inventory.rows.size() << " phones, every file good\n";
  }
  return total;
}

}  // namespace mivo::cli
