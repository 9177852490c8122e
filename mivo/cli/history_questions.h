#pragma once

#include <string>
#include <vector>

#include "cli/command_table.h"
#include "history/history_store.h"

namespace mivo::cli {

// diff, history and show: the questions the history answers without the phone. The
// whole program lists them among its commands (main.cpp); the front program answers them
// itself (front_main.cpp) when they ask this user's SQLite history.
std::vector<Command> HistoryQuestions();

// Whether the command line is one of HistoryQuestions() on this user's SQLite history:
// no --store among its arguments and no MIVO_STORE (or an empty one).
bool AsksTheSqliteHistory(int argc, char** argv);

// This user's SQLite history (SqliteHistoryStore::OpenDefault) for the empty location;
// an error for any other, which the front program hands to the whole program.
history::Result<std::unique_ptr<history::HistoryStore>> OpenSqliteHistory(
    const std::string& location);

}  // namespace mivo::cli
