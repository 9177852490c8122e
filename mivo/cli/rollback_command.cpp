/*
 * Implements rollback, which brings one phone back to a revision kept in the history through the
 * guarded export used by the safe commands. RunRollback looks the revision up in the store and
 * writes its settings text to a file in a temporary folder. It then loads that file as the export
 * target with the given secrets and inventory. Finally it runs a Rollback request that carries the
 * MAC the phone must have, the revision's security record and the user's consent. The store is
 * required, because the revision comes from it.
 */
#include "cli/rollback_command.h"

#include <iostream>
#include <optional>

#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/session.h"
#include "settings/file_replace.h"
#include "text/terminal.h"

namespace mivo::cli {

void SetupRollback(CLI::App& command, RollbackOptions& options) {
  command.description(
      std::string("Bring the phone MAC back to revision N of the history: a guarded export of "
                  "that revision (plan, backup, export, read-back). The history keeps security "
                  "settings only as digests: a value that is the default or what the phone "
                  "holds now is sent again; any other must come from --secrets, else the "
                  "rollback is refused (status 12) unless --allow-open-security, as it is when "
                  "a value it brings back lowers security (a revision from before a profile "
                  "was secured or the phone locked). Refused (status 11) when the phone "
                  "connected is another one.") +
      kSafeCommandStatuses);
  command.add_option("MAC", options.mac, "The phone's MAC address")->required();
  command.add_option("--to", options.to, "The revision to bring back")
      ->required()
      ->check(CLI::PositiveNumber)
      ->type_name("N");
  AddSafeOptions(command, options.safe, true);
}

int RunRollback(const RollbackOptions& options, Session& session) {
  const std::string mac = MacArgument(options.mac);
  if (mac.empty()) return kExitUsage;
  history::HistoryStore* store = session.History();
  if (store == nullptr) return kExitHistory;
  // A store failure and a missing revision are kept apart: the first goes through StoreFailure,
  // the second is reported as kExitFile naming the store's location.
  const history::Result<std::optional<history::Revision>> found =
      store->FindRevision(mac, options.to);
  if (!found) return StoreFailure(found.error());
  if (!*found) {
    std::cerr << "mivo-cli: " << mac << "@" << options.to << ": no such revision in "
              << text::EscapeForTerminal(store->Location()) << '\n';
    return kExitFile;
  }
  const history::Revision& revision = **found;
  // The export reads the revision from a file, as it reads any document.
  const TemporaryFolder folder("mivo-rollback");
  // The file name is the MAC without its colons, a dash, the revision number and .txt; for
  // example, revision 3 gives a name ending in -3.txt.
  std::string compact = mac;
  std::erase(compact, ':');
  const std::string file =
      folder.path() + "/" + compact + "-" + std::to_string(options.to) + ".txt";
  // An empty folder path means the temporary folder could not be made. That and a failed write
  // both end with kExitFile before the phone is reached.
  if (folder.path().empty() || !ReplaceFileContents(file, revision.settingsText)) {
    std::cerr << "mivo-cli: cannot write the revision to a temporary file\n";
    return kExitFile;
  }
  // `folder` lives until the function returns, so the revision's file stays in place through the
  // whole guarded run.
  Target target;
  if (const int status = LoadTarget(file, options.safe.secrets, options.safe.inventory, target);
      status != kExitOk) {
    return status;
  }
  const std::string what = "revision " + std::to_string(options.to) + " of " + mac;
  // The subject's last value is true here and false for plan, export and apply, and `what` names
  // the revision and the MAC in the report.
  return RunGuarded(session, options.safe,
                    operations::GuardedExportRequest::Rollback(mac, revision.security, target.given,
                                                               options.safe.consent()),
                    target, store, {"rollback", what, true});
}

}  // namespace mivo::cli
