#pragma once

namespace mivo::history {

// The name of an SQLite file system (VFS) that is the platform's own except that it
// opens the database, its journal and write-ahead log and the WAL's shared-memory file
// only as CheckOwnerOnlyFile allows, and makes each missing one itself with
// EnsureOwnerOnlyFile before SQLite opens it: a link or another user's file that appears
// at one of those names while the store runs is refused (SQLITE_CANTOPEN), never
// followed or used. Registered with SQLite on the first call (not as its default);
// thread-safe.
const char* OwnerOnlyVfsName();

}  // namespace mivo::history
