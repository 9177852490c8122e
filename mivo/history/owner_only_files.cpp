/*
 * Checks that the history's folder and files belong to the effective user and are closed to other
 * users, and creates missing files with mode 0600. FolderProblem judges a folder with stat, which
 * follows links. CheckOwnerOnlyFile judges a file with lstat, so it looks at the name itself.
 * EnsureOwnerOnlyFile builds on CheckOwnerOnlyFile: when the file is absent it creates it
 * exclusively, and checks once more if another file won the race. Every failure comes back as text
 * naming the path and the reason.
 */
#include "history/owner_only_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mivo::history {
namespace {

std::string Mode(mode_t mode) {
  char text[8];
  // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits: a folder with st_mode 040777 prints "0777".
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

bool IsOwnUser(uid_t owner) { return owner == geteuid(); }

std::string OtherOwner(const std::string& what, uid_t owner) {
  return what + " belongs to another user (uid " + std::to_string(owner) +
         "): the history uses only files and folders of its own user";
}

}  // namespace

// Examples: "a/b/c" gives "a/b", "/x" gives "/", "x" gives ".", and "a/b/" gives "a/b".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::optional<std::string> FolderProblem(const std::string& folder) {
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0) {
    return "the history folder " + folder + ": " + std::strerror(errno);
  }
  if (!S_ISDIR(status.st_mode)) return "the history folder " + folder + " is no folder";
  if (!IsOwnUser(status.st_uid) && status.st_uid != 0) {
    return OtherOwner("the history folder " + folder, status.st_uid);
  }
  // Examples: mode 1777 passes because it is sticky, 0777 fails, and 0755 passes.
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0) {
    return "the history folder " + folder + " may be written by others (mode " +
           Mode(status.st_mode) +
           "), who could replace the history: give it mode 0700, or use a folder of "
           "your own (MIVO_STATE_DIR)";
  }
  return std::nullopt;
}

Result<bool> CheckOwnerOnlyFile(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return false;
    return StoreError{"cannot use " + path + ": " + std::strerror(errno)};
  }
  if (S_ISLNK(status.st_mode)) {
    return StoreError{path + " is a symbolic link: the history does not follow links"};
  }
  if (!S_ISREG(status.st_mode)) return StoreError{path + " is no regular file"};
  if (!IsOwnUser(status.st_uid)) return StoreError{OtherOwner(path, status.st_uid)};
  // The mask 077 covers every group and other bit: 0640 fails, while 0600 and 0700 pass.
  if ((status.st_mode & 077) != 0) {
    return StoreError{path + " may be read or written by others (mode " + Mode(status.st_mode) +
                      "): the history keeps its files with mode 0600"};
  }
  return true;
}

Result<Done> EnsureOwnerOnlyFile(const std::string& path) {
  // There are two passes. If the exclusive create fails with EEXIST, the second pass inspects
  // whatever appeared at the name. A further race ends at the error below.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Result<bool> found = CheckOwnerOnlyFile(path);
    if (!found) return StoreError{found.error()};
    if (*found) return Done{};
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // The process's umask may have taken bits away, never added any; 0600 exactly.
      const bool moded = fchmod(fd, 0600) == 0;
      close(fd);
      if (!moded) return StoreError{"cannot create " + path + ": " + std::strerror(errno)};
      return Done{};
    }
    // Something appeared at the name since the check: check it again, once.
    if (errno != EEXIST) return StoreError{"cannot create " + path + ": " + std::strerror(errno)};
  }
  return StoreError{"cannot create " + path + ": it keeps changing"};
}

}  // namespace mivo::history
