#pragma once

#include <memory>
#include <string>
#include <vector>

#include "history/content_codec.h"
#include "history/history_store.h"

struct sqlite3;

namespace mivo::history {
class Statement;
class Transaction;
}  // namespace mivo::history

namespace mivo::history {

// The history in one SQLite file (write-ahead log, so readers and a writer do not block
// each other, and a killed process leaves the last committed state). A writer waits up
// to its write wait (5 s unless set) for another process's write to end. The digest key
// lives in the key file beside it (digest_key_file.h), never inside.
class SqliteHistoryStore : public HistoryStore, public SiteSessions {
 public:
  // Opens the database at `path`, creating it (mode 0600) when missing, and migrates
  // its schema (MigrateSchema). Refuses a folder others may write and any file of the
  // history (database, journal, log, key file) that is a link, another user's or not
  // 0600 (owner_only_files.h). The digest key: made with a new file; moved out of a file
  // made before the key file (once, keeping its plain digests); a file whose key file
  // is missing is refused. An error says what failed and names the file.
  static Result<std::unique_ptr<SqliteHistoryStore>> Open(const std::string& path);
  // Open on the path of PrepareHistoryPath: the store of this user.
  static Result<std::unique_ptr<SqliteHistoryStore>> OpenDefault();

  ~SqliteHistoryStore() override;
  SqliteHistoryStore(const SqliteHistoryStore&) = delete;
  SqliteHistoryStore& operator=(const SqliteHistoryStore&) = delete;

  changes::DigestKey DigestKey() const override { return m_key; }
  void SetWriteWait(std::chrono::milliseconds wait) override;
  SiteSessions& Sessions() override { return *this; }
  const std::string& Location() const override { return m_path; }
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

  // Sessions of the benches of this PC: a session whose process no longer runs is stale.
  Result<int64_t> RegisterBench(const BenchIdentity& bench) override;
  Result<Done> Heartbeat(int64_t bench) override;
  Result<Claim> ClaimPhone(const ClaimRequest& request) override;
  Result<Done> SetSessionStep(int64_t session, std::string_view step) override;
  Result<Done> ReleasePhone(int64_t session, std::string_view result,
                            std::string_view error) override;
  Result<std::vector<Session>> SessionsOf(std::string_view mac) override;
  Result<std::vector<BenchEntry>> Benches() override;

  const std::string& path() const { return m_path; }

 private:
  SqliteHistoryStore(sqlite3* db, std::string path);
  // Inside the schema's migration: the key of a file of schema `version`.
  Result<Done> SettleKey(int64_t version);
  // The base of the settings of the phone's last revision; nullopt for a phone without
  // a revision or whose base cannot be read.
  Result<std::optional<DeltaBase>> DeltaBaseOf(std::string_view mac);
  // Keeps `bytes` once (by SHA-256) inside the caller's transaction; its id. With
  // `deltaOf` (a MAC) new bytes are kept as a delta against that phone's last settings
  // when that saves enough (content_codec.h), else whole.
  Result<int64_t> StoreContent(std::string_view bytes, std::string_view deltaOf = {});
  StoreError Failure(const std::string& what) const;
  StoreError Failure(const std::string& what, const Statement& failed) const;
  StoreError Failure(const std::string& what, const Transaction& failed) const;

  sqlite3* m_db;
  std::string m_path;
  std::vector<uint8_t> m_key;
  // FindRevision's statement, prepared on its first use: a question such as diff reads
  // two revisions, and preparing the join again would cost as much as reading the row.
  std::unique_ptr<Statement> m_findRevision;
};

}  // namespace mivo::history
