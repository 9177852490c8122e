#pragma once

#include <mutex>

#include "history/history_store.h"

namespace mivo::cli {

// One history store used by every port of a bench: each call holds the lock for the
// call's length only (one transaction of the store), so the ports' threads take turns and
// none waits on another's phone. The store behind it is used from one thread at a time,
// as a store asks.
class SharedHistoryStore final : public history::HistoryStore {
 public:
  explicit SharedHistoryStore(history::HistoryStore& store) : m_store(store) {}

  changes::DigestKey DigestKey() const override;
  history::Result<int> AddRevision(const history::NewRevision& revision) override;
  history::Result<std::vector<history::PhoneInfo>> Phones() override;
  history::Result<std::vector<history::RevisionInfo>> Revisions(std::string_view mac) override;
  history::Result<std::optional<history::Revision>> FindRevision(std::string_view mac,
                                                                 int number) override;
  history::Result<int64_t> AddAudit(const history::AuditEntry& entry) override;
  history::Result<std::vector<history::AuditEntry>> Audit(
      const history::AuditQuery& query) override;
  history::Result<int64_t> StartBenchRun(std::string_view time) override;
  history::Result<history::Done> EndBenchRun(int64_t id, std::string_view time) override;
  history::Result<std::vector<history::BenchRun>> BenchRuns() override;
  history::Result<int64_t> AddBenchPhone(const history::BenchPhone& phone) override;
  history::Result<std::vector<history::BenchPhone>> BenchPhones(const std::vector<int64_t>& runs,
                                                                std::string_view mac) override;

 private:
  history::HistoryStore& m_store;
  mutable std::mutex m_mutex;
};

}  // namespace mivo::cli
