/*
 * Registers the history, show and log subcommands on a CLI11 app and passes each run's exit status
 * to FinishCommand. Each subcommand's options live in a shared_ptr captured by its callback, so
 * the parsed values last until the callback runs. Every run checks its arguments first, so bad
 * input is a usage error before any store is opened. It then opens the history, queries it, and
 * prints text or JSON on standard output or, for show, to a file.
 */
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/output.h"
#include "history/history_render.h"
#include "settings/file_replace.h"

namespace mivo::cli {
namespace {

using history::Result;

// Prints the store's error with control characters escaped and returns kExitHistory, the status
// the help texts give for an unusable history database.
int StoreFailure(const std::string& error) {
  std::cerr << "mivo-cli: " << EscapeControlCharacters(error) << '\n';
  return kExitHistory;
}

struct HistoryOptions {
  std::string mac;
  bool json = false;
};

// With no MAC it lists all phones, and with one it lists that phone's revisions. The empty-list
// notes go to standard error and only for text output, so the JSON stays one document.
int RunHistory(const HistoryOptions& options) {
  std::string mac;
  if (!options.mac.empty()) {
    mac = MacArgument(options.mac);
    if (mac.empty()) return kExitUsage;
  }
  const auto store = OpenHistory();
  if (!store) return kExitHistory;
  if (mac.empty()) {
    const Result<std::vector<history::PhoneInfo>> phones = store->Phones();
    if (!phones) return StoreFailure(phones.error());
    if (phones->empty() && !options.json) std::cerr << "mivo-cli: the history holds no phone\n";
    return PrintData(options.json ? history::RenderPhonesJson(*phones)
                                  : history::RenderPhonesText(*phones));
  }
  const Result<std::vector<history::RevisionInfo>> revisions = store->Revisions(mac);
  if (!revisions) return StoreFailure(revisions.error());
  if (revisions->empty() && !options.json) {
    std::cerr << "mivo-cli: the history holds no revision of " << mac << '\n';
  }
  return PrintData(options.json ? history::RenderRevisionsJson(mac, *revisions)
                                : history::RenderRevisionsText(*revisions));
}

struct ShowOptions {
  std::string revision;
  std::string output;
};

// The revision name is parsed first into a MAC and a number, as in the form MAC@N. A name that
// does not parse is a usage error, reported before the store is opened.
int RunShow(const ShowOptions& options) {
  const std::optional<history::RevisionName> name = history::ParseRevisionName(options.revision);
  if (!name) {
    std::cerr << "mivo-cli: \"" << EscapeControlCharacters(options.revision)
              << "\" names no revision: write MAC@N, e.g. 02:00:00:00:58:37@1\n";
    return kExitUsage;
  }
  const auto store = OpenHistory();
  if (!store) return kExitHistory;
  const Result<std::optional<history::Revision>> found =
      store->FindRevision(name->mac, name->number);
  // found is a Result holding an optional. A failed Result is a store error (kExitHistory), while
  // an empty optional is a missing revision, reported as kExitFile, the status the help text gives
  // for "no such revision".
  if (!found) return StoreFailure(found.error());
  if (!*found) {
    std::cerr << "mivo-cli: " << name->mac << "@" << name->number << ": no such revision in "
              << EscapeControlCharacters(store->path()) << '\n';
    return kExitFile;
  }
  const std::string& text = (*found)->settingsText;
  // With no -o the settings text goes to standard output; otherwise it replaces the file's
  // contents, and a failed write ends with kExitFile.
  if (options.output.empty()) return PrintData(text);
  if (!ReplaceFileContents(options.output, text)) {
    std::cerr << "mivo-cli: cannot write " << EscapeControlCharacters(options.output) << '\n';
    return kExitFile;
  }
  return kExitOk;
}

struct LogOptions {
  std::string mac;
  std::string since;
  bool json = false;
};

// Builds an AuditQuery from the optional filters, validating each one before the store is opened.
// The --since value is stored as NormalizeTime returns it, and an empty option leaves its field
// untouched. Unlike history, an empty result prints no notice.
int RunLog(const LogOptions& options) {
  history::AuditQuery query;
  if (!options.mac.empty()) {
    query.mac = MacArgument(options.mac);
    if (query.mac.empty()) return kExitUsage;
  }
  if (!options.since.empty()) {
    const std::optional<std::string> since = history::NormalizeTime(options.since);
    if (!since) {
      std::cerr << "mivo-cli: \"" << EscapeControlCharacters(options.since)
                << "\" is no time: write YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS] (UTC)\n";
      return kExitUsage;
    }
    query.since = *since;
  }
  const auto store = OpenHistory();
  if (!store) return kExitHistory;
  const Result<std::vector<history::AuditEntry>> entries = store->Audit(query);
  if (!entries) return StoreFailure(entries.error());
  return PrintData(options.json ? history::RenderAuditJson(*entries)
                                : history::RenderAuditText(*entries));
}

}  // namespace

// Each subcommand's options are held by a shared_ptr copied into its callback, so they outlive
// this function while CLI11 writes parsed values into them. The command pointer is reused for each
// subcommand in turn.
void addHistoryCommands(CLI::App& app) {
  auto history = std::make_shared<HistoryOptions>();
  CLI::App* command = app.add_subcommand(
      "history",
      "Without MAC, list the phones of the history with their number of revisions and their "
      "last revision; with MAC, list that phone's revisions: number, time (UTC), operation "
      "(backup, export, import, rollback), result, OS user, host, firmware and bench run. "
      "Exit status: 0 done, 2 bad option or MAC, 3 standard output cannot be written, 9 the "
      "history database cannot be used");
  command->add_option("MAC", history->mac, "The phone's MAC address");
  command->add_flag("--json", history->json,
                    "Print one JSON object (\"format\": 1) instead of a table");
  command->callback([history] { FinishCommand(RunHistory(*history)); });

  auto show = std::make_shared<ShowOptions>();
  command = app.add_subcommand(
      "show",
      "Print revision N of the phone MAC as a configuration file, as Save writes it (the "
      "history never keeps security settings). Exit status: 0 done, 2 bad option or revision "
      "name, 3 no such revision, or the output cannot be written, 9 the history database "
      "cannot be used");
  command->add_option("MAC@N", show->revision, "The revision, e.g. 02:00:00:00:58:37@3")
      ->required();
  command->add_option("-o,--output", show->output, "Write to FILE instead of standard output")
      ->type_name("FILE");
  command->callback([show] { FinishCommand(RunShow(*show)); });

  auto log = std::make_shared<LogOptions>();
  command = app.add_subcommand(
      "log",
      "Print the audit log: one row per operation on a phone, with its time (UTC), MAC, "
      "operation, result, OS user, host and the names (never the values) of the settings it "
      "changed. Exit status: 0 done, 2 bad option, MAC or TIME, 3 standard output cannot be "
      "written, 9 the history database cannot be used");
  command->add_option("--mac", log->mac, "Only the rows of this phone")->type_name("MAC");
  command
      ->add_option("--since", log->since,
                   "Only the rows from TIME on: YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], UTC")
      ->type_name("TIME");
  command->add_flag("--json", log->json,
                    "Print one JSON object (\"format\": 1) instead of a table");
  command->callback([log] { FinishCommand(RunLog(*log)); });
}

}  // namespace mivo::cli
