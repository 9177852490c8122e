#pragma once

#include <string>

#include "history/history_store.h"

struct sqlite3;

namespace mivo::history {

// The schema version this program writes (PRAGMA user_version of the file).
inline constexpr int kSchemaVersion = 2;
// PRAGMA application_id of a history database: "MIVO".
inline constexpr int kApplicationId = 0x4D49564F;

// Brings the database at `path` to kSchemaVersion, running each step from the file's
// version on in one transaction, so a failed or killed migration leaves the file as it
// was. Refuses, changing nothing: a file of a newer version (written by a newer mivo),
// and a database of another program (another application id, or tables but no version).
Result<Done> MigrateSchema(sqlite3* db, const std::string& path);

}  // namespace mivo::history
