/*
 * Implements report, which rebuilds the bench report from the history store without contacting any
 * phone. RunReport validates --since and the output's file name before it opens the store, so
 * option errors give kExitUsage even without a history. It then collects the run ids and the bench
 * phone rows and keeps the rows from the --since time on. The report is written as CSV to standard
 * output, or as CSV or JSON to -o while a report file lock is held.
 */
#include "cli/report_command.h"

#include <iostream>
#include <optional>

#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/output.h"
#include "cli/session.h"
#include "fleet/bench_report.h"
#include "history/report_lock.h"
#include "settings/file_replace.h"
#include "text/terminal.h"

namespace mivo::cli {

void SetupReport(CLI::App& command, ReportOptions& options) {
  command.description(
      "Rebuild the bench report from the history: one row per phone a bench handled, as "
      "`bench --report` writes it, for the runs named (every run of every bench that shares "
      "the store when none is). Standard output gets CSV; -o writes CSV or JSON by the "
      "file's name, refused while another bench writes that file. Exit status: 0 done, 2 bad "
      "option or TIME, 3 the file cannot be written or is being written by another bench, 9 "
      "the history cannot be used");
  command.add_option("--run", options.runs, "Only the rows of this bench run (repeatable)")
      ->type_name("ID");
  command
      .add_option("--since", options.since,
                  "Only the rows from TIME on: YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], UTC")
      ->type_name("TIME");
  command.add_option("-o,--output", options.output, "Write the report to FILE.csv or FILE.json")
      ->type_name("FILE");
}

int RunReport(const ReportOptions& options, Session& session) {
  // An empty `since` means no time filter. Otherwise it holds the normalised form of --since that
  // each row's time is compared with.
  std::string since;
  if (!options.since.empty()) {
    const std::optional<std::string> time = history::NormalizeTime(options.since);
    if (!time) {
      std::cerr << "mivo-cli: \"" << text::EscapeForTerminal(options.since)
                << "\" is no time: write YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS] (UTC)\n";
      return kExitUsage;
    }
    since = *time;
  }
  // Standard output always gets CSV; only -o can select JSON, through the file's name.
  fleet::ReportFormat format = fleet::ReportFormat::kCsv;
  if (!options.output.empty()) {
    const std::optional<fleet::ReportFormat> named = fleet::ReportFormatOf(options.output);
    if (!named) {
      std::cerr << "mivo-cli: " << text::EscapeForTerminal(options.output)
                << ": a report is FILE.csv or FILE.json\n";
      return kExitUsage;
    }
    format = *named;
  }
  history::HistoryStore* store = session.History();
  if (store == nullptr) return kExitHistory;
  // Without --run, every run the store lists is added, so the ids handed to WriteReport name all
  // of the site's runs.
  std::vector<int64_t> runs = options.runs;
  if (runs.empty()) {
    const history::Result<std::vector<history::BenchRun>> all = store->BenchRuns();
    if (!all) return StoreFailure(all.error());
    for (const history::BenchRun& run : *all) runs.push_back(run.id);
  }
  const history::Result<std::vector<history::BenchPhone>> rows =
      store->BenchPhones(options.runs, "");
  if (!rows) return StoreFailure(rows.error());
  std::vector<history::BenchPhone> selected;
  for (const history::BenchPhone& row : *rows) {
    // Rows are kept when their time string is not less than `since`; the comparison is on the
    // strings as stored.
    if (since.empty() || row.time >= since) selected.push_back(row);
  }
  const std::string text = fleet::WriteReport(format, runs, selected);
  if (options.output.empty()) return PrintData(text);
  // The lock is taken only after the report text is built, and `lock` stays in scope through the
  // write below. If the lock cannot be taken, the command ends with kExitFile and writes nothing.
  const history::Result<history::ReportFileLock> lock =
      history::ReportFileLock::Take(options.output);
  if (!lock) {
    std::cerr << "mivo-cli: " << text::EscapeForTerminal(lock.error()) << '\n';
    return kExitFile;
  }
  if (!ReplaceFileContents(options.output, text)) {
    std::cerr << "mivo-cli: cannot write " << text::EscapeForTerminal(options.output) << '\n';
    return kExitFile;
  }
  return kExitOk;
}

}  // namespace mivo::cli
