/*
 * Reads and rewrites a report file while holding a history::ReportFileLock. Open follows a
 * symbolic link to its target, refuses anything that is not a regular file, takes the lock, reads
 * the current text (a missing file reads as empty) and returns a ReportFile holding the path and
 * the lock. Replace writes the new text to a fresh file beside the report and renames it over the
 * path, so the report is either the old text or the new one whole. SameFileAs compares device and
 * inode numbers to tell whether the report is also one of the inputs.
 */
#include "fleet/report_file.h"

#include <fcntl.h>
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

// A new file "<path>.XXXXXX" beside `path`, made with `mode` (the umask applies); -1 when
// none can be made.
int CreateBeside(const std::string& path, mode_t mode, std::string& made) {
  // The range excludes the terminating NUL, so each of the six picks is one of the 62 letters and
  // digits.
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  std::uniform_int_distribution<size_t> pick(0, sizeof(kLetters) - 2);
  // Only a name clash is retried, up to 100 times; any other failure returns -1 at once with errno
  // set by open.
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = path + ".";
    for (int i = 0; i < 6; ++i) made += kLetters[pick(source)];
    // O_EXCL makes open fail rather than reuse an existing file of that name.
    const int fd = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Each pread reads at offset text.size(), so no file position is shared or moved; EINTR is retried
// and a read of 0 ends the file.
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
  // A link is replaced by its target's path, so Replace renames over the target and the link stays
  // in place.
  const std::string path = std::filesystem::is_symlink(given, ignored)
                               ? std::filesystem::weakly_canonical(given, ignored).string()
                               : given;
  struct stat named {};
  // A failing stat, as for a report not yet written, passes here; only something that exists and
  // is not regular is refused.
  if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    error = "it is " + KindOf(named.st_mode) + ", not a report file";
    return nullptr;
  }
  // The lock is taken before reading and moved into the ReportFile, which holds it from this read
  // to any Replace.
  history::Result<history::ReportFileLock> lock = history::ReportFileLock::Take(path);
  if (!lock) {
    error = lock.error();
    return nullptr;
  }
  text.clear();
  // Never blocks, not even on a FIFO put there after the check above.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // ENOENT leaves `text` empty: a new report starts from nothing.
  if (fd < 0 && errno != ENOENT) {
    error = "cannot be read: " + Reason(errno);
    return nullptr;
  }
  if (fd >= 0) {
    struct stat opened {};
    const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    const bool read = regular && ReadAll(fd, text);
    // errno is saved before close, which may change it.
    const int reason = errno;
    ::close(fd);
    if (!regular) {
      error = "it is no regular file, not a report file";
      return nullptr;
    }
    if (!read) {
      error = "cannot be read: " + Reason(reason);
      return nullptr;
    }
  }
  return std::unique_ptr<ReportFile>(new ReportFile(path, std::move(*lock)));
}

bool ReportFile::Replace(std::string_view text, std::string& error) {
  struct stat current {};
  const bool exists = ::stat(m_path.c_str(), &current) == 0;
  // A new report gets the mode any new file of the program gets; a replaced one keeps its
  // bits exactly, the copy private until then.
  std::string made;
  // An existing report's copy starts at 0600 and gets the old mode bits by fchmod; a new one is
  // made 0666, less the umask.
  const int fd = CreateBeside(m_path, exists ? 0600 : 0666, made);
  if (fd < 0) {
    error = "cannot be written: " + Reason(errno);
    return false;
  }
  // Each step runs only if the one before succeeded, so the rename comes last, after the data is
  // synced.
  const bool written = (!exists || ::fchmod(fd, current.st_mode & 07777) == 0) &&
                       WriteAll(fd, text) && ::fsync(fd) == 0 &&
                       ::rename(made.c_str(), m_path.c_str()) == 0;
  const int reason = errno;
  ::close(fd);
  if (!written) {
    ::unlink(made.c_str());
    error = "cannot be written: " + Reason(reason);
    return false;
  }
  return true;
}

// Returns the first input, as given, that is the same file as the report; an empty or missing
// report matches none.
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
