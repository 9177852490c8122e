/*
 * Lists the history-only commands and decides whether a command line can be answered from this
 * user's SQLite history: only diff, history or show, with no store chosen by the environment or by
 * an option. OpenSqliteHistory accepts only the empty location. It turns any open failure,
 * carrying its busy flag, into a StoreError.
 */
#include "cli/history_questions.h"

#include <cstdlib>
#include <string_view>

#include "cli/diff_command.h"
#include "cli/history_command.h"
#include "cli/show_command.h"
#include "history/sqlite_history_store.h"

namespace mivo::cli {

std::vector<Command> HistoryQuestions() {
  return {
      Entry("diff", "Show what differs between two configuration files or revisions", SetupDiff,
            RunDiff, kNeedsHistory),
      Entry("history", "List the phones of the history, or one phone's revisions", SetupHistory,
            RunHistory, kNeedsHistory),
      Entry("show", "Print a revision of the history as a configuration file", SetupShow, RunShow,
            kNeedsHistory),
  };
}

bool AsksTheSqliteHistory(int argc, char** argv) {
  if (argc < 2) return false;
  // argv[1] must be the command itself; an option placed before it keeps the line from qualifying.
  const std::string_view command = argv[1];
  if (command != "diff" && command != "history" && command != "show") return false;
  const char* store = std::getenv("MIVO_STORE");
  if (store != nullptr && *store != '\0') return false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Every argument after the command is checked, in both the "--store VALUE" and "--store=VALUE"
    // forms.
    if (argument == "--store" || argument.starts_with("--store=")) return false;
  }
  return true;
}

history::Result<std::unique_ptr<history::HistoryStore>> OpenSqliteHistory(
    const std::string& location) {
  if (!location.empty()) {
    return history::StoreError{"the store \"" + location + "\" is not this user's history file"};
  }
  auto store = history::SqliteHistoryStore::OpenDefault();
  if (!store) return history::StoreError{store.error(), store.busy()};
  return std::unique_ptr<history::HistoryStore>(std::move(*store));
}

}  // namespace mivo::cli
