/*
 * Creates and upgrades the PostgreSQL schema of the history store. kSteps holds one SQL script per
 * version step. MigratePgSchema runs in one transaction under an advisory lock: it reads the
 * version with PgSchemaVersion, runs the scripts from there up to the target, stamps the new
 * version, reapplies the bench role's grants, and commits. On any failure it rolls back.
 * GrantBenchRole runs the same grants alone. The array's size is kPgSchemaVersion, so a new
 * version needs both a new step and a raised constant.
 */
#include "history/pg_schema.h"

#include <array>

#include "history/pg_statement.h"

namespace mivo::history {
namespace {

// Step i brings a database of version i to version i + 1; a new version appends a step
// and never edits an earlier one.
constexpr std::array<const char*, kPgSchemaVersion> kSteps = {
    // 0 -> 1: the history (as the SQLite store keeps it), the benches, their ports and the
    // phones' sessions; revisions and audit rows are append-only.
    R"sql(
CREATE TABLE mivo_schema (
  id integer PRIMARY KEY CHECK (id = 1),
  version integer NOT NULL);
INSERT INTO mivo_schema (id, version) VALUES (1, 0);
CREATE TABLE store_key (
  id integer PRIMARY KEY CHECK (id = 1),
  fingerprint text NOT NULL);
CREATE TABLE contents (
  id bigserial PRIMARY KEY,
  sha256 text NOT NULL UNIQUE,
  size bigint NOT NULL,
  deflated bytea NOT NULL);
CREATE TABLE bench_runs (
  id bigserial PRIMARY KEY,
  started text NOT NULL,
  ended text);
CREATE TABLE revisions (
  id bigserial PRIMARY KEY,
  mac text NOT NULL,
  number integer NOT NULL,
  time text NOT NULL,
  "user" text NOT NULL,
  host text NOT NULL,
  operation text NOT NULL,
  result text NOT NULL,
  firmware text NOT NULL,
  settings bigint NOT NULL REFERENCES contents (id),
  security bigint NOT NULL REFERENCES contents (id),
  bench_run bigint REFERENCES bench_runs (id),
  UNIQUE (mac, number));
CREATE TABLE audit (
  id bigserial PRIMARY KEY,
  time text NOT NULL,
  "user" text NOT NULL,
  host text NOT NULL,
  mac text NOT NULL,
  operation text NOT NULL,
  result text NOT NULL,
  changed text NOT NULL);
CREATE INDEX audit_by_time ON audit (time);
CREATE INDEX audit_by_mac ON audit (mac, time);
CREATE TABLE bench_phones (
  id bigserial PRIMARY KEY,
  run bigint NOT NULL REFERENCES bench_runs (id),
  mac text NOT NULL,
  group_name text NOT NULL,
  time text NOT NULL,
  result text NOT NULL,
  step text NOT NULL,
  error text NOT NULL,
  changed integer NOT NULL,
  firmware_before text NOT NULL,
  firmware_after text NOT NULL,
  firmware_action text NOT NULL,
  duration_ms bigint NOT NULL,
  revision integer NOT NULL,
  rendered_digest text NOT NULL);
CREATE INDEX bench_phones_by_mac ON bench_phones (mac, id);
CREATE TABLE benches (
  id bigserial PRIMARY KEY,
  host text NOT NULL,
  label text NOT NULL,
  version text NOT NULL,
  heartbeat timestamptz NOT NULL DEFAULT now(),
  UNIQUE (host, label));
CREATE TABLE ports (
  id bigserial PRIMARY KEY,
  bench bigint NOT NULL REFERENCES benches (id),
  port integer NOT NULL,
  UNIQUE (bench, port));
CREATE TABLE sessions (
  id bigserial PRIMARY KEY,
  mac text NOT NULL,
  bench bigint NOT NULL REFERENCES benches (id),
  port integer NOT NULL,
  run bigint REFERENCES bench_runs (id),
  step text NOT NULL DEFAULT '',
  started timestamptz NOT NULL DEFAULT now(),
  finished timestamptz,
  result text NOT NULL DEFAULT '',
  error text NOT NULL DEFAULT '',
  active boolean NOT NULL DEFAULT true,
  took_over bigint REFERENCES sessions (id));
CREATE UNIQUE INDEX sessions_one_active_per_mac ON sessions (mac) WHERE active;
CREATE INDEX sessions_by_mac ON sessions (mac, id);
CREATE FUNCTION mivo_append_only() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'mivo keeps % rows as they were written: they are never changed or removed',
    TG_TABLE_NAME USING ERRCODE = 'insufficient_privilege';
END
$$;
CREATE TRIGGER revisions_append_only BEFORE UPDATE OR DELETE ON revisions
  FOR EACH ROW EXECUTE FUNCTION mivo_append_only();
CREATE TRIGGER revisions_not_truncated BEFORE TRUNCATE ON revisions
  FOR EACH STATEMENT EXECUTE FUNCTION mivo_append_only();
CREATE TRIGGER audit_append_only BEFORE UPDATE OR DELETE ON audit
  FOR EACH ROW EXECUTE FUNCTION mivo_append_only();
CREATE TRIGGER audit_not_truncated BEFORE TRUNCATE ON audit
  FOR EACH STATEMENT EXECUTE FUNCTION mivo_append_only();
)sql",
    // 1 -> 2: contents as zstd frames, a phone's revision mostly as a delta against an
    // earlier content kept whole (its base); rows written before keep their deflated
    // bytes (format 0, content_codec.h). The bytes are compressed already: kept as they
    // are, out of line when long.
    R"sql(
ALTER TABLE contents RENAME COLUMN deflated TO data;
ALTER TABLE contents ADD COLUMN format integer NOT NULL DEFAULT 0;
ALTER TABLE contents ADD COLUMN base bigint REFERENCES contents (id);
ALTER TABLE contents ALTER COLUMN data SET STORAGE EXTERNAL;
)sql",
    // 2 -> 3: the bench port a revision, an audit row or a bench row came from, and the
    // settings a phone rejected, by name.
    R"sql(
ALTER TABLE revisions ADD COLUMN port text NOT NULL DEFAULT '';
ALTER TABLE audit ADD COLUMN port text NOT NULL DEFAULT '';
ALTER TABLE bench_phones ADD COLUMN port text NOT NULL DEFAULT '';
ALTER TABLE bench_phones ADD COLUMN rejected text NOT NULL DEFAULT '';
)sql",
};

// The DO block checks pg_roles first, so a database without mivo_bench gets no grants and raises
// no error. Column-level UPDATE grants limit the role to specific columns. The REVOKE takes away
// any update, delete or truncate right the role holds on revisions, audit and contents.
constexpr const char* kGrants = R"sql(
DO $$
BEGIN
  IF EXISTS (SELECT FROM pg_roles WHERE rolname = 'mivo_bench') THEN
    GRANT SELECT ON ALL TABLES IN SCHEMA public TO mivo_bench;
    GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO mivo_bench;
    GRANT INSERT ON contents, revisions, audit, bench_runs, bench_phones, benches, ports,
      sessions TO mivo_bench;
    GRANT INSERT ON store_key TO mivo_bench;
    GRANT UPDATE (ended) ON bench_runs TO mivo_bench;
    GRANT UPDATE (version, heartbeat) ON benches TO mivo_bench;
    GRANT UPDATE (step, finished, result, error, active) ON sessions TO mivo_bench;
    REVOKE UPDATE, DELETE, TRUNCATE ON revisions, audit, contents FROM mivo_bench;
  END IF;
END
$$;
)sql";

}  // namespace

Result<int> PgSchemaVersion(PGconn* connection, const std::string& where) {
  // to_regclass returns null instead of raising an error for a missing table. An empty database
  // therefore reads as version 0 without aborting the surrounding transaction.
  PgStatement exists(connection, "SELECT to_regclass('mivo_schema') IS NOT NULL AS found");
  if (!exists.Run()) return StoreError{where + ": " + exists.error()};
  if (!exists.Boolean(0, "found")) return 0;
  PgStatement version(connection, "SELECT version FROM mivo_schema WHERE id = 1");
  if (!version.Run()) return StoreError{where + ": " + version.error()};
  // Integer returns 0 when the row is absent or null, so a mivo_schema table without its row also
  // reads as version 0.
  return static_cast<int>(version.Integer(0, "version"));
}

Result<Done> GrantBenchRole(PGconn* connection, const std::string& where) {
  std::string error;
  if (!PgExecute(connection, kGrants, error)) {
    return StoreError{where + ": cannot grant the bench role its rights: " + error};
  }
  return Done{};
}

Result<Done> MigratePgSchema(PGconn* connection, const std::string& where, int target) {
  std::string error;
  // Every failure after BEGIN goes through fail, which rolls back so the connection leaves the
  // aborted transaction. The ROLLBACK's own error is dropped so that the first error is the one
  // reported.
  const auto fail = [&](const std::string& what) {
    std::string ignored;
    PgExecute(connection, "ROLLBACK", ignored);
    return StoreError{where + ": " + what};
  };
  if (!PgExecute(connection, "BEGIN", error)) return StoreError{where + ": " + error};
  // pg_advisory_xact_lock waits while another transaction holds the lock and is released at COMMIT
  // or ROLLBACK. The version read below is therefore taken after a concurrent migrator has
  // finished.
  PgStatement lock(connection, "SELECT pg_advisory_xact_lock(:lock)");
  lock.Bind(":lock", kMigrationLock);
  if (!lock.Run()) return fail(lock.error());
  const Result<int> version = PgSchemaVersion(connection, where);
  if (!version) return fail(version.error());
  if (*version > kPgSchemaVersion) {
    return fail("the store has schema version " + std::to_string(*version) +
                ", newer than this program knows (" + std::to_string(kPgSchemaVersion) +
                "): it was migrated by a newer mivo; use that one");
  }
  // Examples: a version-3 store with target 3, or a version-2 store asked for target 1, commits
  // the empty transaction and changes nothing; grants are not reapplied on this path.
  if (*version >= target) {
    PgExecute(connection, "COMMIT", error);
    return Done{};
  }
  // Example: a version-1 store with target 3 runs kSteps[1] and kSteps[2]. An empty database runs
  // all three steps, and the first creates mivo_schema at version 0.
  for (int step = *version; step < target; ++step) {
    if (!PgExecute(connection, kSteps[static_cast<size_t>(step)], error)) {
      return fail("migration to schema version " + std::to_string(step + 1) + " failed: " + error +
                  (error.find("permission denied") != std::string::npos
                       ? " (an administrator runs mivo-cli store migrate)"
                       : ""));
    }
  }
  // The version is stamped once, after all steps and in the same transaction, so a failed step
  // leaves both the old version and the old schema.
  PgStatement stamp(connection, "UPDATE mivo_schema SET version = :version WHERE id = 1");
  stamp.Bind(":version", static_cast<int64_t>(target));
  if (!stamp.Run()) return fail(stamp.error());
  // The grants run after the steps so that ON ALL TABLES also covers the tables those steps
  // created.
  if (!PgExecute(connection, kGrants, error)) return fail("cannot grant the bench role: " + error);
  if (!PgExecute(connection, "COMMIT", error)) return fail(error);
  return Done{};
}

}  // namespace mivo::history
