#pragma once

#include <string>

#include "history/history_store.h"

typedef struct pg_conn PGconn;

namespace mivo::history {

// The schema version this program writes into a PostgreSQL store (table mivo_schema).
inline constexpr int kPgSchemaVersion = 3;
// The advisory lock a migration holds for its transaction, so that benches starting at
// once on an empty database make the schema once: "MIVOSCHM".
inline constexpr int64_t kMigrationLock = 0x4D49564F5343484DLL;

// The store's schema version; 0 for a database without mivo's tables.
Result<int> PgSchemaVersion(PGconn* connection, const std::string& where);

// Brings the database to `target` (kPgSchemaVersion; an earlier one makes a store as an
// earlier mivo did, for tests of the stores it left): each step from its version on, all
// in one transaction under kMigrationLock (a second migrator waits, then finds the work
// done). Refuses, changing nothing, a database of a newer version than kPgSchemaVersion,
// naming both versions. Grants the bench role's rights (GrantBenchRole) when that role
// exists.
Result<Done> MigratePgSchema(PGconn* connection, const std::string& where,
                             int target = kPgSchemaVersion);

// The rights of the role mivo_bench, given again (each grant is idempotent): read
// everything; add revisions, contents, audit rows, bench runs and their rows, benches
// and sessions; end bench runs and sessions and mark benches alive; never change or
// remove a revision or an audit row (no grant, and a trigger refuses it to every role).
// Does nothing when the role does not exist.
Result<Done> GrantBenchRole(PGconn* connection, const std::string& where);

}  // namespace mivo::history
