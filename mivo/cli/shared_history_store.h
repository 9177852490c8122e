/*
 * Declares two HistoryStore decorators for a bench that drives several ports from threads.
 * SharedHistoryStore wraps one store and serialises every data call behind a single mutex. It also
 * hands out a SharedSessions view that locks that same mutex for the session calls.
 * PortHistoryStore wraps any store and stamps its port label on new revisions and audit rows. Both
 * hold references only, so the wrapped store must outlive them.
 */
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
  // m_sessions is built from store.Sessions() and m_mutex; m_mutex is declared before m_sessions,
  // so the mutex it refers to is already constructed.
  explicit SharedHistoryStore(history::HistoryStore& store)
      : m_store(store), m_sessions(store.Sessions(), m_mutex) {}

  void SetWriteWait(std::chrono::milliseconds wait) override;
  // Returns the locking view, not the wrapped store's sessions, so session calls made through this
  // store are serialised too.
  history::SiteSessions& Sessions() override { return m_sessions; }
  // Forwards without the lock.
  const std::string& Location() const override { return m_store.Location(); }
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
  // The sessions behind the same lock.
  class SharedSessions final : public history::SiteSessions {
   public:
    // Keeps the outer store's mutex by reference rather than owning one, so both kinds of call
    // take turns on one lock.
    SharedSessions(history::SiteSessions& sessions, std::mutex& mutex)
        : m_sessions(sessions), m_mutex(mutex) {}
    history::Result<int64_t> RegisterBench(const history::BenchIdentity& bench) override;
    history::Result<history::Done> Heartbeat(int64_t bench) override;
    history::Result<history::Claim> ClaimPhone(const history::ClaimRequest& request) override;
    history::Result<history::Done> SetSessionStep(int64_t session, std::string_view step) override;
    history::Result<history::Done> ReleasePhone(int64_t session, std::string_view result,
                                                std::string_view error) override;
    history::Result<std::vector<history::Session>> SessionsOf(std::string_view mac) override;
    history::Result<std::vector<history::BenchEntry>> Benches() override;

   private:
    // The wrapped store's sessions; they must live as long as this view.
    history::SiteSessions& m_sessions;
    std::mutex& m_mutex;
  };

  // Not owned: the wrapped store must outlive the wrapper and its SharedSessions.
  history::HistoryStore& m_store;
  // Mutable so that the const DigestKey can lock it.
  mutable std::mutex m_mutex;
  SharedSessions m_sessions;
};

// The shared store as one port of the bench uses it: the revisions and audit rows its
// visits write carry the port's label.
class PortHistoryStore final : public history::HistoryStore {
 public:
  // Takes the label by value and moves it in; an empty label leaves empty ports empty.
  PortHistoryStore(history::HistoryStore& store, std::string port)
      : m_store(store), m_port(std::move(port)) {}

  // The write wait is set on the wrapped store, so with a shared store it takes that store's lock.
  void SetWriteWait(std::chrono::milliseconds wait) override { m_store.SetWriteWait(wait); }
  // Session calls are passed on unstamped; only AddRevision and AddAudit add the port.
  history::SiteSessions& Sessions() override { return m_store.Sessions(); }
  const std::string& Location() const override { return m_store.Location(); }
  changes::DigestKey DigestKey() const override { return m_store.DigestKey(); }
  // Defined in the .cpp: stamps the port when the revision carries none.
  history::Result<int> AddRevision(const history::NewRevision& revision) override;
  history::Result<std::vector<history::PhoneInfo>> Phones() override { return m_store.Phones(); }
  history::Result<std::vector<history::RevisionInfo>> Revisions(std::string_view mac) override {
    return m_store.Revisions(mac);
  }
  history::Result<std::optional<history::Revision>> FindRevision(std::string_view mac,
                                                                 int number) override {
    return m_store.FindRevision(mac, number);
  }
  history::Result<int64_t> AddAudit(const history::AuditEntry& entry) override;
  history::Result<std::vector<history::AuditEntry>> Audit(
      const history::AuditQuery& query) override {
    return m_store.Audit(query);
  }
  history::Result<int64_t> StartBenchRun(std::string_view time) override {
    return m_store.StartBenchRun(time);
  }
  history::Result<history::Done> EndBenchRun(int64_t id, std::string_view time) override {
    return m_store.EndBenchRun(id, time);
  }
  history::Result<std::vector<history::BenchRun>> BenchRuns() override {
    return m_store.BenchRuns();
  }
  history::Result<int64_t> AddBenchPhone(const history::BenchPhone& phone) override {
    return m_store.AddBenchPhone(phone);
  }
  history::Result<std::vector<history::BenchPhone>> BenchPhones(const std::vector<int64_t>& runs,
                                                                std::string_view mac) override {
    return m_store.BenchPhones(runs, mac);
  }

 private:
  history::HistoryStore& m_store;
  // Written into the port field of revisions and audit rows that arrive without one.
  std::string m_port;
};

}  // namespace mivo::cli
