#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace mivo {

// A regular file open for reading, closed when the object goes. Move only.
class RegularFile {
 public:
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  // The length when the file was opened.
  std::uint64_t Size() const { return m_size; }

  // Reads up to out.size() bytes at `offset`; the count read (short only at the end of
  // the file), or -1 on a read error.
  std::int64_t ReadAt(std::uint64_t offset, std::span<char> out) const;

  // Reads from the start of the file until its end or `limit` bytes, whichever comes
  // first, into `bytes` (replaced). False on a read error.
  bool ReadAtMost(std::size_t limit, std::string& bytes) const;

 private:
  friend std::optional<RegularFile> OpenRegularFile(const std::string&, bool);
  RegularFile(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}

  int m_fd = -1;
  std::uint64_t m_size = 0;
};

// Opens a file whose path came from the user or the phone, for reading, without ever
// waiting: the open itself does not block (a FIFO without a writer, a device), and
// anything that is not a regular file (a folder, FIFO, device or socket, also behind a
// symbolic link) is refused. With `createMissing`, a missing file is made empty first
// (mode 0666 less the umask); an existing one is never truncated. Returns nullopt when
// the file cannot be opened or is no regular file; the caller reports it as a file that
// cannot be read.
std::optional<RegularFile> OpenRegularFile(const std::string& path, bool createMissing = false);

// Whether `path` opens as a regular file for reading (OpenRegularFile, file closed again).
bool IsReadableRegularFile(const std::string& path);

}  // namespace mivo
