#include "settings/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

namespace mivo {
namespace {

// Creates a new file "<target>.XXXXXX" beside the target and returns its descriptor
// (-1 when no file can be made there). `mode` goes to open(), so the process's umask
// (or the folder's default ACL) applies to it as to any file the program creates;
// the umask itself is never touched, as other threads may be creating files too.
int CreateTempFile(const std::string& target, mode_t mode, std::string& path) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  std::uniform_int_distribution<size_t> pick(0, sizeof(kLetters) - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = target + ".";
    for (int i = 0; i < 6; ++i) path += kLetters[pick(source)];
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

FileReplacement::FileReplacement(const std::string& path, Options options)
    : m_target(path), m_sync(options.sync) {
  std::error_code error;
  if (std::filesystem::is_symlink(path, error)) {
    m_target = std::filesystem::weakly_canonical(path, error).string();
    if (error) return;
  }
  const auto status = std::filesystem::status(m_target, error);
  const bool exists = std::filesystem::exists(status);
  if (exists && !std::filesystem::is_regular_file(status) && !options.mode) {
    m_fd = ::open(m_target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    return;
  }
  // A new file gets the mode any new file of the program gets. A replaced file keeps
  // its bits exactly, and a fixed mode is given exactly: the copy starts private and is
  // then given them, so its contents are never readable by more users than meant.
  m_fd = CreateTempFile(m_target, exists || options.mode ? 0600 : 0666, m_temp);
  if (m_fd < 0) {
    m_temp.clear();
    return;
  }
  if (!exists && !options.mode) return;
  const auto mode = options.mode
                        ? static_cast<mode_t>(*options.mode)
                        : static_cast<mode_t>(status.permissions() & std::filesystem::perms::mask);
  if (::fchmod(m_fd, mode) != 0) {
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_temp.c_str());
    m_temp.clear();
  }
}

FileReplacement::~FileReplacement() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_temp.empty()) ::unlink(m_temp.c_str());
}

bool FileReplacement::Commit(std::string_view text) {
  if (m_fd < 0) return false;
  bool done = WriteAll(m_fd, text) && (!m_sync || ::fsync(m_fd) == 0);
  done = (::close(m_fd) == 0) && done;
  m_fd = -1;
  if (m_temp.empty()) return done;
  done = done && ::rename(m_temp.c_str(), m_target.c_str()) == 0;
  if (done) m_temp.clear();  // nothing left to remove
  return done;
}

bool ReplaceFileContents(const std::string& path, std::string_view text) {
  FileReplacement file(path);
  return file.Commit(text);
}

}  // namespace mivo
