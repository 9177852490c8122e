/*
 * Sets up and runs the export command. RunExport first loads FILE, the --secrets and the inventory
 * option into a Target. It then obtains the history store and passes target, store and an Export
 * request to RunGuarded, which carries out the guarded export and returns the status. The history
 * is required unless --without-history is given. kSafeCommandStatuses is appended to the
 * description, so the help ends with the statuses shared by the guarded commands.
 */
#include "cli/export_command.h"

#include <iostream>

#include "cli/exit_codes.h"
#include "cli/session.h"

namespace mivo::cli {

void SetupExport(CLI::App& command, ExportOptions& options) {
  command.description(
      std::string("Log in and export FILE to the phone the safe way: FILE is checked as check "
                  "does (bad lines printed, nothing sent); the phone's settings are imported "
                  "and compared with what the export sends (shown on standard error); nothing "
                  "to change ends with \"0 changes\" and nothing sent; security settings "
                  "(network profiles' and the phone lock password) that FILE and --secrets do "
                  "not give but the export would change to the defaults are refused (status "
                  "12); the phone's settings are kept as a backup revision in "
                  "the history; FILE is exported as the Export button does (its security "
                  "settings appended, the settings the phone rejects printed on standard output "
                  "with their count on standard error); the phone's settings are imported again "
                  "and every value sent compared (differences on standard output, status 10).") +
      kSafeCommandStatuses);
  command.add_option("FILE", options.file, "Configuration file to export")->required();
  command.add_flag("--without-history", options.safe.withoutHistory,
                   "Export also when the history database cannot be used (no backup "
                   "revision, no audit row; a warning says so)");
  AddSafeOptions(command, options.safe, true);
}

// The Target is loaded first, so a bad FILE or secrets input fails with its status before the
// history is opened.
int RunExport(const ExportOptions& options, Session& session) {
  Target target;
  if (const int status =
          LoadTarget(options.file, options.safe.secrets, options.safe.inventory, target);
      status != kExitOk) {
    return status;
  }
  // Without the history there is no backup: the export goes on only when told to.
  history::HistoryStore* store = nullptr;
  // With --without-history, HistoryOrWarn's result is passed on even when null, and the export
  // then runs with no store.
  if (options.safe.withoutHistory) {
    store = session.HistoryOrWarn();
  } else if (store = session.History(); store == nullptr) {
    std::cerr << "mivo-cli: nothing sent: without the history there is no backup of the "
                 "phone's settings; give --without-history to export anyway\n";
    return kExitHistory;
  }
  return RunGuarded(session, options.safe,
                    operations::GuardedExportRequest::Export(target.given, options.safe.consent()),
                    target, store, {"export", options.file, false});
}

}  // namespace mivo::cli
