/*
 * Registers and runs the show command. SetupShow binds the revision name and an optional output
 * path to ShowOptions. RunShow parses the name, looks the revision up in the session's history
 * store, and writes its stored settings text either to standard output or over the named file.
 * Each failure returns its own exit status, and any text that came from the user or the store is
 * escaped before it reaches the terminal.
 */
#include "cli/show_command.h"

#include <iostream>
#include <optional>

#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/session.h"
#include "settings/file_replace.h"
#include "text/terminal.h"

namespace mivo::cli {

void SetupShow(CLI::App& command, ShowOptions& options) {
  command.description(
      "Print revision N of the phone MAC as a configuration file, as Save writes it (the "
      "history never keeps security settings). Exit status: 0 done, 2 bad option or revision "
      "name, 3 no such revision, or the output cannot be written, 9 the history database "
      "cannot be used");
  command.add_option("MAC@N", options.revision, "The revision, e.g. 02:00:00:00:58:37@3")
      ->required();
  command.add_option("-o,--output", options.output, "Write to FILE instead of standard output")
      ->type_name("FILE");
}

int RunShow(const ShowOptions& options, Session& session) {
  const std::optional<history::RevisionName> name = history::ParseRevisionName(options.revision);
  // A text that is not of the form MAC@N ends the command with the usage status before any store
  // is opened.
  if (!name) {
    std::cerr << "mivo-cli: \"" << text::EscapeForTerminal(options.revision)
              << "\" names no revision: write MAC@N, e.g. 02:00:00:00:58:37@1\n";
    return kExitUsage;
  }
  history::HistoryStore* store = session.History();
  if (store == nullptr) return kExitHistory;
  const history::Result<std::optional<history::Revision>> found =
      store->FindRevision(name->mac, name->number);
  // An outer failure is a store error; an empty optional is a readable store without that
  // revision, and only the latter is reported as kExitFile.
  if (!found) return StoreFailure(found.error());
  if (!*found) {
    std::cerr << "mivo-cli: " << name->mac << "@" << name->number << ": no such revision in "
              << text::EscapeForTerminal(store->Location()) << '\n';
    return kExitFile;
  }
  const std::string& text = (*found)->settingsText;
  // With no --output the text goes through PrintData, which returns the status of that write.
  if (options.output.empty()) return PrintData(text);
  if (!ReplaceFileContents(options.output, text)) {
    std::cerr << "mivo-cli: cannot write " << text::EscapeForTerminal(options.output) << '\n';
    return kExitFile;
  }
  return kExitOk;
}

}  // namespace mivo::cli
