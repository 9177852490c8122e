#include "history/sqlite_schema.h"

#include <array>

#include "history/sqlite_statement.h"

namespace mivo::history {
namespace {

// Step i brings a file of version i to version i + 1. A new version appends a step and
// never edits an earlier one: files of every earlier version must still migrate.
constexpr std::array<const char*, kSchemaVersion> kSteps = {
    // 0 -> 1: the first layout. Settings texts and security digests are kept once per
    // distinct content (most backups of a phone repeat the one before), by the SHA-256
    // of the content, and deflated (zlib) with their size.
    R"sql(
CREATE TABLE digest_key (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  key BLOB NOT NULL);
CREATE TABLE contents (
  id INTEGER PRIMARY KEY,
  sha256 TEXT NOT NULL UNIQUE,
  size INTEGER NOT NULL,
  deflated BLOB NOT NULL);
CREATE TABLE bench_runs (
  id INTEGER PRIMARY KEY,
  started TEXT NOT NULL,
  ended TEXT);
CREATE TABLE revisions (
  id INTEGER PRIMARY KEY,
  mac TEXT NOT NULL,
  number INTEGER NOT NULL,
  time TEXT NOT NULL,
  user TEXT NOT NULL,
  host TEXT NOT NULL,
  operation TEXT NOT NULL,
  result TEXT NOT NULL,
  firmware TEXT NOT NULL,
  settings INTEGER NOT NULL REFERENCES contents (id),
  security INTEGER NOT NULL REFERENCES contents (id),
  bench_run INTEGER REFERENCES bench_runs (id),
  UNIQUE (mac, number));
CREATE TABLE audit (
  id INTEGER PRIMARY KEY,
  time TEXT NOT NULL,
  user TEXT NOT NULL,
  host TEXT NOT NULL,
  mac TEXT NOT NULL,
  operation TEXT NOT NULL,
  result TEXT NOT NULL,
  changed TEXT NOT NULL);
CREATE INDEX audit_by_time ON audit (time);
CREATE INDEX audit_by_mac ON audit (mac, time);
)sql",
    // 1 -> 2: the report rows of bench runs, one per phone handled.
    R"sql(
CREATE TABLE bench_phones (
  id INTEGER PRIMARY KEY,
  run INTEGER NOT NULL REFERENCES bench_runs (id),
  mac TEXT NOT NULL,
  group_name TEXT NOT NULL,
  time TEXT NOT NULL,
  result TEXT NOT NULL,
  step TEXT NOT NULL,
  error TEXT NOT NULL,
  changed INTEGER NOT NULL,
  firmware_before TEXT NOT NULL,
  firmware_after TEXT NOT NULL,
  firmware_action TEXT NOT NULL,
  duration_ms INTEGER NOT NULL,
  revision INTEGER NOT NULL,
  rendered_digest TEXT NOT NULL);
CREATE INDEX bench_phones_by_mac ON bench_phones (mac, id);
)sql",
    // 2 -> 3: the digest key leaves the file for the key file beside it (the store has
    // written it there before this step). The connection runs with secure_delete, so
    // the key's bytes are overwritten, not only unlinked from the table.
    R"sql(
DROP TABLE digest_key;
)sql",
    // 3 -> 4: site-wide sessions. One active session per phone (the partial unique
    // index); a session's process (pid and start time on this host) tells whether its
    // bench is still there.
    R"sql(
CREATE TABLE benches (
  id INTEGER PRIMARY KEY,
  host TEXT NOT NULL,
  label TEXT NOT NULL,
  version TEXT NOT NULL,
  heartbeat TEXT NOT NULL,
  UNIQUE (host, label));
CREATE TABLE ports (
  id INTEGER PRIMARY KEY,
  bench INTEGER NOT NULL REFERENCES benches (id),
  port INTEGER NOT NULL,
  UNIQUE (bench, port));
CREATE TABLE sessions (
  id INTEGER PRIMARY KEY,
  mac TEXT NOT NULL,
  bench INTEGER NOT NULL REFERENCES benches (id),
  port INTEGER NOT NULL,
  run INTEGER REFERENCES bench_runs (id),
  step TEXT NOT NULL DEFAULT '',
  started TEXT NOT NULL,
  finished TEXT NOT NULL DEFAULT '',
  result TEXT NOT NULL DEFAULT '',
  error TEXT NOT NULL DEFAULT '',
  active INTEGER NOT NULL,
  holder_pid INTEGER NOT NULL,
  holder_start TEXT NOT NULL,
  took_over INTEGER REFERENCES sessions (id));
CREATE UNIQUE INDEX sessions_one_active_per_mac ON sessions (mac) WHERE active;
CREATE INDEX sessions_by_mac ON sessions (mac, id);
)sql",
    // 4 -> 5: contents as zstd frames, a phone's revision mostly as a delta against an
    // earlier content kept whole (its base). Rows written before keep their deflated
    // bytes and are read as they were (format 0, content_codec.h).
    R"sql(
ALTER TABLE contents RENAME COLUMN deflated TO data;
ALTER TABLE contents ADD COLUMN format INTEGER NOT NULL DEFAULT 0;
ALTER TABLE contents ADD COLUMN base INTEGER REFERENCES contents (id);
)sql",
    // 5 -> 6: the bench port a revision, an audit row or a bench row came from, and the
    // settings a phone rejected, by name.
    R"sql(
ALTER TABLE revisions ADD COLUMN port TEXT NOT NULL DEFAULT '';
ALTER TABLE audit ADD COLUMN port TEXT NOT NULL DEFAULT '';
ALTER TABLE bench_phones ADD COLUMN port TEXT NOT NULL DEFAULT '';
ALTER TABLE bench_phones ADD COLUMN rejected TEXT NOT NULL DEFAULT '';
)sql",
};

Result<int64_t> Pragma(sqlite3* db, const char* name) {
  Statement statement(db, std::string("PRAGMA ") + name);
  const bool row = statement.Step();
  if (!statement.ok()) return StoreError{statement.error()};
  return row ? statement.Integer(name) : 0;
}

Result<bool> HasTables(sqlite3* db) {
  Statement statement(db, "SELECT count(*) AS tables FROM sqlite_master");
  const bool row = statement.Step();
  const bool some = row && statement.Integer("tables") > 0;
  if (!statement.ok()) return StoreError{statement.error()};
  return some;
}

}  // namespace

Result<Done> MigrateSchema(sqlite3* db, const std::string& path, const BeforeMigration& before,
                           int target) {
  // A file of this program's schema needs no write: its version and application id are
  // read without the write lock a migration takes, so that reading the history never
  // waits for a bench's write. Any other file goes the way below, which reads them again
  // under that lock.
  const Result<int64_t> current = Pragma(db, "user_version");
  if (current && *current == kSchemaVersion && target == kSchemaVersion) {
    const Result<int64_t> application = Pragma(db, "application_id");
    if (application && *application == kApplicationId) return before(*current);
  }
  Transaction transaction(db);
  if (!transaction.ok()) return StoreError{path + ": " + transaction.error(), transaction.busy()};
  const Result<int64_t> version = Pragma(db, "user_version");
  const Result<int64_t> application = Pragma(db, "application_id");
  if (!version || !application) {
    return StoreError{path + ": " + (!version ? version.error() : application.error())};
  }
  if (*application != 0 && *application != kApplicationId) {
    return StoreError{path + " is not a history database of mivo"};
  }
  if (*version > kSchemaVersion) {
    return StoreError{path + " has schema version " + std::to_string(*version) +
                      ", newer than this program knows (" + std::to_string(kSchemaVersion) +
                      "): it was written by a newer mivo; use that one, or another "
                      "MIVO_STATE_DIR"};
  }
  if (*version == 0) {
    const Result<bool> tables = HasTables(db);
    if (!tables) return StoreError{path + ": " + tables.error()};
    if (*tables) return StoreError{path + " is not a history database of mivo"};
  }
  if (Result<Done> settled = before(*version); !settled) return settled;
  if (*version >= target) return Done{};
  std::string error;
  for (int64_t step = *version; step < target; ++step) {
    if (!Execute(db, kSteps[static_cast<size_t>(step)], error)) {
      return StoreError{path + ": migration to schema version " + std::to_string(step + 1) +
                        " failed: " + error};
    }
  }
  const std::string stamp = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                            "; PRAGMA user_version = " + std::to_string(target);
  if (!Execute(db, stamp.c_str(), error) || !transaction.Commit()) {
    return StoreError{path + ": " + (error.empty() ? transaction.error() : error)};
  }
  return Done{};
}

}  // namespace mivo::history
