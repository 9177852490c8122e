/*
 * Registers the options of the log command and runs it. RunLog turns the options into an audit
 * query: a checked MAC, a normalized time and the row limit. It then takes the session's history
 * store and prints the rows it selects, either as one streamed JSON object or as a table. The
 * table reads the store twice: the first pass measures the column widths and counts the rows, and
 * the second writes the header and then at most that many lines. Each piece is written as soon as
 * it is made; a failed write makes the row callback return false.
 */
#include "cli/log_command.h"

#include <iostream>
#include <optional>

#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/output.h"
#include "cli/session.h"
#include "history/history_render.h"
#include "text/terminal.h"

namespace mivo::cli {

// CLI::PositiveNumber refuses 0 and negative values, so limit is 0 only when --limit was not
// given, and RunLog copies it into query.last as it is.
void SetupLog(CLI::App& command, LogOptions& options) {
  command.description(
      "Print the audit log: one row per operation on a phone, with its time (UTC), MAC, "
      "operation, result, OS user, host and the names (never the values) of the settings it "
      "changed. Rows are written as they are read, so a log of any length takes little "
      "memory (the table reads the log twice: once for the widths of its columns). Exit "
      "status: 0 done, 2 bad option, MAC or TIME, 3 standard output cannot be written, 9 the "
      "history database cannot be used");
  command.add_option("--mac", options.mac, "Only the rows of this phone")->type_name("MAC");
  command
      .add_option("--since", options.since,
                  "Only the rows from TIME on: YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], UTC")
      ->type_name("TIME");
  command
      .add_option("--limit", options.limit,
                  "Only the last N rows (of those --mac and --since select), oldest first")
      ->check(CLI::PositiveNumber)
      ->type_name("N");
  command.add_flag("--json", options.json,
                   "Print one JSON object (\"format\": 1) instead of a table");
}

int RunLog(const LogOptions& options, Session& session) {
  history::AuditQuery query;
  if (!options.mac.empty()) {
    // An empty result from MacArgument means the MAC was refused, and RunLog then ends with
    // kExitUsage without printing anything of its own.
    query.mac = MacArgument(options.mac);
    if (query.mac.empty()) return kExitUsage;
  }
  if (!options.since.empty()) {
    // NormalizeTime gives nullopt for text that is not one of the accepted forms; otherwise
    // query.since gets the normalized time, not the text as written.
    const std::optional<std::string> since = history::NormalizeTime(options.since);
    if (!since) {
      std::cerr << "mivo-cli: \"" << text::EscapeForTerminal(options.since)
                << "\" is no time: write YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS] (UTC)\n";
      return kExitUsage;
    }
    query.since = *since;
  }
  query.last = options.limit;
  history::HistoryStore* store = session.History();
  // Checked before anything is written, so a missing store leaves standard output empty.
  if (store == nullptr) return kExitHistory;
  // Each piece goes out as it is made; a reader that went away ends the reading.
  auto write = [](const std::string& piece) {
    std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    return static_cast<bool>(std::cout);
  };
  if (options.json) {
    history::AuditJsonStream json;
    // The results of the Begin and End writes are not checked here; StandardOutputWritten at the
    // end turns any failed write into kExitFile.
    write(json.Begin());
    const history::Result<history::Done> read = store->ForEachAudit(
        query, [&](const history::AuditEntry& entry) { return write(json.Entry(entry)); });
    // A store error returns StoreFailure's status without writing End.
    if (!read) return StoreFailure(read.error());
    write(json.End());
    return StandardOutputWritten() ? kExitOk : kExitFile;
  }
  history::AuditTextStream table;
  int64_t rows = 0;
  // First pass: the callback always returns true, so every selected row is measured and counted.
  const history::Result<history::Done> measured =
      store->ForEachAudit(query, [&](const history::AuditEntry& entry) {
        table.Measure(entry);
        ++rows;
        return true;
      });
  if (!measured) return StoreFailure(measured.error());
  // With no rows, not even the header is printed, and the status is 0.
  if (rows == 0) return kExitOk;
  write(table.Header());
  // The rows measured, no more: a row added since would not fit the columns.
  int64_t written = 0;
  const history::Result<history::Done> read =
      store->ForEachAudit(query, [&](const history::AuditEntry& entry) {
        // The && stops when the write fails, so written is not counted then. With rows = 3, the
        // third line makes ++written equal 3, and 3 < 3 returns false, which stops after exactly
        // the measured rows.
        return write(table.Line(entry)) && ++written < rows;
      });
  if (!read) return StoreFailure(read.error());
  return StandardOutputWritten() ? kExitOk : kExitFile;
}

}  // namespace mivo::cli
