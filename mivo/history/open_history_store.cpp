// OpenHistoryStore of store_location.h, apart from StoreLocation: it needs the PostgreSQL
// client, which a program reading only this user's history does not link.
#include "history/postgres_history_store.h"
#include "history/sqlite_history_store.h"
#include "history/store_location.h"

namespace mivo::history {

Result<std::unique_ptr<HistoryStore>> OpenHistoryStore(const std::string& location) {
  if (location.empty()) {
    auto store = SqliteHistoryStore::OpenDefault();
    if (!store) return StoreError{store.error(), store.busy()};
    return std::unique_ptr<HistoryStore>(std::move(*store));
  }
  auto store = PostgresHistoryStore::Open(location);
  if (!store) return StoreError{store.error(), store.busy()};
  return std::unique_ptr<HistoryStore>(std::move(*store));
}

}  // namespace mivo::history
