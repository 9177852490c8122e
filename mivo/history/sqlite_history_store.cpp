/*
 * Keeps a local history in one SQLite file: revisions of phone settings with their security
 * digests, an audit log, and bench runs with their per-phone rows. Open checks the folder and the
 * side files, opens the database through an owner-only file system, migrates the schema while
 * settling the digest key kept in a key file beside the database, then switches to write-ahead
 * logging. Contents are stored once by SHA-256 and compressed; settings may be stored as a delta
 * against the phone's last settings. Each write runs in one Transaction, and every failure goes
 * through Failure, which marks busy or locked errors.
 */
#include "history/sqlite_history_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <thread>

#include "changes/settings_digest.h"
#include "history/content_codec.h"
#include "history/digest_key_file.h"
#include "history/owner_only_files.h"
#include "history/owner_only_vfs.h"
#include "history/revision_record.h"
#include "history/sqlite_schema.h"
#include "history/sqlite_statement.h"
#include "history/state_directory.h"

namespace mivo::history {
namespace {

// Length of the key that files at schema versions 1 and 2 keep inside them; a key of any other
// length there is reported as damaged.
constexpr size_t kPlainKeySize = 32;

// The columns RevisionFrom reads, of revisions as `r`.
constexpr const char* kRevisionColumns =
    "r.mac AS mac, r.number AS number, r.time AS time, r.user AS user, r.host AS host, "
    "r.operation AS operation, r.result AS result, r.firmware AS firmware, "
    "r.bench_run AS bench_run, r.port AS port";

// The content whose columns are PREFIX_sha256, PREFIX_size, PREFIX_format, PREFIX_data;
// nullopt when they are NULL (no such row).
std::optional<StoredContent> ContentFrom(const Statement& row, const std::string& prefix) {
  // A NULL size stands for the whole missing row, as the LEFT JOIN of a settings base leaves it
  // when the settings are whole.
  if (!row.OptionalInteger(prefix + "_size")) return std::nullopt;
  return StoredContent{row.Text(prefix + "_sha256"), row.Integer(prefix + "_size"),
                       row.Integer(prefix + "_format"), row.Text(prefix + "_data")};
}

RevisionInfo RevisionFrom(const Statement& row) {
  // Columns are read by the aliases in kRevisionColumns, so every query passed here must select
  // them under those names.
  RevisionInfo info;
  info.mac = row.Text("mac");
  info.number = static_cast<int>(row.Integer("number"));
  info.stamp = {row.Text("time"), row.Text("user"), row.Text("host")};
  info.operation = row.Text("operation");
  info.result = row.Text("result");
  info.firmware = row.Text("firmware");
  // A NULL bench_run stays an empty optional.
  info.benchRun = row.OptionalInteger("bench_run");
  info.port = row.Text("port");
  return info;
}

// An empty list gives an empty string. For audit rows, AuditProblem refuses empty names and names
// holding whitespace, so SplitNames gives the same list back.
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
  // Empty pieces are skipped: "a  b" gives {a, b}, and an empty string gives an empty list.
  while (start < joined.size()) {
    size_t end = joined.find(' ', start);
    if (end == std::string::npos) end = joined.size();
    if (end > start) names.push_back(joined.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

}  // namespace

Result<std::unique_ptr<SqliteHistoryStore>> SqliteHistoryStore::Open(const std::string& path) {
  // The folder is checked before any file is made in it.
  if (const std::optional<std::string> problem = FolderProblem(FolderOf(path))) {
    return StoreError{*problem};
  }
  // Every file SQLite may open beside the database, checked here for a message that
  // says why; the file system below refuses them again should one appear later.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    // Only an error stops the open here; the found or not-found answer is not used.
    const Result<bool> found = CheckOwnerOnlyFile(path + suffix);
    if (!found) return StoreError{found.error()};
  }
  // The database file has to exist already, because the open flags below lack SQLITE_OPEN_CREATE.
  if (Result<Done> made = EnsureOwnerOnlyFile(path); !made) return StoreError{made.error()};
  sqlite3* db = nullptr;
  const int status = sqlite3_open_v2(
      path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
      OwnerOnlyVfsName());
  // The store owns the handle even when the open failed, so Failure can read its message and the
  // destructor closes it.
  std::unique_ptr<SqliteHistoryStore> store(new SqliteHistoryStore(db, path));
  if (status != SQLITE_OK) return store->Failure("cannot open");
  // Set before the migration so that the schema step, too, waits on other processes' writes.
  store->SetWriteWait(kDefaultWriteWait);
  std::string error;
  // secure_delete: what a migration removes (the digest key of an older file) is
  // overwritten, not left in free pages.
  if (!Execute(db, "PRAGMA foreign_keys = ON; PRAGMA secure_delete = ON", error)) {
    return StoreError{path + ": " + error};
  }
  bool keyLeftTheFile = false;
  // The schema first: a file that is refused must stay as it was, and the journal mode
  // below is written into the file.
  const Result<Done> migrated = MigrateSchema(db, path, [&](int64_t version) {
    // Version 0 is a new file. Versions 1 and 2 hold the key inside the file; the migration
    // removes it, and that is why a checkpoint follows below.
    keyLeftTheFile = version > 0 && version < 3;
    return store->SettleKey(version);
  });
  // The busy mark is kept so a caller can tell that a retry may succeed.
  if (!migrated) return StoreError{migrated.error(), migrated.busy()};
  // Switching a new file to the write-ahead log takes it whole for a moment: processes
  // opening it at the same time find it busy, and the busy handler does not wait for
  // that; they try again within the write wait.
  for (const auto deadline = std::chrono::steady_clock::now() + kDefaultWriteWait;;) {
    Statement wal(db, "PRAGMA journal_mode = WAL");
    wal.Run();
    if (wal.ok()) break;
    if (!wal.busy() || std::chrono::steady_clock::now() > deadline) {
      return StoreError{path + ": " + wal.error(), wal.busy()};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Set after the journal mode: with WAL, NORMAL syncs at checkpoints rather than at every commit.
  if (!Execute(db, "PRAGMA synchronous = NORMAL", error)) return StoreError{path + ": " + error};
  if (keyLeftTheFile) {
    // The pages that held the key, zeroed by the migration, into the file; the log that
    // may still hold their old content emptied.
    Statement checkpoint(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    checkpoint.Run();
  }
  return store;
}

// PrepareHistoryPath chooses the path; its error is passed on unchanged.
Result<std::unique_ptr<SqliteHistoryStore>> SqliteHistoryStore::OpenDefault() {
  const Result<std::string> path = PrepareHistoryPath();
  if (!path) return StoreError{path.error()};
  return Open(*path);
}

SqliteHistoryStore::SqliteHistoryStore(sqlite3* db, std::string path)
    : m_db(db), m_path(std::move(path)) {}

SqliteHistoryStore::~SqliteHistoryStore() {
  // The cached statement is finalized first, since sqlite3_close_v2 keeps a connection with live
  // statements open as a zombie until they are gone.
  m_findRevision.reset();
  sqlite3_close_v2(m_db);
}

void SqliteHistoryStore::SetWriteWait(std::chrono::milliseconds wait) {
  // Negative waits become 0, which turns the busy handler off so that busy answers return at once.
  sqlite3_busy_timeout(m_db, static_cast<int>(std::max<int64_t>(0, wait.count())));
}

StoreError SqliteHistoryStore::Failure(const std::string& what) const {
  // Masking to the low byte turns an extended code into its primary code, so every busy or locked
  // variant is marked busy.
  const int code = sqlite3_extended_errcode(m_db) & 0xFF;
  return StoreError{m_path + ": " + what + ": " + sqlite3_errmsg(m_db),
                    code == SQLITE_BUSY || code == SQLITE_LOCKED};
}

// Same message shape as above, but the text and the busy mark come from the failed statement
// itself.
StoreError SqliteHistoryStore::Failure(const std::string& what, const Statement& failed) const {
  return StoreError{m_path + ": " + what + ": " + failed.error(), failed.busy()};
}

StoreError SqliteHistoryStore::Failure(const std::string& what, const Transaction& failed) const {
  return StoreError{m_path + ": " + what + ": " + failed.error(), failed.busy()};
}

// Sets m_key according to the version the migration found. Version 0 is a new file, versions of 3
// and up keep the key only in the key file, and versions 1 and 2 hold it inside the database.
Result<Done> SqliteHistoryStore::SettleKey(int64_t version) {
  const std::string keyPath = KeyFilePath(m_path);
  if (version >= 3 || version == 0) {
    Result<std::optional<std::vector<uint8_t>>> found = ReadKeyFile(keyPath);
    if (!found) return StoreError{found.error()};
    // An existing key file is taken as it is, also for a new database.
    if (*found) {
      m_key = std::move(**found);
      return Done{};
    }
    // A file of version 3 or above without its key file is refused, because a fresh key would
    // match none of its stored digests.
    if (version != 0) {
      return StoreError{"the digest key of " + m_path + " is missing: it is kept in " + keyPath +
                        ", which is not there; without it no stored digest and no plan would "
                        "match. Put the key file back beside the history (a copy of the "
                        "history file alone does not carry it), or start a new history"};
    }
    const Result<std::vector<uint8_t>> key = NewDigestKey();
    if (!key) return StoreError{key.error()};
    // WriteKeyFileOnce gives back the key the file ends up holding, and m_key takes that value.
    Result<std::vector<uint8_t>> written = WriteKeyFileOnce(keyPath, *key);
    if (!written) return StoreError{written.error()};
    m_key = std::move(*written);
    return Done{};
  }
  // A file made before the key file: its key moves out (once; the migration step then
  // drops it from the file) and keeps its plain digests, so what is stored still matches.
  Statement select(m_db, "SELECT key FROM digest_key WHERE id = 1");
  const bool found = select.Step();
  std::string inside = found ? select.Text("key") : std::string();
  if (!select.ok()) return Failure("cannot read the digest key", select);
  std::vector<uint8_t> key(inside.begin(), inside.end());
  // With no key row, the old file gets a fresh key; an existing row is accepted only at the plain
  // key length.
  if (!found) {
    Result<std::vector<uint8_t>> fresh = NewDigestKey();
    if (!fresh) return StoreError{fresh.error()};
    key = std::move(*fresh);
  } else if (key.size() != kPlainKeySize) {
    return StoreError{m_path + ": the digest key is damaged"};
  }
  Result<std::vector<uint8_t>> written = WriteKeyFileOnce(keyPath, key);
  if (!written) return StoreError{written.error()};
  // Only an old file that had its own key can conflict with the key file. A fresh key simply gives
  // way to the one the key file already holds.
  if (found && *written != key) {
    return StoreError{keyPath + " holds another digest key than " + m_path +
                      " does: the key file belongs to another history; move it away"};
  }
  m_key = std::move(*written);
  return Done{};
}

// The coalesce picks the base of the last settings when they are a delta, else the last settings
// themselves. A delta is therefore taken against a whole content, which keeps deltas one level
// deep.
Result<std::optional<DeltaBase>> SqliteHistoryStore::DeltaBaseOf(std::string_view mac) {
  // The base of the phone's last settings: that content itself when it is kept whole.
  Statement select(m_db,
                   "SELECT base.id AS id, base.sha256 AS base_sha256, base.size AS base_size,"
                   " base.format AS base_format, base.data AS base_data FROM revisions AS r"
                   " JOIN contents AS last ON last.id = r.settings"
                   " JOIN contents AS base ON base.id = coalesce(last.base, last.id)"
                   " WHERE r.mac = :mac ORDER BY r.number DESC LIMIT 1");
  select.Bind(":mac", mac);
  const bool found = select.Step();
  if (!select.ok()) return Failure("cannot read the last revision", select);
  // A MAC with no revision yet has no base, so its settings are kept whole.
  if (!found) return std::optional<DeltaBase>();
  const std::optional<StoredContent> base = ContentFrom(select, "base");
  const std::optional<std::string> text = base ? UnpackContent(*base) : std::nullopt;
  // A damaged or newer base is no base: the revision is kept whole.
  if (!text) return std::optional<DeltaBase>();
  // Hands PackRevision the base id, its unpacked text and the size of its stored data.
  return std::optional<DeltaBase>(DeltaBase{select.Integer("id"), *text, base->data.size()});
}

Result<int64_t> SqliteHistoryStore::StoreContent(std::string_view bytes, std::string_view deltaOf) {
  const std::string sha256 = changes::Sha256Hex(bytes);
  // Identical bytes are kept once: a known hash returns the existing id, in whatever format that
  // content was stored.
  Statement known(m_db, "SELECT id FROM contents WHERE sha256 = :sha256");
  known.Bind(":sha256", sha256);
  if (known.Step()) return known.Integer("id");
  // A Step that returned false with ok() still true only means that no such content exists yet.
  if (!known.ok()) return Failure("cannot store a revision", known);
  std::optional<DeltaBase> deltaBase;
  if (!deltaOf.empty()) {
    Result<std::optional<DeltaBase>> found = DeltaBaseOf(deltaOf);
    if (!found) return StoreError{found.error(), found.busy()};
    deltaBase = std::move(*found);
  }
  // PackRevision chooses between delta and whole. packed->base is set only when it chose a delta,
  // and that also selects the format written below.
  const std::optional<PackedContent> packed = PackRevision(bytes, deltaBase);
  if (!packed) return StoreError{m_path + ": cannot compress a revision"};
  Statement insert(m_db,
                   "INSERT INTO contents (sha256, size, format, base, data)"
                   " VALUES (:sha256, :size, :format, :base, :data)");
  insert.Bind(":sha256", sha256)
      .Bind(":size", static_cast<int64_t>(bytes.size()))
      .Bind(":format",
            static_cast<int64_t>(packed->base ? ContentFormat::kZstdDelta : ContentFormat::kZstd))
      .Bind(":base", packed->base)
      .BindBlob(":data", packed->data);
  if (!insert.Run()) return Failure("cannot store a revision", insert);
  // The id of the new row, read on the same connection inside the caller's transaction.
  return static_cast<int64_t>(sqlite3_last_insert_rowid(m_db));
}

Result<int> SqliteHistoryStore::AddRevision(const NewRevision& revision) {
  if (const std::optional<std::string> problem = RevisionProblem(revision)) {
    return StoreError{m_path + ": revision refused: " + *problem};
  }
  // Both contents and the revision row are written under this one transaction, and any failure
  // returns before Commit.
  Transaction transaction(m_db);
  if (!transaction.ok()) return Failure("cannot add a revision", transaction);
  // Settings are offered as a delta against this MAC's last settings, while the security digests
  // are always kept whole.
  const Result<int64_t> settings = StoreContent(revision.settingsText, revision.mac);
  if (!settings) return StoreError{settings.error(), settings.busy()};
  const Result<int64_t> security = StoreContent(EncodeSecurityDigests(revision.security));
  if (!security) return StoreError{security.error(), security.busy()};
  // Numbers run per MAC starting at 1. The first revision of a phone gets coalesce(NULL, 0) + 1 =
  // 1, and each later one gets max + 1, read inside the same transaction that inserts it.
  Statement next(m_db,
                 "SELECT coalesce(max(number), 0) + 1 AS next FROM revisions WHERE mac = :mac");
  next.Bind(":mac", revision.mac);
  const bool numbered = next.Step();
  const int64_t number = numbered ? next.Integer("next") : 0;
  // A missing result row counts as a failure, the same as a failed step.
  if (!numbered || !next.ok()) return Failure("cannot number a revision", next);
  Statement insert(m_db,
                   "INSERT INTO revisions (mac, number, time, user, host, operation, result, "
                   "firmware, settings, security, bench_run, port) VALUES (:mac, :number, "
                   ":time, :user, :host, :operation, :result, :firmware, :settings, :security, "
                   ":bench_run, :port)");
  insert.Bind(":mac", revision.mac)
      .Bind(":number", number)
      .Bind(":time", revision.stamp.time)
      .Bind(":user", revision.stamp.user)
      .Bind(":host", revision.stamp.host)
      .Bind(":operation", revision.operation)
      .Bind(":result", revision.result)
      .Bind(":firmware", revision.firmware)
      .Bind(":settings", *settings)
      .Bind(":security", *security)
      .Bind(":bench_run", revision.benchRun)
      .Bind(":port", revision.port);
  if (!insert.Run()) return Failure("cannot add a revision", insert);
  if (!transaction.Commit()) return Failure("cannot add a revision", transaction);
  return static_cast<int>(number);
}

Result<std::vector<PhoneInfo>> SqliteHistoryStore::Phones() {
  // The subquery counts each MAC's revisions and finds its highest number, and joining back gives
  // that last revision's columns. Example: a phone with revisions 1 to 4 yields revisions = 4 with
  // the columns of number 4.
  Statement select(m_db, std::string("SELECT counts.revisions AS revisions, ") + kRevisionColumns +
                             " FROM (SELECT mac, count(*) AS revisions, max(number) AS last"
                             " FROM revisions GROUP BY mac) AS counts"
                             " JOIN revisions AS r ON r.mac = counts.mac AND r.number = counts.last"
                             " ORDER BY r.mac");
  std::vector<PhoneInfo> phones;
  while (select.Step()) {
    PhoneInfo phone;
    phone.revisions = static_cast<int>(select.Integer("revisions"));
    phone.last = RevisionFrom(select);
    phone.mac = phone.last.mac;
    phones.push_back(std::move(phone));
  }
  // Step returns false both at the end and on an error; ok() tells the two apart.
  if (!select.ok()) return Failure("cannot list the phones", select);
  return phones;
}

Result<std::vector<RevisionInfo>> SqliteHistoryStore::Revisions(std::string_view mac) {
  Statement select(m_db, std::string("SELECT ") + kRevisionColumns +
                             " FROM revisions AS r WHERE r.mac = :mac ORDER BY r.number");
  select.Bind(":mac", mac);
  std::vector<RevisionInfo> revisions;
  while (select.Step()) revisions.push_back(RevisionFrom(select));
  if (!select.ok()) return Failure("cannot list the revisions", select);
  return revisions;
}

Result<std::optional<Revision>> SqliteHistoryStore::FindRevision(std::string_view mac, int number) {
  // The statement is prepared once, kept in m_findRevision, and rebound on each call.
  if (!m_findRevision) {
    auto prepared = std::make_unique<Statement>(m_db, RevisionQuery(kRevisionColumns));
    // Not kept when it failed: the next question prepares it again.
    if (!prepared->ok()) return Failure("cannot read a revision", *prepared);
    m_findRevision = std::move(prepared);
  }
  Statement& select = *m_findRevision;
  // Reset on every way out: a statement left stepped would hold its read open.
  struct Rewind {
    Statement& statement;
    ~Rewind() { statement.Reset(); }
  } rewind{select};
  select.Bind(":mac", mac).Bind(":number", static_cast<int64_t>(number));
  if (!select.Step()) {
    if (!select.ok()) return Failure("cannot read a revision", select);
    // A revision that does not exist is not an error; it gives an empty optional.
    return std::optional<Revision>();
  }
  Revision revision;
  revision.info = RevisionFrom(select);
  // settings_base is NULL when the settings are kept whole, and then UnpackContent is given no
  // base.
  const std::optional<StoredContent> settingsBase = ContentFrom(select, "settings_base");
  std::optional<std::string> settings =
      UnpackContent(*ContentFrom(select, "settings"), settingsBase ? &*settingsBase : nullptr);
  std::optional<std::string> securityBytes = UnpackContent(*ContentFrom(select, "security"));
  // Checked after all the column reads and before the unpacked values are used.
  if (!select.ok()) return Failure("cannot read a revision", select);
  std::optional<changes::SecurityDigests> security;
  if (securityBytes) security = DecodeSecurityDigests(*securityBytes);
  // If the settings do not unpack, or the digest bytes fail to unpack or have the wrong length,
  // the revision is reported as damaged ("MAC@number") rather than returned in part.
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
  if (!transaction.ok()) return Failure("cannot add to the audit log", transaction);
  Statement insert(m_db,
                   "INSERT INTO audit (time, user, host, mac, operation, result, changed, port)"
                   " VALUES (:time, :user, :host, :mac, :operation, :result, :changed, :port)");
  insert.Bind(":time", entry.stamp.time)
      .Bind(":user", entry.stamp.user)
      .Bind(":host", entry.stamp.host)
      .Bind(":mac", entry.mac)
      .Bind(":operation", entry.operation)
      .Bind(":result", entry.result)
      .Bind(":changed", JoinNames(entry.changed))
      .Bind(":port", entry.port);
  if (!insert.Run()) return Failure("cannot add to the audit log", insert);
  if (!transaction.Commit()) return Failure("cannot add to the audit log", transaction);
  return static_cast<int64_t>(sqlite3_last_insert_rowid(m_db));
}

Result<std::vector<AuditEntry>> SqliteHistoryStore::Audit(const AuditQuery& query) {
  std::vector<AuditEntry> entries;
  // This callback always asks for more, so every matching row is collected.
  const Result<Done> read = ForEachAudit(query, [&entries](const AuditEntry& entry) {
    entries.push_back(entry);
    return true;
  });
  if (!read) return StoreError{read.error()};
  return entries;
}

Result<Done> SqliteHistoryStore::ForEachAudit(const AuditQuery& query,
                                              const std::function<bool(const AuditEntry&)>& row) {
  // One statement stepped row by row: SQLite hands each row as it reads it.
  Statement select(m_db,
                   "SELECT id, time, user, host, mac, operation, result, changed, port FROM audit"
                   " WHERE (:mac = '' OR mac = :mac) AND (:since = '' OR time >= :since)"
                   " AND (:last = 0 OR id >= (SELECT MIN(id) FROM (SELECT id FROM audit"
                   " WHERE (:mac = '' OR mac = :mac) AND (:since = '' OR time >= :since)"
                   " ORDER BY id DESC LIMIT :last)))"
                   " ORDER BY id");
  // An empty mac, an empty since, or last = 0 each turn their filter off. With last = N, the inner
  // query takes the N highest matching ids, and the outer query keeps ids from the smallest of
  // those upward. Example: matching ids 3, 7 and 9 with last = 2 give 7 and 9, in that order.
  select.Bind(":mac", query.mac).Bind(":since", query.since).Bind(":last", query.last);
  while (select.Step()) {
    AuditEntry entry;
    entry.id = select.Integer("id");
    entry.stamp = {select.Text("time"), select.Text("user"), select.Text("host")};
    entry.mac = select.Text("mac");
    entry.operation = select.Text("operation");
    entry.result = select.Text("result");
    entry.changed = SplitNames(select.Text("changed"));
    entry.port = select.Text("port");
    // A false from the callback stops the read; the remaining rows are not read, and the result is
    // still Done.
    if (!row(entry)) return Done{};
  }
  if (!select.ok()) return Failure("cannot read the audit log", select);
  return Done{};
}

Result<int64_t> SqliteHistoryStore::StartBenchRun(std::string_view time) {
  Transaction transaction(m_db);
  if (!transaction.ok()) return Failure("cannot start a bench run", transaction);
  Statement insert(m_db, "INSERT INTO bench_runs (started) VALUES (:started)");
  insert.Bind(":started", time);
  if (!insert.Run()) return Failure("cannot start a bench run", insert);
  if (!transaction.Commit()) return Failure("cannot start a bench run", transaction);
  return static_cast<int64_t>(sqlite3_last_insert_rowid(m_db));
}

Result<Done> SqliteHistoryStore::EndBenchRun(int64_t id, std::string_view time) {
  Transaction transaction(m_db);
  if (!transaction.ok()) return Failure("cannot end a bench run", transaction);
  Statement update(m_db, "UPDATE bench_runs SET ended = :ended WHERE id = :id");
  update.Bind(":ended", time).Bind(":id", id);
  if (!update.Run()) return Failure("cannot end a bench run", update);
  // An UPDATE that matches no row still succeeds, so the change count is what reveals an unknown
  // id; returning here skips the Commit.
  if (sqlite3_changes(m_db) != 1) {
    return StoreError{m_path + ": no bench run " + std::to_string(id)};
  }
  if (!transaction.Commit()) return Failure("cannot end a bench run", transaction);
  return Done{};
}

Result<std::vector<BenchRun>> SqliteHistoryStore::BenchRuns() {
  Statement select(m_db, "SELECT id, started, ended FROM bench_runs ORDER BY id");
  std::vector<BenchRun> runs;
  while (select.Step()) {
    runs.push_back({select.Integer("id"), select.Text("started"), select.Text("ended")});
  }
  if (!select.ok()) return Failure("cannot list the bench runs", select);
  return runs;
}

Result<int64_t> SqliteHistoryStore::AddBenchPhone(const BenchPhone& phone) {
  // A phone that did not tell a MAC address has its row all the same, without one.
  if (!phone.mac.empty() && NormalizeMac(phone.mac) != phone.mac) {
    return StoreError{m_path + ": cannot add a bench row: \"" + phone.mac + "\" is no MAC address"};
  }
  Transaction transaction(m_db);
  if (!transaction.ok()) return Failure("cannot add a bench row", transaction);
  // The run is counted in the same transaction as the insert, so an unknown run gives an error
  // that names its id.
  Statement run(m_db, "SELECT count(*) AS runs FROM bench_runs WHERE id = :run");
  run.Bind(":run", phone.run);
  const bool counted = run.Step();
  const int64_t runs = counted ? run.Integer("runs") : 0;
  if (!counted || !run.ok()) return Failure("cannot add a bench row", run);
  if (runs != 1) return StoreError{m_path + ": no bench run " + std::to_string(phone.run)};
  Statement insert(m_db,
                   "INSERT INTO bench_phones (run, mac, group_name, time, result, step, error, "
                   "changed, firmware_before, firmware_after, firmware_action, duration_ms, "
                   "revision, rendered_digest, port, rejected) VALUES (:run, :mac, :group_name, "
                   ":time, :result, :step, :error, :changed, :firmware_before, :firmware_after, "
                   ":firmware_action, :duration_ms, :revision, :rendered_digest, :port, "
                   ":rejected)");
  // changed and revision are widened to int64_t for binding, and the rejected names are
  // space-joined the same way audit names are.
  insert.Bind(":run", phone.run)
      .Bind(":mac", phone.mac)
      .Bind(":group_name", phone.group)
      .Bind(":time", phone.time)
      .Bind(":result", phone.result)
      .Bind(":step", phone.step)
      .Bind(":error", phone.error)
      .Bind(":changed", static_cast<int64_t>(phone.changed))
      .Bind(":firmware_before", phone.firmwareBefore)
      .Bind(":firmware_after", phone.firmwareAfter)
      .Bind(":firmware_action", phone.firmwareAction)
      .Bind(":duration_ms", phone.durationMs)
      .Bind(":revision", static_cast<int64_t>(phone.revision))
      .Bind(":rendered_digest", phone.renderedDigest)
      .Bind(":port", phone.port)
      .Bind(":rejected", JoinNames(phone.rejected));
  if (!insert.Run()) return Failure("cannot add a bench row", insert);
  if (!transaction.Commit()) return Failure("cannot add a bench row", transaction);
  return static_cast<int64_t>(sqlite3_last_insert_rowid(m_db));
}

Result<std::vector<BenchPhone>> SqliteHistoryStore::BenchPhones(const std::vector<int64_t>& runs,
                                                                std::string_view mac) {
  std::string sql =
      "SELECT id, run, mac, group_name, time, result, step, error, changed, firmware_before, "
      "firmware_after, firmware_action, duration_ms, revision, rendered_digest, port, rejected "
      "FROM bench_phones WHERE (:mac = '' OR mac = :mac)";
  if (!runs.empty()) {
    sql += " AND run IN (";
    // One placeholder is added per run id, so runs {5, 8} give "AND run IN (:run0, :run1)". An
    // empty list adds no run filter, and the rows of every run are listed.
    for (size_t i = 0; i < runs.size(); ++i) {
      sql += (i == 0 ? ":run" : ", :run") + std::to_string(i);
    }
    sql += ")";
  }
  sql += " ORDER BY id";
  Statement select(m_db, sql);
  select.Bind(":mac", mac);
  // The placeholders are bound in the same order as they were written, and :mac is bound even when
  // it is empty.
  for (size_t i = 0; i < runs.size(); ++i) select.Bind(":run" + std::to_string(i), runs[i]);
  std::vector<BenchPhone> phones;
  while (select.Step()) {
    BenchPhone phone;
    phone.id = select.Integer("id");
    phone.run = select.Integer("run");
    phone.mac = select.Text("mac");
    phone.group = select.Text("group_name");
    phone.time = select.Text("time");
    phone.result = select.Text("result");
    phone.step = select.Text("step");
    phone.error = select.Text("error");
    phone.changed = static_cast<int>(select.Integer("changed"));
    phone.firmwareBefore = select.Text("firmware_before");
    phone.firmwareAfter = select.Text("firmware_after");
    phone.firmwareAction = select.Text("firmware_action");
    phone.durationMs = select.Integer("duration_ms");
    phone.revision = static_cast<int>(select.Integer("revision"));
    phone.renderedDigest = select.Text("rendered_digest");
    phone.port = select.Text("port");
    phone.rejected = SplitNames(select.Text("rejected"));
    phones.push_back(std::move(phone));
  }
  if (!select.ok()) return Failure("cannot read the bench rows", select);
  return phones;
}

}  // namespace mivo::history
