#include "cli/log_command.h"

#include <iostream>
#include <optional>

#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/session.h"
#include "history/history_render.h"
#include "text/terminal.h"

namespace mivo::cli {

void SetupLog(CLI::App& command, LogOptions& options) {
  command.description(
      "Print the audit log: one row per operation on a phone, with its time (UTC), MAC, "
      "operation, result, OS user, host and the names (never the values) of the settings it "
      "changed. Exit status: 0 done, 2 bad option, MAC or TIME, 3 standard output cannot be "
      "written, 9 the history database cannot be used");
  command.add_option("--mac", options.mac, "Only the rows of this phone")->type_name("MAC");
  command
      .add_option("--since", options.since,
                  "Only the rows from TIME on: YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], UTC")
      ->type_name("TIME");
  command.add_flag("--json", options.json,
                   "Print one JSON object (\"format\": 1) instead of a table");
}

int RunLog(const LogOptions& options, Session& session) {
  history::AuditQuery query;
  if (!options.mac.empty()) {
    query.mac = MacArgument(options.mac);
    if (query.mac.empty()) return kExitUsage;
  }
  if (!options.since.empty()) {
    const std::optional<std::string> since = history::NormalizeTime(options.since);
    if (!since) {
      std::cerr << "mivo-cli: \"" << text::EscapeForTerminal(options.since)
                << "\" is no time: write YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS] (UTC)\n";
      return kExitUsage;
    }
    query.since = *since;
  }
  history::HistoryStore* store = session.History();
  if (store == nullptr) return kExitHistory;
  const history::Result<std::vector<history::AuditEntry>> entries = store->Audit(query);
  if (!entries) return StoreFailure(entries.error());
  return PrintData(options.json ? history::RenderAuditJson(*entries)
                                : history::RenderAuditText(*entries));
}

}  // namespace mivo::cli
