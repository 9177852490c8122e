/*
 * Finds the folder for the history file from the environment and the password database, and
 * creates it with any missing parents. StateDirectory only computes a path. MakeStateFolder trims
 * trailing slashes and creates the folder. PrepareHistoryPath joins the two and appends
 * kHistoryFileName.
 */
#include "history/state_directory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace mivo::history {
namespace {

// An unset variable and a set but empty one both give "", so callers treat them alike.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// HOME wins when it is non-empty. Otherwise the user's password entry is read into a 4096-byte
// buffer, and an entry too large for it, or no entry at all, gives "".
std::string HomeDirectory() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

// mkdir -p with mode 0700 for what it creates; 0 or the errno of the failure.
int MakeFolders(const std::string& path) {
  struct stat status {};
  // An existing path ends the recursion: it gives 0 for a folder and ENOTDIR for anything else.
  if (stat(path.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
  const size_t slash = path.find_last_of('/');
  // slash > 0 stops before the root, so "/a/b" recurses to "/a" and no further. A relative path
  // stops at its first component.
  if (slash != std::string::npos && slash > 0) {
    if (const int error = MakeFolders(path.substr(0, slash)); error != 0) return error;
  }
  // EEXIST is accepted for a folder that appeared between the stat and the mkdir.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

}  // namespace

std::string StateDirectory() {
  std::string folder = Environment("MIVO_STATE_DIR");
  if (!folder.empty()) return folder;
  folder = Environment("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is ignored, and the lookup falls through to the home folder.
  if (!folder.empty() && folder.front() == '/') return folder + "/mivo";
  const std::string home = HomeDirectory();
  return home.empty() ? std::string() : home + "/.local/state/mivo";
}

Result<Done> MakeStateFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Trailing slashes were trimmed above, keeping a lone "/", so the last slash MakeFolders finds
  // separates the parent from the folder.
  if (const int error = MakeFolders(folder); error != 0) {
    return StoreError{"cannot create the history folder " + folder + ": " + std::strerror(error)};
  }
  return Done{};
}

Result<std::string> PrepareHistoryPath() {
  std::string folder = StateDirectory();
  if (folder.empty()) {
    return StoreError{"no folder for the history: set MIVO_STATE_DIR or HOME"};
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // The folder was trimmed already, so the path joins with exactly one slash.
  if (Result<Done> made = MakeStateFolder(folder); !made) return StoreError{made.error()};
  return folder + "/" + kHistoryFileName;
}

}  // namespace mivo::history
