/*
 * Implements render, which builds one phone's configuration file from the inventory, the templates
 * and the secrets without contacting any phone. RunRender normalises the MAC and reads the fleet
 * restricted to that phone's row. It then renders the file and either prints it (or, with
 * --explain, where each line comes from) or writes it to -o. Unmatched secrets sections and
 * rendering errors are gathered into one list, and any entry in it stops the output with
 * kExitBadLines.
 */
#include "cli/render_command.h"

#include <iostream>

#include "changes/security_sources.h"
#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "fleet/fleet_explain.h"
#include "settings/file_replace.h"
#include "text/terminal.h"

namespace mivo::cli {

void SetupRender(CLI::App& command, RenderOptions& options) {
  command.description(
      std::string("Print the configuration file the phone MAC gets from the inventory, as a "
                  "bench would export it (with --secrets, its secrets included); nothing is "
                  "sent. --explain prints instead each line with where it comes from (BASE:LINE, "
                  "DIR/GROUP.txt:LINE, INV:ROW column NAME, SECRETS:LINE [group NAME]), security "
                  "settings by name only, then each line a higher layer replaced. Only the "
                  "phone's own row counts: errors in other rows are counted, not printed. A file "
                  "written with -o that holds security settings gets mode 0600.") +
      kInventoryHelp +
      " Exit status: 0 done, 1 the phone's row, its file, the inventory's header or the "
      "secrets have errors (printed; a secrets section that matches no phone included), 2 "
      "bad option or MAC not in the inventory, 3 a file cannot be read or written (a "
      "secrets file, or an inventory holding security settings, that others may read "
      "included).");
  AddFleetOptions(command, options.fleet, true);
  command.add_option("MAC", options.mac, "The phone's MAC address")->required();
  command.add_option("-o,--output", options.output, "Write to FILE instead of standard output")
      ->type_name("FILE");
  command.add_flag("--explain", options.explain,
                   "Print where each line comes from and what it replaced, instead of the file");
}

int RunRender(const RenderOptions& options) {
  const std::string mac = MacArgument(options.mac);
  // MacArgument gives an empty string for a MAC it does not take, and this ends the command with
  // kExitUsage.
  if (mac.empty()) return kExitUsage;
  Fleet fleet;
  // Only the phone's own row counts; a MAC given twice has no one file.
  if (const int status = ReadFleet(options.fleet, fleet, &mac); status != kExitOk) return status;
  // Find gives null when the MAC has no row; as the help says, that is a bad option (kExitUsage),
  // not a file error.
  const fleet::InventoryRow* row = fleet.inventory.Find(mac);
  if (row == nullptr) {
    std::cerr << "mivo-cli: " << mac << ": not in "
              << text::EscapeForTerminal(options.fleet.inventory) << '\n';
    return kExitUsage;
  }
  std::vector<std::string> errors;
  // Unmatched secrets sections come first in the list, then the rendering errors, and all are
  // printed together before the status is chosen.
  if (fleet.secrets) errors = fleet.secrets->Unmatched(fleet.inventory);
  const fleet::RenderedPhone rendered = fleet::RenderPhone(fleet.inventory, *row, fleet.templates);
  errors.insert(errors.end(), rendered.errors.begin(), rendered.errors.end());
  PrintErrors(errors);
  if (!errors.empty()) return kExitBadLines;
  const std::string out = options.explain ? fleet::ExplainPhone(rendered) : rendered.text;
  if (options.output.empty()) return PrintData(out);
  // A file that holds secrets is for its owner only, also where an earlier file stood.
  FileReplacement::Options mode;
  // The mode is judged from the rendered file rather than from `out`, so an --explain listing for
  // a phone with security settings is also written with mode 0600.
  if (!changes::SecurityNamesIn(rendered.text).empty()) mode.mode = 0600;
  FileReplacement file(options.output, mode);
  // The output is only in place once the replacement has opened and committed. Either failure ends
  // with kExitFile.
  if (!file.IsOpen() || !file.Commit(out)) {
    std::cerr << "mivo-cli: cannot write " << text::EscapeForTerminal(options.output) << '\n';
    return kExitFile;
  }
  return kExitOk;
}

}  // namespace mivo::cli
