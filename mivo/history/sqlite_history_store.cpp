#include "history/sqlite_history_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/random.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "changes/settings_digest.h"
#include "history/revision_record.h"
#include "history/sqlite_schema.h"
#include "history/sqlite_statement.h"
#include "history/state_directory.h"

namespace mivo::history {
namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr size_t kKeySize = 32;
// Far above any settings text; a larger size is a damaged row, not an allocation to try.
constexpr int64_t kMaxContentSize = 1 << 20;

// Revision columns in the order RevisionFrom reads them.
constexpr const char* kRevisionColumns =
    "r.mac, r.number, r.time, r.user, r.host, r.operation, r.result, r.firmware, r.bench_run";

RevisionInfo RevisionFrom(const Statement& row, int first = 0) {
  RevisionInfo info;
  info.mac = row.Text(first);
  info.number = static_cast<int>(row.Integer(first + 1));
  info.stamp = {row.Text(first + 2), row.Text(first + 3), row.Text(first + 4)};
  info.operation = row.Text(first + 5);
  info.result = row.Text(first + 6);
  info.firmware = row.Text(first + 7);
  if (!row.IsNull(first + 8)) info.benchRun = row.Integer(first + 8);
  return info;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ' ';
    joined += name;
  }
  return joined;
}

std::vector<std::string> SplitNames(const std::string& joined) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < joined.size()) {
    size_t end = joined.find(' ', start);
    if (end == std::string::npos) end = joined.size();
    if (end > start) names.push_back(joined.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// The file made with mode 0600 before SQLite opens it: SQLite would create it with the
// process's umask, and its journal files take the database file's mode.
bool CreateOwnerOnly(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  close(fd);
  return true;
}

}  // namespace

Result<std::unique_ptr<SqliteHistoryStore>> SqliteHistoryStore::Open(const std::string& path) {
  std::string error;
  if (!CreateOwnerOnly(path, error)) return StoreError{"cannot open " + path + ": " + error};
  sqlite3* db = nullptr;
  const int status =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<SqliteHistoryStore> store(new SqliteHistoryStore(db, path));
  if (status != SQLITE_OK) return store->Failure("cannot open");
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (!Execute(db, "PRAGMA foreign_keys = ON", error)) return StoreError{path + ": " + error};
  // The schema first: a file that is refused must stay as it was, and the journal mode
  // below is written into the file.
  if (Result<Done> migrated = MigrateSchema(db, path); !migrated) {
    return StoreError{migrated.error()};
  }
  {
    Statement wal(db, "PRAGMA journal_mode = WAL");
    wal.Run();
    if (!wal.ok()) return StoreError{path + ": " + wal.error()};
  }
  if (!Execute(db, "PRAGMA synchronous = NORMAL", error)) return StoreError{path + ": " + error};
  if (Result<Done> key = store->LoadOrMakeKey(); !key) return StoreError{key.error()};
  return store;
}

Result<std::unique_ptr<SqliteHistoryStore>> SqliteHistoryStore::OpenDefault() {
  const Result<std::string> path = PrepareHistoryPath();
  if (!path) return StoreError{path.error()};
  return Open(*path);
}

SqliteHistoryStore::~SqliteHistoryStore() { sqlite3_close_v2(m_db); }

StoreError SqliteHistoryStore::Failure(const std::string& what) const {
  return StoreError{m_path + ": " + what + ": " + sqlite3_errmsg(m_db)};
}

Result<Done> SqliteHistoryStore::LoadOrMakeKey() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    Statement select(m_db, "SELECT key FROM digest_key WHERE id = 1");
    if (select.Step()) {
      const std::string key = select.Text(0);
      if (key.size() != kKeySize) return StoreError{m_path + ": the digest key is damaged"};
      m_key.assign(key.begin(), key.end());
      return Done{};
    }
    if (!select.ok()) return StoreError{m_path + ": " + select.error()};
    std::string key(kKeySize, '\0');
    if (getrandom(key.data(), key.size(), 0) != static_cast<ssize_t>(key.size())) {
      return StoreError{m_path + ": no random bytes for the digest key"};
    }
    Transaction transaction(m_db);
    // Another process may make it at the same time: the first one stays.
    Statement insert(m_db, "INSERT OR IGNORE INTO digest_key (id, key) VALUES (1, ?)");
    insert.BindBlob(1, key).Run();
    if (!transaction.ok() || !insert.ok() || !transaction.Commit()) {
      return StoreError{m_path + ": cannot store the digest key: " +
                        (insert.ok() ? transaction.error() : insert.error())};
    }
  }
  return StoreError{m_path + ": the digest key cannot be read back"};
}

Result<int64_t> SqliteHistoryStore::StoreContent(std::string_view bytes) {
  const std::string sha256 = changes::Sha256Hex(bytes);
  std::string deflated(compressBound(bytes.size()), '\0');
  uLongf deflatedSize = deflated.size();
  if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflatedSize,
                reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    return StoreError{m_path + ": cannot deflate a revision"};
  }
  deflated.resize(deflatedSize);
  Statement insert(m_db,
                   "INSERT OR IGNORE INTO contents (sha256, size, deflated) VALUES (?, ?, ?)");
  insert.Bind(1, sha256).Bind(2, static_cast<int64_t>(bytes.size())).BindBlob(3, deflated).Run();
  Statement select(m_db, "SELECT id FROM contents WHERE sha256 = ?");
  select.Bind(1, sha256);
  if (!insert.ok() || !select.Step()) return Failure("cannot store a revision");
  return select.Integer(0);
}

std::optional<std::string> SqliteHistoryStore::Inflate(const Statement& row, int first) {
  const std::string sha256 = row.Text(first);
  const int64_t size = row.Integer(first + 1);
  const std::string deflated = row.Text(first + 2);
  if (size < 0 || size > kMaxContentSize) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  uLongf inflatedSize = bytes.size();
  if (uncompress(reinterpret_cast<Bytef*>(bytes.data()), &inflatedSize,
                 reinterpret_cast<const Bytef*>(deflated.data()), deflated.size()) != Z_OK ||
      inflatedSize != bytes.size() || changes::Sha256Hex(bytes) != sha256) {
    return std::nullopt;
  }
  return bytes;
}

Result<int> SqliteHistoryStore::AddRevision(const NewRevision& revision) {
  if (const std::optional<std::string> problem = RevisionProblem(revision)) {
    return StoreError{m_path + ": revision refused: " + *problem};
  }
  Transaction transaction(m_db);
  if (!transaction.ok()) return StoreError{m_path + ": " + transaction.error()};
  const Result<int64_t> settings = StoreContent(revision.settingsText);
  if (!settings) return StoreError{settings.error()};
  const Result<int64_t> security = StoreContent(EncodeSecurityDigests(revision.security));
  if (!security) return StoreError{security.error()};
  Statement next(m_db, "SELECT coalesce(max(number), 0) + 1 FROM revisions WHERE mac = ?");
  next.Bind(1, revision.mac);
  if (!next.Step()) return Failure("cannot number a revision");
  const int64_t number = next.Integer(0);
  Statement insert(
      m_db,
      "INSERT INTO revisions (mac, number, time, user, host, operation, result, "
      "firmware, settings, security, bench_run) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  insert.Bind(1, revision.mac)
      .Bind(2, number)
      .Bind(3, revision.stamp.time)
      .Bind(4, revision.stamp.user)
      .Bind(5, revision.stamp.host)
      .Bind(6, revision.operation)
      .Bind(7, revision.result)
      .Bind(8, revision.firmware)
      .Bind(9, *settings)
      .Bind(10, *security);
  if (revision.benchRun) {
    insert.Bind(11, *revision.benchRun);
  } else {
    insert.BindNull(11);
  }
  if (!insert.Run()) return StoreError{m_path + ": cannot add a revision: " + insert.error()};
  if (!transaction.Commit()) return StoreError{m_path + ": " + transaction.error()};
  return static_cast<int>(number);
}

Result<std::vector<PhoneInfo>> SqliteHistoryStore::Phones() {
  Statement select(m_db, std::string("SELECT counts.revisions, ") + kRevisionColumns +
                             " FROM (SELECT mac, count(*) AS revisions, max(number) AS last"
                             " FROM revisions GROUP BY mac) AS counts"
                             " JOIN revisions AS r ON r.mac = counts.mac AND r.number = counts.last"
                             " ORDER BY r.mac");
  std::vector<PhoneInfo> phones;
  while (select.Step()) {
    PhoneInfo phone;
    phone.revisions = static_cast<int>(select.Integer(0));
    phone.last = RevisionFrom(select, 1);
    phone.mac = phone.last.mac;
    phones.push_back(std::move(phone));
  }
  if (!select.ok()) return Failure("cannot list the phones");
  return phones;
}

Result<std::vector<RevisionInfo>> SqliteHistoryStore::Revisions(std::string_view mac) {
  Statement select(m_db, std::string("SELECT ") + kRevisionColumns +
                             " FROM revisions AS r WHERE r.mac = ? ORDER BY r.number");
  select.Bind(1, mac);
  std::vector<RevisionInfo> revisions;
  while (select.Step()) revisions.push_back(RevisionFrom(select));
  if (!select.ok()) return Failure("cannot list the revisions");
  return revisions;
}

Result<std::optional<Revision>> SqliteHistoryStore::FindRevision(std::string_view mac, int number) {
  Statement select(m_db, std::string("SELECT ") + kRevisionColumns +
                             ", settings.sha256, settings.size, settings.deflated,"
                             " security.sha256, security.size, security.deflated"
                             " FROM revisions AS r"
                             " JOIN contents AS settings ON settings.id = r.settings"
                             " JOIN contents AS security ON security.id = r.security"
                             " WHERE r.mac = ? AND r.number = ?");
  select.Bind(1, mac).Bind(2, static_cast<int64_t>(number));
  if (!select.Step()) {
    if (!select.ok()) return Failure("cannot read a revision");
    return std::optional<Revision>();
  }
  Revision revision;
  revision.info = RevisionFrom(select);
  std::optional<std::string> settings = Inflate(select, 9);
  std::optional<std::string> securityBytes = Inflate(select, 12);
  std::optional<changes::SecurityDigests> security;
  if (securityBytes) security = DecodeSecurityDigests(*securityBytes);
  if (!settings || !security) {
    return StoreError{m_path + ": revision " + std::string(mac) + "@" + std::to_string(number) +
                      " is damaged"};
  }
  revision.settingsText = std::move(*settings);
  revision.security = std::move(*security);
  return std::optional<Revision>(std::move(revision));
}

Result<int64_t> SqliteHistoryStore::AddAudit(const AuditEntry& entry) {
  if (const std::optional<std::string> problem = AuditProblem(entry)) {
    return StoreError{m_path + ": audit row refused: " + *problem};
  }
  Transaction transaction(m_db);
  Statement insert(m_db,
                   "INSERT INTO audit (time, user, host, mac, operation, result, changed)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?)");
  insert.Bind(1, entry.stamp.time)
      .Bind(2, entry.stamp.user)
      .Bind(3, entry.stamp.host)
      .Bind(4, entry.mac)
      .Bind(5, entry.operation)
      .Bind(6, entry.result)
      .Bind(7, JoinNames(entry.changed));
  if (!transaction.ok() || !insert.Run() || !transaction.Commit()) {
    return StoreError{m_path + ": cannot add to the audit log: " +
                      (insert.ok() ? transaction.error() : insert.error())};
  }
  return static_cast<int64_t>(sqlite3_last_insert_rowid(m_db));
}

Result<std::vector<AuditEntry>> SqliteHistoryStore::Audit(const AuditQuery& query) {
  Statement select(m_db,
                   "SELECT id, time, user, host, mac, operation, result, changed FROM audit"
                   " WHERE (?1 = '' OR mac = ?1) AND (?2 = '' OR time >= ?2) ORDER BY id");
  select.Bind(1, query.mac).Bind(2, query.since);
  std::vector<AuditEntry> entries;
  while (select.Step()) {
    AuditEntry entry;
    entry.id = select.Integer(0);
    entry.stamp = {select.Text(1), select.Text(2), select.Text(3)};
    entry.mac = select.Text(4);
    entry.operation = select.Text(5);
    entry.result = select.Text(6);
    entry.changed = SplitNames(select.Text(7));
    entries.push_back(std::move(entry));
  }
  if (!select.ok()) return Failure("cannot read the audit log");
  return entries;
}

Result<int64_t> SqliteHistoryStore::StartBenchRun(std::string_view time) {
  Transaction transaction(m_db);
  Statement insert(m_db, "INSERT INTO bench_runs (started) VALUES (?)");
  insert.Bind(1, time);
  if (!transaction.ok() || !insert.Run() || !transaction.Commit()) {
    return Failure("cannot start a bench run");
  }
  return static_cast<int64_t>(sqlite3_last_insert_rowid(m_db));
}

Result<Done> SqliteHistoryStore::EndBenchRun(int64_t id, std::string_view time) {
  Transaction transaction(m_db);
  Statement update(m_db, "UPDATE bench_runs SET ended = ? WHERE id = ?");
  update.Bind(1, time).Bind(2, id);
  if (!transaction.ok() || !update.Run()) return Failure("cannot end a bench run");
  if (sqlite3_changes(m_db) != 1) {
    return StoreError{m_path + ": no bench run " + std::to_string(id)};
  }
  if (!transaction.Commit()) return Failure("cannot end a bench run");
  return Done{};
}

Result<std::vector<BenchRun>> SqliteHistoryStore::BenchRuns() {
  Statement select(m_db, "SELECT id, started, ended FROM bench_runs ORDER BY id");
  std::vector<BenchRun> runs;
  while (select.Step()) runs.push_back({select.Integer(0), select.Text(1), select.Text(2)});
  if (!select.ok()) return Failure("cannot list the bench runs");
  return runs;
}

Result<int64_t> SqliteHistoryStore::AddBenchPhone(const BenchPhone& phone) {
  // A phone that did not tell a MAC address has its row all the same, without one.
  if (!phone.mac.empty() && NormalizeMac(phone.mac) != phone.mac) {
    return StoreError{m_path + ": cannot add a bench row: \"" + phone.mac + "\" is no MAC address"};
  }
  Transaction transaction(m_db);
  Statement run(m_db, "SELECT count(*) FROM bench_runs WHERE id = ?");
  run.Bind(1, phone.run);
  if (!transaction.ok() || !run.Step()) return Failure("cannot add a bench row");
  if (run.Integer(0) != 1)
    return StoreError{m_path + ": no bench run " + std::to_string(phone.run)};
  Statement insert(m_db,
                   "INSERT INTO bench_phones (run, mac, group_name, time, result, step, error, "
                   "changed, firmware_before, firmware_after, firmware_action, duration_ms, "
                   "revision, rendered_digest) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  insert.Bind(1, phone.run)
      .Bind(2, phone.mac)
      .Bind(3, phone.group)
      .Bind(4, phone.time)
      .Bind(5, phone.result)
      .Bind(6, phone.step)
      .Bind(7, phone.error)
      .Bind(8, static_cast<int64_t>(phone.changed))
      .Bind(9, phone.firmwareBefore)
      .Bind(10, phone.firmwareAfter)
      .Bind(11, phone.firmwareAction)
      .Bind(12, phone.durationMs)
      .Bind(13, static_cast<int64_t>(phone.revision))
      .Bind(14, phone.renderedDigest);
  if (!insert.Run() || !transaction.Commit()) return Failure("cannot add a bench row");
  return static_cast<int64_t>(sqlite3_last_insert_rowid(m_db));
}

Result<std::vector<BenchPhone>> SqliteHistoryStore::BenchPhones(const std::vector<int64_t>& runs,
                                                                std::string_view mac) {
  std::string sql =
      "SELECT id, run, mac, group_name, time, result, step, error, changed, firmware_before, "
      "firmware_after, firmware_action, duration_ms, revision, rendered_digest FROM bench_phones "
      "WHERE (? = '' OR mac = ?)";
  if (!runs.empty()) {
    sql += " AND run IN (";
    for (size_t i = 0; i < runs.size(); ++i) sql += i == 0 ? "?" : ", ?";
    sql += ")";
  }
  sql += " ORDER BY id";
  Statement select(m_db, sql);
  select.Bind(1, mac).Bind(2, mac);
  for (size_t i = 0; i < runs.size(); ++i) select.Bind(static_cast<int>(i) + 3, runs[i]);
  std::vector<BenchPhone> phones;
  while (select.Step()) {
    BenchPhone phone;
    phone.id = select.Integer(0);
    phone.run = select.Integer(1);
    phone.mac = select.Text(2);
    phone.group = select.Text(3);
    phone.time = select.Text(4);
    phone.result = select.Text(5);
    phone.step = select.Text(6);
    phone.error = select.Text(7);
    phone.changed = static_cast<int>(select.Integer(8));
    phone.firmwareBefore = select.Text(9);
    phone.firmwareAfter = select.Text(10);
    phone.firmwareAction = select.Text(11);
    phone.durationMs = select.Integer(12);
    phone.revision = static_cast<int>(select.Integer(13));
    phone.renderedDigest = select.Text(14);
    phones.push_back(std::move(phone));
  }
  if (!select.ok()) return Failure("cannot read the bench rows");
  return phones;
}

}  // namespace mivo::history
