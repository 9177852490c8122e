/*
 * Keeps a site's shared history in PostgreSQL: revisions of each phone's settings, the audit log,
 * bench runs with their per-phone rows, the registered benches and the sessions that claim a phone
 * for one bench. Open checks the location, connects, migrates the schema and settles the digest
 * key. Every query then goes through PgStatement on the one connection. Writes that must succeed
 * or fail together run inside InTransaction. m_held lists the sessions whose session-level
 * advisory locks this connection holds; ClaimPhone adds to it and ReleasePhone takes away, and
 * only those locks are released by this store.
 */
#include "history/postgres_history_store.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "changes/settings_digest.h"
#include "history/content_codec.h"
#include "history/digest_key_file.h"
#include "history/owner_only_files.h"
#include "history/pg_schema.h"
#include "history/pg_statement.h"
#include "history/revision_record.h"
#include "history/state_directory.h"

namespace mivo::history {
namespace {

// Session locks: "MI" in the top bits, the MAC's 48 bits below.
constexpr int64_t kSessionLockBase = 0x4D49LL << 48;
// Failure turns this SQLSTATE (PostgreSQL's lock_not_available, raised when lock_timeout runs out)
// into a busy error, so callers can tell waiting too long from other failures.
constexpr const char* kLockNotAvailable = "55P03";
constexpr const char* kUniqueViolation = "23505";
// How often a claim that met another bench's claim or release in progress asks again,
// 10 ms apart.
constexpr int kClaimAttempts = 100;

// Aliased so RevisionFrom can read the columns by name whatever query they come from; "user" is
// quoted because it is a reserved word in PostgreSQL.
constexpr const char* kRevisionColumns =
    "r.mac AS mac, r.number AS number, r.time AS time, r.\"user\" AS \"user\", r.host AS host, "
    "r.operation AS operation, r.result AS result, r.firmware AS firmware, "
    "r.bench_run AS bench_run, r.port AS port";

// A to_char format already wrapped as an SQL string literal, so it can be pasted straight into a
// query; it renders a timestamp in the form YYYY-MM-DDTHH:MM:SSZ.
constexpr const char* kUtc = "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'";

// Both timestamps are turned to UTC text on the server. An open session has a NULL finished, which
// comes back as an empty string, and the bench's host and label come from the joined benches row.
std::string SessionColumns() {
  return std::string(
             "s.id AS id, s.mac AS mac, s.bench AS bench, b.host AS host, b.label AS label, "
             "s.port AS port, s.run AS run, s.step AS step, "
             "to_char(s.started AT TIME ZONE 'UTC', ") +
         kUtc + ") AS started, coalesce(to_char(s.finished AT TIME ZONE 'UTC', " + kUtc +
         "), '') AS finished, s.result AS result, s.error AS error, s.active AS active, "
         "s.took_over AS took_over";
}

// The content whose columns are PREFIX_sha256, PREFIX_size, PREFIX_format, PREFIX_data;
// nullopt when they are NULL (no such row).
std::optional<StoredContent> ContentFrom(const PgStatement& rows, int row,
                                         const std::string& prefix) {
  // The size column is the one tested: when the joined contents row is missing, all four columns
  // are NULL and the content counts as absent.
  if (!rows.OptionalInteger(row, prefix + "_size")) return std::nullopt;
  return StoredContent{rows.Text(row, prefix + "_sha256"), rows.Integer(row, prefix + "_size"),
                       rows.Integer(row, prefix + "_format"), rows.Bytes(row, prefix + "_data")};
}

// Copies one row selected with kRevisionColumns; bench_run stays empty when the revision came from
// outside a bench run.
RevisionInfo RevisionFrom(const PgStatement& rows, int row) {
  RevisionInfo info;
  info.mac = rows.Text(row, "mac");
  info.number = static_cast<int>(rows.Integer(row, "number"));
  info.stamp = {rows.Text(row, "time"), rows.Text(row, "user"), rows.Text(row, "host")};
  info.operation = rows.Text(row, "operation");
  info.result = rows.Text(row, "result");
  info.firmware = rows.Text(row, "firmware");
  info.benchRun = rows.OptionalInteger(row, "bench_run");
  info.port = rows.Text(row, "port");
  return info;
}

// Expects the columns named by SessionColumns. run and took_over may be NULL and stay optional;
// finished is already an empty string for an open session.
Session SessionFrom(const PgStatement& rows, int row) {
  Session session;
  session.id = rows.Integer(row, "id");
  session.mac = rows.Text(row, "mac");
  session.bench = rows.Integer(row, "bench");
  session.host = rows.Text(row, "host");
  session.label = rows.Text(row, "label");
  session.port = static_cast<int>(rows.Integer(row, "port"));
  session.run = rows.OptionalInteger(row, "run");
  session.step = rows.Text(row, "step");
  session.started = rows.Text(row, "started");
  session.finished = rows.Text(row, "finished");
  session.result = rows.Text(row, "result");
  session.error = rows.Text(row, "error");
  session.active = rows.Boolean(row, "active");
  session.tookOver = rows.OptionalInteger(row, "took_over");
  return session;
}

// Names are stored space-separated in one text column, so {"a", "b"} becomes "a b". Only names
// without spaces come back unchanged through SplitNames.
std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ' ';
    joined += name;
  }
  return joined;
}

// Splits on single spaces and skips empty pieces, so "a  b" and " a b" both give {"a", "b"}, and
// an empty string gives no names.
std::vector<std::string> SplitNames(const std::string& joined) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < joined.size()) {
    size_t end = joined.find(' ', start);
    if (end == std::string::npos) end = joined.size();
    // Empty pieces between doubled spaces are dropped here; start then moves past the space.
    if (end > start) names.push_back(joined.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// Builds the advisory-lock key of one phone from its MAC. Each hex digit adds four bits and the
// colons are skipped, so "00:1A:2B:3C:4D:5E" gives 0x001A2B3C4D5E in the low 48 bits, under the
// fixed base in the top bits.
int64_t SessionLock(std::string_view mac) {
  int64_t value = 0;
  for (const char c : mac) {
    if (c == ':') continue;
    // Digits map to 0 to 9 and 'A' to 'F' to 10 to 15, which matches the upper-case form that
    // NormalizeMac is checked against before a claim.
    value = value << 4 | (c <= '9' ? c - '0' : c - 'A' + 10);
  }
  // The MAC fills at most the low 48 bits, so OR-ing in the base never disturbs it.
  return kSessionLockBase | value;
}

}  // namespace

// Returns a reason to refuse the location, or nullopt when it can be used. The location must parse
// as a libpq connection string or URI, and it must not carry a non-empty password.
std::optional<std::string> SharedStoreProblem(const std::string& location) {
  char* message = nullptr;
  // PQconninfoParse only parses; it does not connect. On failure it may hand back a message, which
  // must be freed with PQfreemem.
  PQconninfoOption* options = PQconninfoParse(location.c_str(), &message);
  if (options == nullptr) {
    std::string error = message != nullptr ? message : "not a connection string or URI";
    PQfreemem(message);
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return "the store \"" + location + "\" cannot be read: " + error;
  }
  bool password = false;
  // The array returned by libpq ends with an entry whose keyword is null. A password given as an
  // empty value does not count as one.
  for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    if (std::string_view(option->keyword) == "password" && option->val != nullptr &&
        *option->val != '\0') {
      password = true;
    }
  }
  PQconninfoFree(options);
  // The options array has been freed above on both paths, so returning early here leaks nothing.
  if (!password) return std::nullopt;
  return "the store's location holds a password: keep it in libpq's password file (~/.pgpass) "
         "or a service file, never on the command line, in MIVO_STORE or in mivo's options";
}

// The MIVO_STORE_KEY variable wins when it is set and not empty. Otherwise the key sits as
// store.key in the state folder, and the path is empty when there is no such folder, which
// SettleKey reports.
std::string StoreKeyPath() {
  const char* path = std::getenv("MIVO_STORE_KEY");
  if (path != nullptr && *path != '\0') return path;
  const std::string folder = StateDirectory();
  return folder.empty() ? std::string() : folder + "/store.key";
}

Result<std::unique_ptr<PostgresHistoryStore>> PostgresHistoryStore::Open(
    const std::string& location, Schema schema) {
  // The password check comes before any connection attempt, so a refused location never reaches
  // the server.
  if (const std::optional<std::string> problem = SharedStoreProblem(location)) {
    return StoreError{*problem};
  }
  std::string error;
  // Defaults first: what the location names overrides them.
  const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
  // With expand_dbname set to 1, libpq reads the dbname value as a full connection string or URI.
  // Its settings then override the entries listed before it: a 10-second connect timeout and the
  // application name.
  const char* values[] = {"10", "mivo", location.c_str(), nullptr};
  // PQconnectdbParams gives null only when it runs out of memory. Any other failure comes back as
  // a connection whose status is not CONNECTION_OK, and that connection must still be closed with
  // PQfinish.
  PGconn* connection = PQconnectdbParams(keywords, values, 1);
  if (connection == nullptr) return StoreError{"cannot connect to the store: out of memory"};
  if (PQstatus(connection) != CONNECTION_OK) {
    std::string message = PQerrorMessage(connection);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
      message.pop_back();
    }
    PQfinish(connection);
    return StoreError{"cannot connect to the store: " + message};
  }
  // Every error message of this store starts with this text. PQhost and PQport are checked for
  // null before they are appended.
  const std::string where = std::string("the store ") + PQdb(connection) + " on " +
                            (PQhost(connection) != nullptr ? PQhost(connection) : "") + ":" +
                            (PQport(connection) != nullptr ? PQport(connection) : "") + " as " +
                            PQuser(connection);
  // From here on the store owns the connection, and its destructor calls PQfinish. Each early
  // return below therefore closes the connection too.
  std::unique_ptr<PostgresHistoryStore> store(new PostgresHistoryStore(connection, where));
  // Keeps the server's notices below warning level, such as those from IF NOT EXISTS during a
  // migration, off the client.
  if (!PgExecute(connection, "SET client_min_messages = warning", error)) {
    return StoreError{where + ": " + error};
  }
  store->SetWriteWait(kDefaultWriteWait);
  // kAsFound opens the store as it is: no migration and no key check. The digest key m_key stays
  // unset in that case.
  if (schema == Schema::kAsFound) return store;
  // The schema must be current before SettleKey, because SettleKey reads and writes the store_key
  // table.
  if (Result<Done> migrated = MigratePgSchema(connection, where); !migrated) {
    return StoreError{migrated.error()};
  }
  if (Result<Done> key = store->SettleKey(); !key) return StoreError{key.error()};
  return store;
}

// Closes the connection, and with it every session-level advisory lock still listed in m_held.
PostgresHistoryStore::~PostgresHistoryStore() { PQfinish(m_connection); }

// The second field marks the error as busy only when the server gave up waiting for a lock.
StoreError PostgresHistoryStore::Failure(const std::string& what, const PgStatement& failed) const {
  return StoreError{m_where + ": " + what + ": " + failed.error(),
                    failed.sqlState() == kLockNotAvailable};
}

// Runs work between BEGIN and COMMIT on this connection. If work fails, the transaction is rolled
// back, a failure of the rollback itself is ignored, and the work's own error is returned. If
// COMMIT fails, its error replaces a successful result.
template <typename T, typename Work>
Result<T> PostgresHistoryStore::InTransaction(const char* what, Work work) {
  std::string error;
  if (!PgExecute(m_connection, "BEGIN", error)) {
    return StoreError{m_where + ": " + what + ": " + error};
  }
  Result<T> result = work();
  if (!result) {
    std::string ignored;
    // Without this rollback the connection would stay inside an aborted transaction, and every
    // later statement on it would fail.
    PgExecute(m_connection, "ROLLBACK", ignored);
    return result;
  }
  if (!PgExecute(m_connection, "COMMIT", error)) {
    return StoreError{m_where + ": " + what + ": " + error};
  }
  return result;
}

void PostgresHistoryStore::SetWriteWait(std::chrono::milliseconds wait) {
  // lock_timeout 0 would mean "wait for ever".
  const int64_t ms = std::max<int64_t>(1, wait.count());
  std::string ignored;
  // The SET applies to the whole session; if it fails, the previous lock_timeout stays in force.
  PgExecute(m_connection, "SET lock_timeout = " + std::to_string(ms), ignored);
}

// Makes sure this PC's key file and the store agree on one digest key. The store keeps only a
// fingerprint of the key, in the row with id 1. A missing local key is generated only when the
// store has no fingerprint yet. After that, whichever bench records its fingerprint first fixes
// the key for the whole site.
Result<Done> PostgresHistoryStore::SettleKey() {
  const std::string keyPath = StoreKeyPath();
  if (keyPath.empty()) {
    return StoreError{
        "no folder for the store's key file: set MIVO_STORE_KEY, MIVO_STATE_DIR or HOME"};
  }
  if (Result<Done> made = MakeStateFolder(FolderOf(keyPath)); !made) {
    return StoreError{made.error()};
  }
  if (const std::optional<std::string> problem = FolderProblem(FolderOf(keyPath))) {
    return StoreError{*problem};
  }
  // Read before the key file, so that a store that already has a key is never given a fresh one.
  PgStatement select(m_connection, "SELECT fingerprint FROM store_key WHERE id = 1");
  if (!select.Run()) return Failure("cannot read the key's fingerprint", select);
  Result<std::optional<std::vector<uint8_t>>> found = ReadKeyFile(keyPath);
  if (!found) return StoreError{found.error()};
  // The store already has a key but this PC has none. Making a new key here would give digests
  // that do not match the other benches, so opening is refused.
  if (select.Rows() == 1 && !*found) {
    return StoreError{"the digest key of " + m_where + " is missing: it is kept in " + keyPath +
                      " on every bench PC, which is not there here; copy it from the PC where "
                      "`mivo-cli store migrate` made it (mode 0600)"};
  }
  // There is no key on either side. The key kept is the one WriteKeyFileOnce returns, which is not
  // necessarily the freshly generated bytes.
  if (!*found) {
    const Result<std::vector<uint8_t>> fresh = NewDigestKey();
    if (!fresh) return StoreError{fresh.error()};
    Result<std::vector<uint8_t>> written = WriteKeyFileOnce(keyPath, *fresh);
    if (!written) return StoreError{written.error()};
    *found = std::move(*written);
  }
  // The fingerprint is derived from the key itself, so the store can compare keys without ever
  // holding the key.
  m_key = std::move(**found);
  const std::string fingerprint =
      changes::Hex(changes::SecurityValueDigest(m_key, "mivo store key", "fingerprint"));
  // DO NOTHING keeps the first fingerprint recorded when two benches settle their keys at the same
  // moment. The read that follows shows which one won.
  PgStatement insert(m_connection,
                     "INSERT INTO store_key (id, fingerprint) VALUES (1, :fingerprint)"
                     " ON CONFLICT (id) DO NOTHING");
  insert.Bind(":fingerprint", fingerprint);
  if (!insert.Run()) return Failure("cannot record the key's fingerprint", insert);
  PgStatement check(m_connection, "SELECT fingerprint FROM store_key WHERE id = 1");
  if (!check.Run()) return Failure("cannot read the key's fingerprint", check);
  // A different fingerprint means the local key file belongs to another store, or was made by a
  // bench that lost the race above.
  if (check.Text(0, "fingerprint") != fingerprint) {
    return StoreError{keyPath + " is not the digest key of " + m_where +
                      ": every bench of a site needs the same key file; copy it from the PC "
                      "where `mivo-cli store migrate` made it"};
  }
  return Done{};
}

Result<int> PostgresHistoryStore::SchemaVersion() { return PgSchemaVersion(m_connection, m_where); }

// Gives one count per table in the listed order, then the number of active sessions as a last
// entry. The first query that fails ends the call.
Result<std::vector<std::pair<std::string, int64_t>>> PostgresHistoryStore::Counts() {
  std::vector<std::pair<std::string, int64_t>> counts;
  for (const char* table :
       {"revisions", "audit", "bench_runs", "bench_phones", "benches", "sessions"}) {
    // Table names cannot be bound as parameters, so they are spliced into the SQL; they come only
    // from the fixed list above.
    PgStatement count(m_connection, std::string("SELECT count(*) AS rows FROM ") + table);
    if (!count.Run()) return Failure("cannot count the rows", count);
    counts.emplace_back(table, count.Integer(0, "rows"));
  }
  PgStatement active(m_connection, "SELECT count(*) AS rows FROM sessions WHERE active");
  if (!active.Run()) return Failure("cannot count the rows", active);
  counts.emplace_back("active sessions", active.Integer(0, "rows"));
  return counts;
}

Result<std::optional<DeltaBase>> PostgresHistoryStore::DeltaBaseOf(std::string_view mac) {
  // The base of the phone's last settings: that content itself when it is kept whole.
  PgStatement select(m_connection,
                     "SELECT base.id AS id, base.sha256 AS base_sha256, base.size AS base_size,"
                     " base.format AS base_format, base.data AS base_data FROM revisions AS r"
                     " JOIN contents AS last ON last.id = r.settings"
                     " JOIN contents AS base ON base.id = coalesce(last.base, last.id)"
                     " WHERE r.mac = :mac ORDER BY r.number DESC LIMIT 1");
  select.Bind(":mac", mac);
  if (!select.Run()) return Failure("cannot read the last revision", select);
  // A phone with no revision yet has no base, and its first settings are stored whole.
  if (select.Rows() == 0) return std::optional<DeltaBase>();
  const std::optional<StoredContent> base = ContentFrom(select, 0, "base");
  // The base's own bytes are unpacked with no base of their own, so a base must be a content that
  // is stored whole.
  const std::optional<std::string> text = base ? UnpackContent(*base) : std::nullopt;
  // A damaged or newer base is no base: the revision is kept whole.
  if (!text) return std::optional<DeltaBase>();
  // The DeltaBase holds the base's id, its unpacked text and the size of its stored, packed data.
  return std::optional<DeltaBase>(DeltaBase{select.Integer(0, "id"), *text, base->data.size()});
}

// Returns the id of the contents row holding these bytes, and adds the row when it is new.
// Identical bytes share one row, keyed by their SHA-256. When deltaOf names a MAC, the new row may
// be stored as a delta against the base of that phone's last settings.
Result<int64_t> PostgresHistoryStore::StoreContent(std::string_view bytes,
                                                   std::string_view deltaOf) {
  const std::string sha256 = changes::Sha256Hex(bytes);
  PgStatement known(m_connection, "SELECT id FROM contents WHERE sha256 = :sha256");
  known.Bind(":sha256", sha256);
  if (!known.Run()) return Failure("cannot store a revision", known);
  // Content that is already stored is reused as it is, even when it was packed differently from
  // how it would be packed now.
  if (known.Rows() == 1) return known.Integer(0, "id");
  std::optional<DeltaBase> deltaBase;
  // An empty deltaOf, as in the call that stores security digests, means the content is always
  // compressed whole.
  if (!deltaOf.empty()) {
    Result<std::optional<DeltaBase>> found = DeltaBaseOf(deltaOf);
    if (!found) return StoreError{found.error(), found.busy()};
    deltaBase = std::move(*found);
  }
  // PackRevision decides whether the delta is used: the format and the base column below follow
  // packed->base, not deltaBase.
  const std::optional<PackedContent> packed = PackRevision(bytes, deltaBase);
  if (!packed) return StoreError{m_where + ": cannot compress a revision"};
  // Another bench may keep the same bytes at the same moment: one row, the first.
  PgStatement insert(m_connection,
                     "INSERT INTO contents (sha256, size, format, base, data)"
                     " VALUES (:sha256, :size, :format, :base, :data)"
                     " ON CONFLICT (sha256) DO NOTHING");
  // :base binds an optional id, which becomes NULL for content stored whole.
  insert.Bind(":sha256", sha256)
      .Bind(":size", static_cast<int64_t>(bytes.size()))
      .Bind(":format",
            static_cast<int64_t>(packed->base ? ContentFormat::kZstdDelta : ContentFormat::kZstd))
      .Bind(":base", packed->base)
      .BindBytes(":data", packed->data);
  if (!insert.Run()) return Failure("cannot store a revision", insert);
  // After DO NOTHING, RETURNING would give no row when another bench inserted first, so the id is
  // read back in a separate query. Rows() must then be exactly 1.
  PgStatement select(m_connection, "SELECT id FROM contents WHERE sha256 = :sha256");
  select.Bind(":sha256", sha256);
  if (!select.Run() || select.Rows() != 1) return Failure("cannot store a revision", select);
  return select.Integer(0, "id");
}

// Adds the next revision of a phone and returns its number, counted from 1 for each MAC. The
// contents, the lock and the numbered row share one transaction, so a failure anywhere leaves no
// partial revision behind.
Result<int> PostgresHistoryStore::AddRevision(const NewRevision& revision) {
  if (const std::optional<std::string> problem = RevisionProblem(revision)) {
    return StoreError{m_where + ": revision refused: " + *problem};
  }
  return InTransaction<int>("cannot add a revision", [&]() -> Result<int> {
    // The MAC passed here makes the settings eligible for a delta against that phone's last
    // settings.
    const Result<int64_t> settings = StoreContent(revision.settingsText, revision.mac);
    if (!settings) return StoreError{settings.error(), settings.busy()};
    const Result<int64_t> security = StoreContent(EncodeSecurityDigests(revision.security));
    if (!security) return StoreError{security.error(), security.busy()};
    // Two benches adding a revision of one phone at once: the lock on the phone's
    // number makes the second wait for the first and take the next number.
    PgStatement lock(m_connection, "SELECT pg_advisory_xact_lock(:lock)");
    // The XOR flips bit 48, which lies outside the 48 MAC bits. This gives a key per phone that
    // differs from the phone's session lock, so a bench that holds the claim on a phone does not
    // block its own revision. The xact form is released at COMMIT or ROLLBACK.
    lock.Bind(":lock", SessionLock(revision.mac) ^ 0x0001000000000000LL);
    if (!lock.Run()) return Failure("cannot add a revision", lock);
    // The number is computed inside the INSERT as the phone's highest number plus one. For a phone
    // with revisions 1 to 3 it is 4; with no rows, max gives NULL and coalesce makes the number 1.
    // The lock above keeps two benches from computing the same number.
    PgStatement insert(m_connection,
                       "INSERT INTO revisions (mac, number, time, \"user\", host, operation,"
                       " result, firmware, settings, security, bench_run, port)"
                       " SELECT :mac, coalesce(max(number), 0) + 1, :time, :user, :host,"
                       " :operation, :result, :firmware, :settings, :security, :bench_run, :port"
                       " FROM revisions WHERE mac = :mac RETURNING number");
    insert.Bind(":mac", revision.mac)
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
    // INSERT ... SELECT over an aggregate always yields one row, so any other count is treated as
    // a failure.
    if (!insert.Run() || insert.Rows() != 1) return Failure("cannot add a revision", insert);
    return static_cast<int>(insert.Integer(0, "number"));
  });
}

// Lists one entry per phone that has revisions, sorted by MAC, with its count of revisions and its
// latest revision.
Result<std::vector<PhoneInfo>> PostgresHistoryStore::Phones() {
  // The subquery gives each MAC its count and highest number, and the join picks out that latest
  // row.
  PgStatement select(m_connection,
                     std::string("SELECT counts.revisions AS revisions, ") + kRevisionColumns +
                         " FROM (SELECT mac, count(*) AS revisions, max(number) AS last"
                         " FROM revisions GROUP BY mac) AS counts"
                         " JOIN revisions AS r ON r.mac = counts.mac AND r.number = counts.last"
                         " ORDER BY r.mac");
  if (!select.Run()) return Failure("cannot list the phones", select);
  std::vector<PhoneInfo> phones;
  for (int row = 0; row < select.Rows(); ++row) {
    PhoneInfo phone;
    phone.revisions = static_cast<int>(select.Integer(row, "revisions"));
    phone.last = RevisionFrom(select, row);
    phone.mac = phone.last.mac;
    phones.push_back(std::move(phone));
  }
  // The accessors record failures such as an unknown column in the statement instead of returning
  // them. ok() is therefore checked after every value has been read, not only after Run().
  if (!select.ok()) return Failure("cannot list the phones", select);
  return phones;
}

// Lists every revision of one MAC, oldest first; the list is empty when the MAC has none.
Result<std::vector<RevisionInfo>> PostgresHistoryStore::Revisions(std::string_view mac) {
  PgStatement select(m_connection, std::string("SELECT ") + kRevisionColumns +
                                       " FROM revisions AS r WHERE r.mac = :mac ORDER BY r.number");
  select.Bind(":mac", mac);
  if (!select.Run()) return Failure("cannot list the revisions", select);
  std::vector<RevisionInfo> revisions;
  for (int row = 0; row < select.Rows(); ++row) revisions.push_back(RevisionFrom(select, row));
  if (!select.ok()) return Failure("cannot list the revisions", select);
  return revisions;
}

Result<std::optional<Revision>> PostgresHistoryStore::FindRevision(std::string_view mac,
                                                                   int number) {
  // RevisionQuery supplies the SQL around these columns and the :mac and :number parameters. Its
  // result carries the contents columns with the prefixes settings, settings_base and security.
  PgStatement select(m_connection, RevisionQuery(kRevisionColumns));
  select.Bind(":mac", mac).Bind(":number", static_cast<int64_t>(number));
  if (!select.Run()) return Failure("cannot read a revision", select);
  if (select.Rows() == 0) return std::optional<Revision>();
  Revision revision;
  revision.info = RevisionFrom(select, 0);
  // Present only when the settings were stored as a delta, in which case UnpackContent needs the
  // base to rebuild them.
  const std::optional<StoredContent> settingsBase = ContentFrom(select, 0, "settings_base");
  std::optional<std::string> settings =
      UnpackContent(*ContentFrom(select, 0, "settings"), settingsBase ? &*settingsBase : nullptr);
  std::optional<std::string> securityBytes = UnpackContent(*ContentFrom(select, 0, "security"));
  if (!select.ok()) return Failure("cannot read a revision", select);
  std::optional<changes::SecurityDigests> security;
  if (securityBytes) security = DecodeSecurityDigests(*securityBytes);
  // Content that cannot be unpacked or decoded, for example when it is damaged, turns into a
  // damaged-revision error naming mac@number, not into an empty revision.
  if (!settings || !security) {
    return StoreError{m_where + ": revision " + std::string(mac) + "@" + std::to_string(number) +
                      " is damaged"};
  }
  revision.settingsText = std::move(*settings);
  revision.security = std::move(*security);
  return std::optional<Revision>(std::move(revision));
}

// Appends one audit row and returns its id. The changed names go into a single space-separated
// column.
Result<int64_t> PostgresHistoryStore::AddAudit(const AuditEntry& entry) {
  if (const std::optional<std::string> problem = AuditProblem(entry)) {
    return StoreError{m_where + ": audit row refused: " + *problem};
  }
  PgStatement insert(m_connection,
                     "INSERT INTO audit (time, \"user\", host, mac, operation, result, changed,"
                     " port) VALUES (:time, :user, :host, :mac, :operation, :result, :changed,"
                     " :port)"
                     " RETURNING id");
  insert.Bind(":time", entry.stamp.time)
      .Bind(":user", entry.stamp.user)
      .Bind(":host", entry.stamp.host)
      .Bind(":mac", entry.mac)
      .Bind(":operation", entry.operation)
      .Bind(":result", entry.result)
      .Bind(":changed", JoinNames(entry.changed))
      .Bind(":port", entry.port);
  if (!insert.Run() || insert.Rows() != 1) return Failure("cannot add to the audit log", insert);
  return insert.Integer(0, "id");
}

// Collects every matching row in memory. ForEachAudit is the paged form for callers that want to
// stop early or keep memory low.
Result<std::vector<AuditEntry>> PostgresHistoryStore::Audit(const AuditQuery& query) {
  std::vector<AuditEntry> entries;
  // Returning true asks ForEachAudit for the next row; no row is ever refused here.
  const Result<Done> read = ForEachAudit(query, [&entries](const AuditEntry& entry) {
    entries.push_back(entry);
    return true;
  });
  if (!read) return StoreError{read.error()};
  return entries;
}

// Calls row for each audit entry in id order. An empty mac or since leaves that filter off, and a
// positive query.last starts the walk at the newest query.last matching rows. Returning false from
// row ends the walk without an error.
Result<Done> PostgresHistoryStore::ForEachAudit(const AuditQuery& query,
                                                const std::function<bool(const AuditEntry&)>& row) {
  // libpq holds a statement's rows whole: the log is read a page at a time, each after
  // the last row of the one before, from the first row of the window asked for.
  constexpr int64_t kPage = 1000;
  // Keyset paging: each page asks for ids greater than the last one already passed on, so rows
  // added during the walk shift nothing.
  int64_t after = 0;
  // Suppose ids 1 to 5000 match and last is 10. The newest ten are 4991 to 5000, MIN gives 4991,
  // and the walk starts after 4990.
  if (query.last > 0) {
    PgStatement first(m_connection,
                      "SELECT MIN(id) AS first FROM (SELECT id FROM audit"
                      " WHERE (:mac = '' OR mac = :mac) AND (:since = '' OR time >= :since)"
                      " ORDER BY id DESC LIMIT CAST(:last AS bigint)) AS newest");
    first.Bind(":mac", query.mac).Bind(":since", query.since).Bind(":last", query.last);
    if (!first.Run() || first.Rows() != 1) return Failure("cannot read the audit log", first);
    const std::optional<int64_t> id = first.OptionalInteger(0, "first");
    // MIN over no rows is NULL: nothing matches, so there is nothing to report.
    if (!id) return Done{};
    // Minus one because the page query uses a strict greater-than on id.
    after = *id - 1;
  }
  // The filters are repeated on every page, so only the window's start comes from the first query.
  // Matching rows added later are read as well, if the walk gets to them.
  for (;;) {
    PgStatement select(
        m_connection,
        "SELECT id, time, \"user\", host, mac, operation, result, changed, port"
        " FROM audit WHERE (:mac = '' OR mac = :mac) AND (:since = '' OR time >= :since)"
        " AND id > CAST(:after AS bigint) ORDER BY id LIMIT CAST(:page AS bigint)");
    select.Bind(":mac", query.mac)
        .Bind(":since", query.since)
        .Bind(":after", after)
        .Bind(":page", kPage);
    if (!select.Run()) return Failure("cannot read the audit log", select);
    for (int i = 0; i < select.Rows(); ++i) {
      AuditEntry entry;
      entry.id = select.Integer(i, "id");
      entry.stamp = {select.Text(i, "time"), select.Text(i, "user"), select.Text(i, "host")};
      entry.mac = select.Text(i, "mac");
      entry.operation = select.Text(i, "operation");
      entry.result = select.Text(i, "result");
      entry.changed = SplitNames(select.Text(i, "changed"));
      entry.port = select.Text(i, "port");
      // Moved forward before the callback, so the next page always starts after the last row
      // handed out.
      after = entry.id;
      if (!row(entry)) return Done{};
    }
    if (!select.ok()) return Failure("cannot read the audit log", select);
    // A short page is the last one. When exactly 1000 rows remain, one more query comes back empty
    // and ends the walk here.
    if (select.Rows() < kPage) return Done{};
  }
}

// Returns the id that AddBenchPhone and EndBenchRun refer to afterwards.
Result<int64_t> PostgresHistoryStore::StartBenchRun(std::string_view time) {
  PgStatement insert(m_connection,
                     "INSERT INTO bench_runs (started) VALUES (:started) RETURNING id");
  insert.Bind(":started", time);
  if (!insert.Run() || insert.Rows() != 1) return Failure("cannot start a bench run", insert);
  return insert.Integer(0, "id");
}

Result<Done> PostgresHistoryStore::EndBenchRun(int64_t id, std::string_view time) {
  PgStatement update(m_connection, "UPDATE bench_runs SET ended = :ended WHERE id = :id");
  update.Bind(":ended", time).Bind(":id", id);
  if (!update.Run()) return Failure("cannot end a bench run", update);
  // Zero rows changed means the id does not exist. Ending the same run twice still changes one row
  // and succeeds, with the later time kept.
  if (update.Changed() != 1) return StoreError{m_where + ": no bench run " + std::to_string(id)};
  return Done{};
}

Result<std::vector<BenchRun>> PostgresHistoryStore::BenchRuns() {
  // A run that has not ended reads as an empty ended string.
  PgStatement select(
      m_connection, "SELECT id, started, coalesce(ended, '') AS ended FROM bench_runs ORDER BY id");
  if (!select.Run()) return Failure("cannot list the bench runs", select);
  std::vector<BenchRun> runs;
  for (int row = 0; row < select.Rows(); ++row) {
    runs.push_back(
        {select.Integer(row, "id"), select.Text(row, "started"), select.Text(row, "ended")});
  }
  if (!select.ok()) return Failure("cannot list the bench runs", select);
  return runs;
}

Result<int64_t> PostgresHistoryStore::AddBenchPhone(const BenchPhone& phone) {
  // A phone that did not tell a MAC address has its row all the same, without one.
  if (!phone.mac.empty() && NormalizeMac(phone.mac) != phone.mac) {
    // The MAC must already be in the exact form NormalizeMac gives, because bench rows are matched
    // against revisions and sessions by plain equality.
    return StoreError{m_where + ": cannot add a bench row: \"" + phone.mac +
                      "\" is no MAC address"};
  }
  // INSERT ... SELECT ... WHERE EXISTS inserts nothing, instead of raising an error, when the run
  // does not exist. That case then shows as zero returned rows.
  PgStatement insert(m_connection,
                     "INSERT INTO bench_phones (run, mac, group_name, time, result, step, error,"
                     " changed, firmware_before, firmware_after, firmware_action, duration_ms,"
                     " revision, rendered_digest, port, rejected) SELECT :run, :mac, :group_name,"
                     " :time, :result, :step, :error, :changed, :firmware_before, :firmware_after,"
                     " :firmware_action, :duration_ms, :revision, :rendered_digest, :port,"
                     " :rejected"
                     " WHERE EXISTS (SELECT FROM bench_runs WHERE id = :run) RETURNING id");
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
  // Zero rows means the bench run was missing, going by the EXISTS guard in the INSERT.
  if (insert.Rows() != 1)
    return StoreError{m_where + ": no bench run " + std::to_string(phone.run)};
  return insert.Integer(0, "id");
}

// Lists bench rows in id order. Both filters are optional: an empty runs list means every run, and
// an empty mac means every phone.
Result<std::vector<BenchPhone>> PostgresHistoryStore::BenchPhones(const std::vector<int64_t>& runs,
                                                                  std::string_view mac) {
  // The runs are joined as text, so {3, 7, 9} becomes "3,7,9". The query splits it back into a
  // bigint array, and an empty list leaves the run filter off.
  std::string list;
  for (const int64_t run : runs) {
    if (!list.empty()) list += ',';
    list += std::to_string(run);
  }
  PgStatement select(
      m_connection,
      "SELECT id, run, mac, group_name, time, result, step, error, changed, firmware_before,"
      " firmware_after, firmware_action, duration_ms, revision, rendered_digest, port, rejected"
      " FROM bench_phones"
      " WHERE (:mac = '' OR mac = :mac) AND (:runs = '' OR run = ANY"
      " (string_to_array(:runs, ',')::bigint[])) ORDER BY id");
  select.Bind(":mac", mac).Bind(":runs", list);
  if (!select.Run()) return Failure("cannot read the bench rows", select);
  std::vector<BenchPhone> phones;
  for (int row = 0; row < select.Rows(); ++row) {
    BenchPhone phone;
    phone.id = select.Integer(row, "id");
    phone.run = select.Integer(row, "run");
    phone.mac = select.Text(row, "mac");
    phone.group = select.Text(row, "group_name");
    phone.time = select.Text(row, "time");
    phone.result = select.Text(row, "result");
    phone.step = select.Text(row, "step");
    phone.error = select.Text(row, "error");
    phone.changed = static_cast<int>(select.Integer(row, "changed"));
    phone.firmwareBefore = select.Text(row, "firmware_before");
    phone.firmwareAfter = select.Text(row, "firmware_after");
    phone.firmwareAction = select.Text(row, "firmware_action");
    phone.durationMs = select.Integer(row, "duration_ms");
    phone.revision = static_cast<int>(select.Integer(row, "revision"));
    phone.renderedDigest = select.Text(row, "rendered_digest");
    phone.port = select.Text(row, "port");
    phone.rejected = SplitNames(select.Text(row, "rejected"));
    phones.push_back(std::move(phone));
  }
  if (!select.ok()) return Failure("cannot read the bench rows", select);
  return phones;
}

Result<int64_t> PostgresHistoryStore::RegisterBench(const BenchIdentity& bench) {
  // A bench is identified by host and label. Registering again keeps the same id, refreshes the
  // version and marks the bench alive.
  PgStatement upsert(m_connection,
                     "INSERT INTO benches (host, label, version) VALUES (:host, :label, :version)"
                     " ON CONFLICT (host, label) DO UPDATE SET version = excluded.version,"
                     " heartbeat = now() RETURNING id");
  upsert.Bind(":host", bench.host).Bind(":label", bench.label).Bind(":version", bench.version);
  if (!upsert.Run() || upsert.Rows() != 1) return Failure("cannot register the bench", upsert);
  return upsert.Integer(0, "id");
}

// Marks the bench alive; the age that Benches reports is counted from this time.
Result<Done> PostgresHistoryStore::Heartbeat(int64_t bench) {
  PgStatement update(m_connection, "UPDATE benches SET heartbeat = now() WHERE id = :id");
  update.Bind(":id", bench);
  if (!update.Run()) return Failure("cannot mark the bench alive", update);
  // No row changed means the bench id is unknown, for example because it was never registered.
  if (update.Changed() != 1) return StoreError{m_where + ": no bench " + std::to_string(bench)};
  return Done{};
}

// Names the bench and port holding the phone. An empty activeHost with claimed false means no
// active session was found.
Result<Claim> PostgresHistoryStore::WhereActive(std::string_view mac) {
  PgStatement select(m_connection,
                     "SELECT s.port AS port, b.host AS host, b.label AS label FROM sessions AS s"
                     " JOIN benches AS b ON b.id = s.bench WHERE s.mac = :mac AND s.active");
  select.Bind(":mac", mac);
  if (!select.Run()) return Failure("cannot claim a phone", select);
  Claim claim;
  // A Claim with its fields left empty is returned when there is no active row.
  if (select.Rows() == 1) {
    claim.activeHost = select.Text(0, "host");
    claim.activeLabel = select.Text(0, "label");
    claim.activePort = static_cast<int>(select.Integer(0, "port"));
  }
  return claim;
}

// Gives a phone to one bench at a time. The session-level advisory lock, keyed by SessionLock,
// decides who holds the phone, and the active row in sessions says who that is. The lock lasts
// until ReleasePhone, or until the connection closes.
Result<Claim> PostgresHistoryStore::ClaimPhone(const ClaimRequest& request) {
  // The MAC must be in the exact form NormalizeMac gives, because SessionLock reads its hex digits
  // and the rows compare MACs as plain text.
  if (NormalizeMac(request.mac) != request.mac) {
    return StoreError{m_where + ": cannot claim \"" + request.mac + "\": no MAC address"};
  }
  for (const auto& [session, mac] : m_held) {
    // Session locks count per connection: another port of this bench holds it already.
    if (mac == request.mac) return WhereActive(request.mac);
  }
  // The lock is taken before the session row is written and let go after it was ended: a
  // bench that meets the lock held and no active row met another bench within its claim
  // or its release, and asks again a moment later, so that it either names the holder
  // or gets the phone.
  for (int attempt = 0;; ++attempt) {
    // Tries the lock without waiting. A bench that finds it taken learns who holds it from the
    // sessions row.
    PgStatement lock(m_connection, "SELECT pg_try_advisory_lock(:lock) AS locked");
    lock.Bind(":lock", SessionLock(request.mac));
    if (!lock.Run()) return Failure("cannot claim a phone", lock);
    // The lock is held by this connection from here on, and every failure path below must release
    // it.
    if (lock.Boolean(0, "locked")) break;
    Result<Claim> active = WhereActive(request.mac);
    // A named holder ends the wait at once. After kClaimAttempts retries the claim gives up with
    // claimed false and no holder named, which takes about one second at 10 ms apart.
    if (!active || !active->activeHost.empty() || attempt == kClaimAttempts) return active;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Result<Claim> claim = InTransaction<Claim>("cannot claim a phone", [&]() -> Result<Claim> {
    Claim made;
    // An active row whose lock was free: its bench is gone.
    PgStatement stale(m_connection,
                      "UPDATE sessions SET active = false, finished = now(),"
                      " result = 'taken over', error = 'its bench was gone'"
                      " WHERE mac = :mac AND active RETURNING id");
    // This bench holds the lock, so any active row for the phone is left over from a bench that no
    // longer holds it. That row is closed, and its id is recorded in took_over on the new session.
    stale.Bind(":mac", request.mac);
    if (!stale.Run()) return Failure("cannot take a stale session over", stale);
    if (stale.Rows() == 1) made.tookOver = stale.Integer(0, "id");
    PgStatement insert(m_connection,
                       "INSERT INTO sessions (mac, bench, port, run, took_over)"
                       " VALUES (:mac, :bench, :port, :run, :took_over) RETURNING id");
    insert.Bind(":mac", request.mac)
        .Bind(":bench", request.bench)
        .Bind(":port", static_cast<int64_t>(request.port))
        .Bind(":run", request.run)
        .Bind(":took_over", made.tookOver);
    // The new session records the stale one it replaced, if any, in took_over.
    if (!insert.Run() || insert.Rows() != 1) return Failure("cannot claim a phone", insert);
    made.claimed = true;
    made.session = insert.Integer(0, "id");
    return made;
  });
  // When the transaction failed or was rolled back, the lock is released so the phone does not
  // stay claimed by a session that was never written. The result of the unlock is ignored.
  if (!claim) {
    PgStatement unlock(m_connection, "SELECT pg_advisory_unlock(:lock)");
    unlock.Bind(":lock", SessionLock(request.mac)).Run();
    return claim;
  }
  // Recorded only after COMMIT, so m_held lists exactly the sessions whose rows exist and whose
  // locks this connection holds.
  m_held.emplace(claim->session, request.mac);
  return claim;
}

Result<Done> PostgresHistoryStore::SetSessionStep(int64_t session, std::string_view step) {
  // Only active sessions can change step. An ended or unknown id changes no row, and that is not
  // an error.
  PgStatement update(m_connection, "UPDATE sessions SET step = :step WHERE id = :id AND active");
  update.Bind(":step", step).Bind(":id", session);
  if (!update.Run()) return Failure("cannot record the session's step", update);
  return Done{};
}

// Ends the session and releases the phone's lock when this store holds it. A session that is no
// longer active stays as it is, and ending it is not an error.
Result<Done> PostgresHistoryStore::ReleasePhone(int64_t session, std::string_view result,
                                                std::string_view error) {
  PgStatement update(m_connection,
                     "UPDATE sessions SET active = false, finished = now(), result = :result,"
                     " error = :error WHERE id = :id AND active");
  update.Bind(":result", result).Bind(":error", error).Bind(":id", session);
  if (!update.Run()) return Failure("cannot end the session", update);
  // A session that another connection claimed is not in m_held; its row can still be ended above,
  // but its lock is not released from here.
  const auto held = m_held.find(session);
  if (held != m_held.end()) {
    PgStatement unlock(m_connection, "SELECT pg_advisory_unlock(:lock)");
    unlock.Bind(":lock", SessionLock(held->second));
    // Erased before the unlock runs, so the session is forgotten even when the unlock fails and
    // its error is returned.
    m_held.erase(held);
    if (!unlock.Run()) return Failure("cannot end the session", unlock);
  }
  return Done{};
}

Result<std::vector<Session>> PostgresHistoryStore::SessionsOf(std::string_view mac) {
  // An empty mac lists the sessions of every phone, ordered by id.
  PgStatement select(m_connection, "SELECT " + SessionColumns() +
                                       " FROM sessions AS s JOIN benches AS b ON b.id = s.bench"
                                       " WHERE :mac = '' OR s.mac = :mac ORDER BY s.id");
  select.Bind(":mac", mac);
  if (!select.Run()) return Failure("cannot list the sessions", select);
  std::vector<Session> sessions;
  for (int row = 0; row < select.Rows(); ++row) sessions.push_back(SessionFrom(select, row));
  if (!select.ok()) return Failure("cannot list the sessions", select);
  return sessions;
}

Result<std::vector<BenchEntry>> PostgresHistoryStore::Benches() {
  // age is the whole number of seconds since the last heartbeat, as the server's clock sees it,
  // and greatest keeps it from going below 0.
  PgStatement select(m_connection,
                     std::string("SELECT id, host, label, version, to_char(heartbeat AT TIME ZONE "
                                 "'UTC', ") +
                         kUtc +
                         ") AS heartbeat, greatest(0, floor(extract(epoch FROM now() - "
                         "heartbeat)))::bigint AS age FROM benches ORDER BY id");
  if (!select.Run()) return Failure("cannot list the benches", select);
  std::vector<BenchEntry> benches;
  for (int row = 0; row < select.Rows(); ++row) {
    benches.push_back({select.Integer(row, "id"), select.Text(row, "host"),
                       select.Text(row, "label"), select.Text(row, "version"),
                       select.Text(row, "heartbeat"), select.Integer(row, "age")});
  }
  if (!select.ok()) return Failure("cannot list the benches", select);
  return benches;
}

}  // namespace mivo::history
