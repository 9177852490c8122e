/*
 * Takes an exclusive, non-blocking flock on a ".lock" file beside a report, then writes the
 * holder's pid and host into it. A second process trying the same report gets an error that names
 * that holder. The descriptor lives in the ReportFileLock, and closing it in the destructor, or
 * the process ending, lets the lock go.
 */
#include "history/report_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

namespace mivo::history {

Result<ReportFileLock> ReportFileLock::Take(const std::string& report) {
  const std::string path = report + ".lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return StoreError{"cannot lock " + report + ": " + path + ": " + std::strerror(errno)};
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting. errno is saved
  // first because pread and close may change it.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    std::array<char, 256> holder{};
    const ssize_t got = pread(fd, holder.data(), holder.size() - 1, 0);
    close(fd);
    if (error != EWOULDBLOCK) {
      return StoreError{"cannot lock " + report + ": " + std::strerror(error)};
    }
    // A failed pread (-1) or an empty lock file leaves the holder unnamed in the message.
    std::string who(holder.data(), got > 0 ? static_cast<size_t>(got) : 0);
    while (!who.empty() && who.back() == '\n') who.pop_back();
    return StoreError{report + " is being written by another bench" +
                      (who.empty() ? std::string() : " (" + who + ")") +
                      ": give each bench a report file of its own"};
  }
  std::array<char, HOST_NAME_MAX + 1> host{};
  gethostname(host.data(), host.size() - 1);
  const std::string who =
      "pid " + std::to_string(getpid()) + " on " + std::string(host.data()) + "\n";
  if (ftruncate(fd, 0) != 0 || pwrite(fd, who.data(), who.size(), 0) < 0) {
    // The hold stands; only its holder's name is missing.
  }
  return ReportFileLock(fd);
}

ReportFileLock::~ReportFileLock() {
  if (m_fd >= 0) close(m_fd);
}

}  // namespace mivo::history
