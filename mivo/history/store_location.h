#pragma once

#include <memory>
#include <string>

#include "history/history_store.h"

namespace mivo::history {

// Where the history is kept: `option` (a command's --store), else $MIVO_STORE, else
// empty for this user's SQLite file.
std::string StoreLocation(const std::string& option);

// The store at `location` (as StoreLocation gives it): empty opens this user's SQLite
// history (SqliteHistoryStore::OpenDefault); anything else is a PostgreSQL connection
// string or URI shared by a site's benches (PostgresHistoryStore::Open). Errors are
// those of the store opened.
Result<std::unique_ptr<HistoryStore>> OpenHistoryStore(const std::string& location);

}  // namespace mivo::history
