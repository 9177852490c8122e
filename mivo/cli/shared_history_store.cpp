/*
 * Implements the bench's two store wrappers. Each SharedHistoryStore method, and each method of
 * its nested SharedSessions, takes the one mutex for a single call into the wrapped store. The
 * lock is released on return, so each result is built while locked and handed back afterwards.
 * PortHistoryStore copies each new revision or audit entry and fills in the port label before
 * passing it on.
 */
#include "cli/shared_history_store.h"

namespace mivo::cli {

using Lock = std::lock_guard<std::mutex>;

void SharedHistoryStore::SetWriteWait(std::chrono::milliseconds wait) {
  const Lock lock(m_mutex);
  m_store.SetWriteWait(wait);
}

history::Result<int64_t> SharedHistoryStore::SharedSessions::RegisterBench(
    const history::BenchIdentity& bench) {
  // Session calls take the outer store's mutex, held by reference, so a session step and a
  // revision write never overlap.
  const Lock lock(m_mutex);
  return m_sessions.RegisterBench(bench);
}

history::Result<history::Done> SharedHistoryStore::SharedSessions::Heartbeat(int64_t bench) {
  const Lock lock(m_mutex);
  return m_sessions.Heartbeat(bench);
}

history::Result<history::Claim> SharedHistoryStore::SharedSessions::ClaimPhone(
    const history::ClaimRequest& request) {
  const Lock lock(m_mutex);
  return m_sessions.ClaimPhone(request);
}

history::Result<history::Done> SharedHistoryStore::SharedSessions::SetSessionStep(
    int64_t session, std::string_view step) {
  const Lock lock(m_mutex);
  return m_sessions.SetSessionStep(session, step);
}

history::Result<history::Done> SharedHistoryStore::SharedSessions::ReleasePhone(
    int64_t session, std::string_view result, std::string_view error) {
  const Lock lock(m_mutex);
  return m_sessions.ReleasePhone(session, result, error);
}

history::Result<std::vector<history::Session>> SharedHistoryStore::SharedSessions::SessionsOf(
    std::string_view mac) {
  const Lock lock(m_mutex);
  return m_sessions.SessionsOf(mac);
}

history::Result<std::vector<history::BenchEntry>> SharedHistoryStore::SharedSessions::Benches() {
  const Lock lock(m_mutex);
  return m_sessions.Benches();
}

// Const, yet it can lock because the mutex is mutable.
changes::DigestKey SharedHistoryStore::DigestKey() const {
  const Lock lock(m_mutex);
  return m_store.DigestKey();
}

history::Result<int> SharedHistoryStore::AddRevision(const history::NewRevision& revision) {
  const Lock lock(m_mutex);
  return m_store.AddRevision(revision);
}

history::Result<std::vector<history::PhoneInfo>> SharedHistoryStore::Phones() {
  const Lock lock(m_mutex);
  return m_store.Phones();
}

history::Result<std::vector<history::RevisionInfo>> SharedHistoryStore::Revisions(
    std::string_view mac) {
  const Lock lock(m_mutex);
  return m_store.Revisions(mac);
}

history::Result<std::optional<history::Revision>> SharedHistoryStore::FindRevision(
    std::string_view mac, int number) {
  const Lock lock(m_mutex);
  return m_store.FindRevision(mac, number);
}

history::Result<int64_t> SharedHistoryStore::AddAudit(const history::AuditEntry& entry) {
  const Lock lock(m_mutex);
  return m_store.AddAudit(entry);
}

history::Result<std::vector<history::AuditEntry>> SharedHistoryStore::Audit(
    const history::AuditQuery& query) {
  const Lock lock(m_mutex);
  return m_store.Audit(query);
}

// Bench-run records share the same lock, so their order follows the order in which callers got the
// mutex.
history::Result<int64_t> SharedHistoryStore::StartBenchRun(std::string_view time) {
  const Lock lock(m_mutex);
  return m_store.StartBenchRun(time);
}

history::Result<history::Done> SharedHistoryStore::EndBenchRun(int64_t id, std::string_view time) {
  const Lock lock(m_mutex);
  return m_store.EndBenchRun(id, time);
}

history::Result<std::vector<history::BenchRun>> SharedHistoryStore::BenchRuns() {
  const Lock lock(m_mutex);
  return m_store.BenchRuns();
}

history::Result<int64_t> SharedHistoryStore::AddBenchPhone(const history::BenchPhone& phone) {
  const Lock lock(m_mutex);
  return m_store.AddBenchPhone(phone);
}

history::Result<std::vector<history::BenchPhone>> SharedHistoryStore::BenchPhones(
    const std::vector<int64_t>& runs, std::string_view mac) {
  const Lock lock(m_mutex);
  return m_store.BenchPhones(runs, mac);
}

history::Result<int> PortHistoryStore::AddRevision(const history::NewRevision& revision) {
  // A copy is stamped, so the caller's revision stays unchanged; a port that is already set is
  // kept and written as given.
  history::NewRevision stamped = revision;
  if (stamped.port.empty()) stamped.port = m_port;
  return m_store.AddRevision(stamped);
}

history::Result<int64_t> PortHistoryStore::AddAudit(const history::AuditEntry& entry) {
  history::AuditEntry stamped = entry;
  // Same rule as for revisions: only an empty port is replaced.
  if (stamped.port.empty()) stamped.port = m_port;
  return m_store.AddAudit(stamped);
}

}  // namespace mivo::cli
