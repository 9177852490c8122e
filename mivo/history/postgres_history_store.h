#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/content_codec.h"
#include "history/history_store.h"

typedef struct pg_conn PGconn;

namespace mivo::history {

class PgStatement;

// The history of a whole site in one PostgreSQL database that every bench PC shares
// (libpq). Holds one connection; its phones' sessions are guarded by session-level
// advisory locks on that connection, so a bench whose process or connection ends
// releases its phones at once. The digest key is no part of the database: every bench
// has the same key file (StoreKeyPath), and the database keeps only a fingerprint of
// it to refuse a bench with another key.
class PostgresHistoryStore : public HistoryStore, public SiteSessions {
 public:
  enum class Schema { kMigrate, kAsFound };
  // Connects with the libpq connection string or URI `location` ("postgresql://bench@db/
  // mivo", "service=mivo"; passwords from libpq's password or service file: a location
  // holding one is refused), brings the schema up to date (kMigrate) and settles the
  // digest key: the key file is made with a store that has none yet, and must match
  // the store's fingerprint otherwise. kAsFound changes nothing and checks no key (for
  // `store status`); such a store only answers SchemaVersion and Counts.
  static Result<std::unique_ptr<PostgresHistoryStore>> Open(const std::string& location,
                                                            Schema schema = Schema::kMigrate);
  ~PostgresHistoryStore() override;
  PostgresHistoryStore(const PostgresHistoryStore&) = delete;
  PostgresHistoryStore& operator=(const PostgresHistoryStore&) = delete;

  changes::DigestKey DigestKey() const override { return m_key; }
  void SetWriteWait(std::chrono::milliseconds wait) override;
  SiteSessions& Sessions() override { return *this; }
  const std::string& Location() const override { return m_where; }
  Result<int> AddRevision(const NewRevision& revision) override;
  Result<std::vector<PhoneInfo>> Phones() override;
  Result<std::vector<RevisionInfo>> Revisions(std::string_view mac) override;
  Result<std::optional<Revision>> FindRevision(std::string_view mac, int number) override;
  Result<int64_t> AddAudit(const AuditEntry& entry) override;
  Result<std::vector<AuditEntry>> Audit(const AuditQuery& query) override;
  Result<Done> ForEachAudit(const AuditQuery& query,
                            const std::function<bool(const AuditEntry&)>& row) override;
  Result<int64_t> StartBenchRun(std::string_view time) override;
  Result<Done> EndBenchRun(int64_t id, std::string_view time) override;
  Result<std::vector<BenchRun>> BenchRuns() override;
  Result<int64_t> AddBenchPhone(const BenchPhone& phone) override;
  Result<std::vector<BenchPhone>> BenchPhones(const std::vector<int64_t>& runs,
                                              std::string_view mac) override;

  Result<int64_t> RegisterBench(const BenchIdentity& bench) override;
  Result<Done> Heartbeat(int64_t bench) override;
  Result<Claim> ClaimPhone(const ClaimRequest& request) override;
  Result<Done> SetSessionStep(int64_t session, std::string_view step) override;
  Result<Done> ReleasePhone(int64_t session, std::string_view result,
                            std::string_view error) override;
  Result<std::vector<Session>> SessionsOf(std::string_view mac) override;
  Result<std::vector<BenchEntry>> Benches() override;

  // The schema version of the database (0 without mivo's tables).
  Result<int> SchemaVersion();
  // Rows per table of the store ("revisions", "audit", ...), for `store status`.
  Result<std::vector<std::pair<std::string, int64_t>>> Counts();
  // The database as libpq names it: "db on host:port as user" (no password).
  const std::string& where() const { return m_where; }
  PGconn* connection() const { return m_connection; }

 private:
  PostgresHistoryStore(PGconn* connection, std::string where)
      : m_connection(connection), m_where(std::move(where)) {}
  Result<Done> SettleKey();
  Result<std::optional<DeltaBase>> DeltaBaseOf(std::string_view mac);
  // Keeps `bytes` once (by SHA-256) inside the caller's transaction; its id. With
  // `deltaOf` (a MAC) new bytes are kept as a delta against that phone's last settings
  // when that saves enough, else whole.
  Result<int64_t> StoreContent(std::string_view bytes, std::string_view deltaOf = {});
  // BEGIN ... COMMIT around `work`; ROLLBACK when it fails.
  template <typename T, typename Work>
  Result<T> InTransaction(const char* what, Work work);
  StoreError Failure(const std::string& what, const PgStatement& failed) const;
  Result<Claim> WhereActive(std::string_view mac);

  PGconn* m_connection;
  std::string m_where;
  std::vector<uint8_t> m_key;
  std::map<int64_t, std::string> m_held;  // this connection's sessions: MAC by session
};

// Why `location` cannot name a shared store, before any connection: libpq cannot read it
// as a connection string or URI, or it holds a password (passwords stay in libpq's
// password or service file). nullopt when it may be tried.
std::optional<std::string> SharedStoreProblem(const std::string& location);

// The key file of the shared store's digest key: $MIVO_STORE_KEY, else store.key in
// the state folder (StateDirectory).
std::string StoreKeyPath();

}  // namespace mivo::history
