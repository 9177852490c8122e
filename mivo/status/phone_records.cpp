/*
 * Renders a phone's revision history from the owned store as JSON, returning a store failure as a
 * StoreError instead.
 */
#include "status/phone_records.h"

#include "history/history_render.h"

namespace mivo::status {

history::Result<std::string> HistoryRecords::RevisionsJson(const std::string& mac) {
  const auto revisions = m_store->Revisions(mac);
  if (!revisions) return history::StoreError{revisions.error()};
  return history::RenderRevisionsJson(mac, *revisions);
}

}  // namespace mivo::status
