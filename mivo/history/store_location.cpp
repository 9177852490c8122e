#include "history/store_location.h"

#include <cstdlib>

#include "history/postgres_history_store.h"
#include "history/sqlite_history_store.h"

namespace mivo::history {

std::string StoreLocation(const std::string& option) {
  if (!option.empty()) return option;
  const char* variable = std::getenv("MIVO_STORE");
  return variable == nullptr ? std::string() : std::string(variable);
}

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
