#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "history/history_store.h"

struct sqlite3;

namespace mivo::history {

// The schema version this program writes (PRAGMA user_version of the file).
inline constexpr int kSchemaVersion = 6;
// PRAGMA application_id of a history database: "MIVO".
inline constexpr int kApplicationId = 0x4D49564F;

// Called inside MigrateSchema's transaction, after its checks and before any step, with
// the file's version (0 for a new file). The store settles its digest key there (the key
// of a file before version 3 is still inside it), so a file it refuses is not migrated.
using BeforeMigration = std::function<Result<Done>(int64_t version)>;

// Brings the database at `path` to `target` (kSchemaVersion; an earlier one makes a file
// as an earlier mivo did, for tests of what files it left), running each step from the
// file's version on in one transaction, so a failed or killed migration leaves the file
// as it was. Refuses, changing nothing: a file of a newer version than kSchemaVersion
// (written by a newer mivo), a database of another program (another application id, or
// tables but no version), and whatever `before` refuses.
Result<Done> MigrateSchema(sqlite3* db, const std::string& path, const BeforeMigration& before,
                           int target = kSchemaVersion);

}  // namespace mivo::history
