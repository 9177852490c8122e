/*
 * Reads and writes the phone book CSV file on disk. Each makes up to kCsvOpenAttempts tries at
 * opening the file. Reading keeps at most one byte more than kMaxCsvFileSize. Saving formats the
 * entries with FormatCsv and hands the text to FileReplacement.
 */
#include "editors/phone_book_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "editors/phone_book_csv.h"
#include "settings/file_replace.h"

namespace mivo::editors {
namespace {

// Owns a file descriptor.
class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

// Reads until end of file or until `limit` bytes are held. A read interrupted by a signal is
// retried; any other read error returns false.
bool ReadAtMost(int fd, size_t limit, std::string& bytes) {
  bytes.clear();
  char buffer[16384];
  while (bytes.size() < limit) {
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

}  // namespace

bool ReadPhoneBookFile(const std::string& path, std::string& bytes) {
  for (int attempt = 0; attempt < kCsvOpenAttempts; ++attempt) {
    // O_CREAT lets a missing file open as a new empty one.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666));
    if (file.Get() < 0) continue;
    // The extra byte lets DecodeCsvFile report kTooLarge: a larger file reads kMaxCsvFileSize + 1
    // bytes.
    if (ReadAtMost(file.Get(), kMaxCsvFileSize + 1, bytes)) return true;
  }
  bytes.clear();
  return false;
}

CsvSaveStatus SavePhoneBookFile(const std::string& path, std::span<const PhoneBookEntry> entries) {
  for (int attempt = 0; attempt < kCsvOpenAttempts; ++attempt) {
    FileReplacement file(path);
    if (!file.IsOpen()) continue;
    // Only a failed open is retried; a failed commit returns kWriteError at once.
    return file.Commit(FormatCsv(entries)) ? CsvSaveStatus::kSaved : CsvSaveStatus::kWriteError;
  }
  return CsvSaveStatus::kCannotOpen;
}

}  // namespace mivo::editors
