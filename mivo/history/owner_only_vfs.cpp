/*
 * Registers an SQLite VFS that wraps the process's default VFS, which it keeps in pAppData. Every
 * callback except xOpen forwards unchanged to that base. xOpen first passes the main database, its
 * journal, its write-ahead log and the super-journal through Prepare, which either checks the file
 * or creates it owner-only; for a WAL it also prepares the matching -shm file. A connection can
 * only name this VFS after OwnerOnlyVfsName has run, because registration happens there.
 */
#include "history/owner_only_vfs.h"

#include <sqlite3.h>

#include <mutex>
#include <string>
#include <string_view>

#include "history/owner_only_files.h"

namespace mivo::history {
namespace {

constexpr const char* kVfsName = "mivo-owner-only";
// Temporary files, sub-journals and other file kinds fall outside this mask and open through the
// base VFS as they are.
constexpr int kGuardedFiles =
    SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL;

sqlite3_vfs* Base(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

bool Prepare(const std::string& path, bool create) {
  // With SQLITE_OPEN_CREATE a missing file is created owner-only. Without it, a missing file
  // yields found == false, which still counts as ok, so the base VFS reports the missing file
  // itself.
  if (create) return EnsureOwnerOnlyFile(path).ok();
  const Result<bool> found = CheckOwnerOnlyFile(path);
  return found.ok();
}

// The shared-memory file of a write-ahead log "X-wal" is "X-shm"; the platform's VFS
// opens it itself (with O_CREAT), so it is made here first.
std::string SharedMemoryOf(std::string_view wal) {
  constexpr std::string_view kSuffix = "-wal";
  // Example: "db-wal" gives "db-shm". A name not ending in "-wal" gives an empty string, and Open
  // then skips the shm step.
  if (wal.size() < kSuffix.size() || wal.substr(wal.size() - kSuffix.size()) != kSuffix) return {};
  return std::string(wal.substr(0, wal.size() - kSuffix.size())) + "-shm";
}

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  // SQLite passes a null name for its temporary files; these go straight to the base VFS.
  if (name != nullptr && (flags & kGuardedFiles) != 0) {
    const bool create = (flags & SQLITE_OPEN_CREATE) != 0;
    if (!Prepare(name, create)) return SQLITE_CANTOPEN;
    if ((flags & SQLITE_OPEN_WAL) != 0) {
      const std::string shm = SharedMemoryOf(name);
      if (!shm.empty() && !Prepare(shm, true)) return SQLITE_CANTOPEN;
    }
  }
  sqlite3_vfs* base = Base(vfs);
  return base->xOpen(base, name, file, flags, outFlags);
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
  return Base(vfs)->xDelete(Base(vfs), name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
  return Base(vfs)->xAccess(Base(vfs), name, flags, result);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return Base(vfs)->xFullPathname(Base(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) { return Base(vfs)->xDlOpen(Base(vfs), name); }
void DlError(sqlite3_vfs* vfs, int size, char* out) { Base(vfs)->xDlError(Base(vfs), size, out); }
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  return Base(vfs)->xDlSym(Base(vfs), handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) { Base(vfs)->xDlClose(Base(vfs), handle); }
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
  return Base(vfs)->xRandomness(Base(vfs), size, out);
}
int Sleep(sqlite3_vfs* vfs, int microseconds) { return Base(vfs)->xSleep(Base(vfs), microseconds); }
int CurrentTime(sqlite3_vfs* vfs, double* now) { return Base(vfs)->xCurrentTime(Base(vfs), now); }
int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
  return Base(vfs)->xGetLastError(Base(vfs), size, out);
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
  return Base(vfs)->xCurrentTimeInt64(Base(vfs), now);
}

}  // namespace

const char* OwnerOnlyVfsName() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    // Lives as long as the process: SQLite keeps the pointer.
    static sqlite3_vfs vfs{};
    // Version 2 includes xCurrentTimeInt64 but not the version-3 system-call hooks, which is why
    // those are left unset.
    vfs.iVersion = 2;
    // Copying szOsFile makes SQLite allocate enough room for the base VFS's file object, which
    // base->xOpen fills in.
    vfs.szOsFile = base->szOsFile;
    vfs.mxPathname = base->mxPathname;
    vfs.zName = kVfsName;
    vfs.pAppData = base;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    // The second argument 0 registers the VFS without making it the default, so only connections
    // that name it use it.
    sqlite3_vfs_register(&vfs, 0);
  });
  return kVfsName;
}

}  // namespace mivo::history
