#include "cli/render_command.h"

#include <iostream>

#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "settings/file_replace.h"
#include "text/terminal.h"

namespace mivo::cli {

void SetupRender(CLI::App& command, RenderOptions& options) {
  command.description(
      std::string("Print the configuration file the phone MAC gets from the inventory, as a "
                  "bench would export it; nothing is sent.") +
      kInventoryHelp +
      " Exit status: 0 done, 1 the inventory or the phone's file has errors (printed), 2 bad "
      "option or MAC not in the inventory, 3 a file cannot be read or written.");
  AddFleetOptions(command, options.fleet, false);
  command.add_option("MAC", options.mac, "The phone's MAC address")->required();
  command.add_option("-o,--output", options.output, "Write to FILE instead of standard output")
      ->type_name("FILE");
}

int RunRender(const RenderOptions& options) {
  const std::string mac = MacArgument(options.mac);
  if (mac.empty()) return kExitUsage;
  Fleet fleet;
  // An inventory with errors renders no phone: a MAC given twice has no one file.
  if (const int status = ReadFleet(options.fleet, fleet); status != kExitOk) return status;
  const fleet::InventoryRow* row = fleet.inventory.Find(mac);
  if (row == nullptr) {
    std::cerr << "mivo-cli: " << mac << ": not in "
              << text::EscapeForTerminal(options.fleet.inventory) << '\n';
    return kExitUsage;
  }
  const fleet::RenderedPhone rendered = fleet::RenderPhone(fleet.inventory, *row, fleet.templates);
  PrintErrors(rendered.errors);
  if (!rendered.errors.empty()) return kExitBadLines;
  if (options.output.empty()) return PrintData(rendered.text);
  if (!ReplaceFileContents(options.output, rendered.text)) {
    std::cerr << "mivo-cli: cannot write " << text::EscapeForTerminal(options.output) << '\n';
    return kExitFile;
  }
  return kExitOk;
}

}  // namespace mivo::cli
