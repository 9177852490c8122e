#pragma once

#include <memory>
#include <string>

#include "history/history_store.h"

namespace mivo::status {

// What the status API tells of a phone beyond this bench's run: its revisions in the
// history. Used from the status server's thread only.
class PhoneRecords {
 public:
  virtual ~PhoneRecords() = default;
  // The document `mivo-cli history MAC --json` prints ({"format": 1, "mac", "revisions":
  // [...]}, never a security value); the store's error otherwise.
  virtual history::Result<std::string> RevisionsJson(const std::string& mac) = 0;
};

// PhoneRecords read from a history store of its own (a store is used from one thread).
class HistoryRecords final : public PhoneRecords {
 public:
  explicit HistoryRecords(std::unique_ptr<history::HistoryStore> store)
      : m_store(std::move(store)) {}
  history::Result<std::string> RevisionsJson(const std::string& mac) override;

 private:
  std::unique_ptr<history::HistoryStore> m_store;
};

}  // namespace mivo::status
