#include "state_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace phonesim {

bool LoadStateFile(const std::string& path, SettingsStore& store, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return true;
    error = "cannot read the state file " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string refused;
  if (!store.LoadState(text.str(), refused)) {
    error = "the state file " + path + " holds a line the settings refuse: " + refused;
    return false;
  }
  return true;
}

bool SaveStateFile(const std::string& path, SettingsStore& store, std::string& error) {
  // A temporary file of our own making (mkstemp never follows a link and never
  // opens a file that exists), in the same folder so that rename() replaces the
  // state file in one step.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot create a temporary file beside the state file " + path + ": " +
            std::strerror(errno);
    return false;
  }
  // The file holds passwords: it keeps the mode of the file it replaces, else
  // only its owner may read it (mkstemp's 0600).
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  const std::string text = store.StateText();
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const int write_errno = errno;
  if (::close(fd) != 0 || written != text.size()) {
    error = "cannot write the state file " + temporary + ": " +
            std::strerror(written != text.size() ? write_errno : errno);
    ::unlink(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot replace the state file " + path + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace phonesim
