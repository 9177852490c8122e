/*
 * Builds one audit entry from its parts and hands it to the history store, returning the store's
 * row id or error unchanged.
 */
#include "operations/audit_trail.h"

namespace mivo::operations::audit {

history::Result<int64_t> Append(history::HistoryStore& store, const history::Stamp& stamp,
                                std::string mac, std::string_view operation, std::string result,
                                std::vector<std::string> changed) {
  history::AuditEntry entry;
  entry.stamp = stamp;
  entry.mac = std::move(mac);
  // The operation arrives as a view and is copied, because the entry owns its text.
  entry.operation = std::string(operation);
  entry.result = std::move(result);
  entry.changed = std::move(changed);
  return store.AddAudit(entry);
}

}  // namespace mivo::operations::audit
