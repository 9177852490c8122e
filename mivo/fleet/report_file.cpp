#include "fleet/report_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "settings/file_replace.h"

namespace mivo::fleet {
namespace {

std::string Reason(int error) { return std::strerror(error); }

std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

// A new file "<path>.XXXXXX" beside `path`, readable by its owner only; -1 when none can
// be made.
int CreateBeside(const std::string& path, std::string& made) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  std::uniform_int_distribution<size_t> pick(0, sizeof(kLetters) - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = path + ".";
    for (int i = 0; i < 6; ++i) made += kLetters[pick(source)];
    const int fd = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool ReadAll(int fd, std::string& text) {
  text.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

std::unique_ptr<ReportFile> ReportFile::Open(const std::string& given, std::string& text,
                                             std::string& error) {
  std::error_code ignored;
  const std::string path = std::filesystem::is_symlink(given, ignored)
                               ? std::filesystem::weakly_canonical(given, ignored).string()
                               : given;
  // A path replaced by another file between the open and the lock is opened again, so the
  // lock is always on the file the path names.
  for (int attempt = 0; attempt < 10; ++attempt) {
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
      error = "it is " + KindOf(named.st_mode) + ", not a report file";
      return nullptr;
    }
    // Never blocks, not even on a FIFO put there after the check above.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = "cannot be opened: " + Reason(errno);
      return nullptr;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      error = "it is no regular file, not a report file";
      return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int reason = errno;
      ::close(fd);
      error = reason == EWOULDBLOCK ? "another bench is writing it (it is locked)"
                                    : "cannot be locked: " + Reason(reason);
      return nullptr;
    }
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0 || now.st_dev != opened.st_dev ||
        now.st_ino != opened.st_ino) {
      ::close(fd);
      continue;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!ReadAll(fd, text)) {
      error = "cannot be read: " + Reason(errno);
      ::close(fd);
      return nullptr;
    }
    return std::unique_ptr<ReportFile>(new ReportFile(path, fd));
  }
  error = "it keeps being replaced by another program";
  return nullptr;
}

ReportFile::~ReportFile() { ::close(m_fd); }

bool ReportFile::Replace(std::string_view text, std::string& error) {
  struct stat current {};
  if (::fstat(m_fd, &current) != 0) {
    error = "cannot be written: " + Reason(errno);
    return false;
  }
  std::string made;
  const int fd = CreateBeside(m_path, made);
  if (fd < 0) {
    error = "cannot be written: " + Reason(errno);
    return false;
  }
  // Locked before it takes the path: a bench opening the path at any moment finds it held.
  const bool written = ::fchmod(fd, current.st_mode & 07777) == 0 && WriteAll(fd, text) &&
                       ::fsync(fd) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                       ::rename(made.c_str(), m_path.c_str()) == 0;
  if (!written) {
    error = "cannot be written: " + Reason(errno);
    ::close(fd);
    ::unlink(made.c_str());
    return false;
  }
  ::close(m_fd);
  m_fd = fd;
  return true;
}

std::optional<std::string> SameFileAs(const std::string& report,
                                      const std::vector<std::string>& inputs) {
  struct stat target {};
  if (report.empty() || ::stat(report.c_str(), &target) != 0) return std::nullopt;
  for (const std::string& input : inputs) {
    struct stat other {};
    if (!input.empty() && ::stat(input.c_str(), &other) == 0 && other.st_dev == target.st_dev &&
        other.st_ino == target.st_ino) {
      return input;
    }
  }
  return std::nullopt;
}

}  // namespace mivo::fleet
