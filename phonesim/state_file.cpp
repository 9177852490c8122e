#include "state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace phonesim {

namespace {

// Why a file of this type and size is refused, or an empty text.
std::string Refusal(const struct stat& info, size_t size, size_t limit) {
  if (!S_ISREG(info.st_mode)) return "it is not a regular file";
  if (size > limit) return "it is larger than " + std::to_string(limit) + " bytes";
  return {};
}

}  // namespace

std::string CheckSmallRegularFile(const std::string& path, size_t limit) {
  struct stat info {};
  std::string refusal = ::stat(path.c_str(), &info) != 0
                            ? std::strerror(errno)
                            : Refusal(info, static_cast<size_t>(info.st_size), limit);
  return refusal.empty() ? refusal : "cannot read " + path + ": " + refusal;
}

bool LoadStateFile(const std::string& path, SettingsStore& store, std::string& error) {
  // Opened without waiting on a FIFO; the type and size are checked on what was opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    error = "cannot read the state file " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  std::string refusal = ::fstat(fd, &info) != 0
                            ? std::strerror(errno)
                            : Refusal(info, static_cast<size_t>(info.st_size), kMaxStateFileSize);
  std::string text;
  char buffer[16384];
  while (refusal.empty()) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) refusal = std::strerror(errno);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    refusal = Refusal(info, text.size(), kMaxStateFileSize);  // it may grow while read
  }
  ::close(fd);
  if (!refusal.empty()) {
    error = "cannot read the state file " + path + ": " + refusal;
    return false;
  }
  std::string refused;
  if (!store.LoadState(text, refused)) {
    error = "the state file " + path + " holds a line the settings refuse: " + refused;
    return false;
  }
  return true;
}

bool SaveStateFile(const std::string& path, SettingsStore& store, std::string& error) {
  // A temporary file of our own making (mkstemp never follows a link and never
  // opens a file that exists), in the same folder so that rename() replaces the
  // state file in one step.
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    error = "cannot write the state file " + path + ": it is not a regular file";
    return false;
  }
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
  int write_errno = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      write_errno = n < 0 ? errno : ENOSPC;
      break;
    }
    written += static_cast<size_t>(n);
  }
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
