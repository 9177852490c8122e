/*
 * Declares the history subcommand's options and runs it against the session's store. With no MAC
 * it lists the phones, and with a MAC it lists that phone's revisions, as text or JSON on standard
 * output.
 */
#include "cli/history_command.h"

#include <iostream>

#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/session.h"
#include "history/history_render.h"

namespace mivo::cli {

void SetupHistory(CLI::App& command, HistoryOptions& options) {
  command.description(
      "Without MAC, list the phones of the history with their number of revisions and their "
      "last revision; with MAC, list that phone's revisions: number, time (UTC), operation "
      "(backup, export, import, rollback), result, OS user, host, firmware and bench run. "
      "Exit status: 0 done, 2 bad option or MAC, 3 standard output cannot be written, 9 the "
      "history database cannot be used");
  command.add_option("MAC", options.mac, "The phone's MAC address");
  command.add_flag("--json", options.json,
                   "Print one JSON object (\"format\": 1) instead of a table");
}

int RunHistory(const HistoryOptions& options, Session& session) {
  std::string mac;
  // The MAC is checked before the session's store is fetched, so a bad MAC ends as a usage error
  // without touching the history.
  if (!options.mac.empty()) {
    mac = MacArgument(options.mac);
    if (mac.empty()) return kExitUsage;
  }
  history::HistoryStore* store = session.History();
  // A null store yields kExitHistory with no message printed here.
  if (store == nullptr) return kExitHistory;
  if (mac.empty()) {
    const history::Result<std::vector<history::PhoneInfo>> phones = store->Phones();
    if (!phones) return StoreFailure(phones.error());
    // The empty-list notice goes to standard error and only for text output, so the JSON output
    // stays one document. An empty list still goes on to PrintData.
    if (phones->empty() && !options.json) std::cerr << "mivo-cli: the history holds no phone\n";
    return PrintData(options.json ? history::RenderPhonesJson(*phones)
                                  : history::RenderPhonesText(*phones));
  }
  const history::Result<std::vector<history::RevisionInfo>> revisions = store->Revisions(mac);
  if (!revisions) return StoreFailure(revisions.error());
  if (revisions->empty() && !options.json) {
    std::cerr << "mivo-cli: the history holds no revision of " << mac << '\n';
  }
  return PrintData(options.json ? history::RenderRevisionsJson(mac, *revisions)
                                : history::RenderRevisionsText(*revisions));
}

}  // namespace mivo::cli
