/*
 * Reads regular files named by the user or the phone without ever blocking. OpenRegularFile opens
 * the path read-only and non-blocking, checks with fstat that the opened descriptor is a regular
 * file, clears the non-blocking flag and hands descriptor and size to the private constructor.
 * ReadAt reads with pread at absolute offsets, so reads share no file position; ReadAtMost reads
 * from the start through ReadAt. Each descriptor has one owner: a move leaves -1 behind, and only
 * a descriptor of 0 or more is closed.
 */
#include "settings/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace mivo {

RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  // Without this check a self-move would close its own descriptor and then keep it.
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
    m_size = other.m_size;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (m_fd >= 0) ::close(m_fd);
}

std::int64_t RegularFile::ReadAt(std::uint64_t offset, std::span<char> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    // pread leaves the file position alone, so the offset advances by what was already read.
    const ssize_t n =
        ::pread(m_fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      // A read cut short by a signal is retried; any other error gives -1 at once.
      if (errno == EINTR) continue;
      return -1;
    }
    // Zero bytes means end of file, so the count returned is short.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

bool RegularFile::ReadAtMost(std::size_t limit, std::string& bytes) const {
  bytes.clear();
  char piece[16384];
  while (bytes.size() < limit) {
    const std::size_t want = std::min(sizeof piece, limit - bytes.size());
    // Reading starts at offset 0, so the bytes already kept are also the next offset.
    const std::int64_t got = ReadAt(bytes.size(), {piece, want});
    if (got < 0) return false;
    bytes.append(piece, static_cast<std::size_t>(got));
    // A short piece means end of file. With a limit of 40000 and a longer file: 16384, 16384, then
    // 7232 bytes.
    if (static_cast<std::size_t>(got) < want) break;
  }
  return true;
}

std::optional<RegularFile> OpenRegularFile(const std::string& path, bool createMissing) {
  // The non-blocking flag keeps the open of a FIFO without a writer or a device from waiting.
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (createMissing) flags |= O_CREAT;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  // fstat checks the descriptor that was opened, so a symbolic link is judged by its target.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // Reads of a regular file never wait anyway; the flag only kept the open from waiting.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return RegularFile(fd, static_cast<std::uint64_t>(info.st_size));
}

// The temporary RegularFile closes its descriptor at the end of this statement.
bool IsReadableRegularFile(const std::string& path) { return OpenRegularFile(path).has_value(); }

}  // namespace mivo
