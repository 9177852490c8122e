#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cli/session.h"
#include "history/history_store.h"

namespace mivo::cli {

// The history store at `location` as `open` opens it (history::OpenHistoryStore: empty
// for this user's history.sqlite in MIVO_STATE_DIR, XDG_STATE_HOME/mivo or
// ~/.local/state/mivo, made when missing; else a PostgreSQL store). nullptr after
// "mivo-cli: " and the store's error on standard error; the command then ends with
// kExitHistory.
std::unique_ptr<history::HistoryStore> OpenHistory(const std::string& location, StoreOpener open);

// A MAC address given on the command line as NormalizeMac reads it; empty after a message
// on standard error (a usage error).
std::string MacArgument(std::string_view text);

// Writes data to standard output; kExitOk, or kExitFile when it cannot (the message is
// FinishStandardOutput's).
int PrintData(std::string_view text);

// A store's error on standard error after "mivo-cli: "; returns kExitHistory.
int StoreFailure(std::string_view error);

}  // namespace mivo::cli
