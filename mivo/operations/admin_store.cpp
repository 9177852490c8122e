/*
 * Keeps the administrator password's MD5 digest in one file. AdminDigest turns text into 32
 * lowercase hex digits, ReadDigest takes the first word of the file, and WriteDigestOf writes a
 * new digest through a replacement file that is renamed into place. The path comes from
 * PathFromEnvironment or the caller, and no method keeps a file open between calls.
 */
#include "operations/admin_store.h"

#include <fcntl.h>
#include <nettle/md5.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "settings/file_replace.h"

namespace mivo::operations {
namespace {

// Upper bound on what ReadDigest takes from the file; a 32-digit digest fits with room to spare,
// and bytes past 511 are never read.
constexpr std::size_t kMaxStoredBytes = 511;

}  // namespace

std::string AdminDigest(std::string_view text) {
  md5_ctx context;
  md5_init(&context);
  md5_update(&context, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
  std::array<std::uint8_t, MD5_DIGEST_SIZE> digest{};
  md5_digest(&context, digest.size(), digest.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest.size());
  // Each byte gives two digits, high nibble first: 0x3c becomes "3c", so the 16 digest bytes give
  // 32 characters.
  for (const std::uint8_t byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0x0f];
  }
  return hex;
}

std::string AdminStore::PathFromEnvironment() {
  const char* value = std::getenv(std::string(kAdminStoreVariable).c_str());
  // An empty variable counts as unset, so MIVO_ADMIN_STORE set to nothing falls back to the
  // default path.
  if (value != nullptr && *value != '\0') return value;
  return std::string(kDefaultAdminStorePath);
}

AdminStoreStatus AdminStore::Exists() const {
  struct stat info {};
  // Any stat failure, not only a missing file, reports kNotFound.
  return ::stat(m_path.c_str(), &info) == 0 ? AdminStoreStatus::kOk : AdminStoreStatus::kNotFound;
}

AdminStoreStatus AdminStore::ReadDigest(std::string& digest) const {
  // Opened without blocking (a FIFO would wait for a writer), then only a regular file is
  // read: a folder, a device or a FIFO holds no digest.
  const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // Only a missing file is kNotFound; any other open error, such as denied permission, is
  // kOpenFailed.
  if (fd < 0) return errno == ENOENT ? AdminStoreStatus::kNotFound : AdminStoreStatus::kOpenFailed;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return AdminStoreStatus::kOpenFailed;
  }
  std::array<char, kMaxStoredBytes> bytes{};
  std::size_t length = 0;
  bool failed = false;
  // Reads until the buffer is full or end of file; short reads loop for the rest, and an
  // interrupted read is retried.
  while (length < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + length, bytes.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed = true;
    if (got <= 0) break;
    length += static_cast<std::size_t>(got);
  }
  ::close(fd);
  std::string_view text(bytes.data(), length);
  // The digest ends at the first zero byte, CR, LF, space or tab, so a trailing newline is
  // dropped; a file that starts with a blank gives empty text.
  text = text.substr(0, text.find_first_of(std::string_view("\0\r\n \t", 5)));
  // A read error fails the query even when some bytes arrived before it.
  if (failed || text.empty()) return AdminStoreStatus::kQueryFailed;
  digest.assign(text);
  return AdminStoreStatus::kOk;
}

AdminStoreStatus AdminStore::WriteDigestOf(std::string_view password) const {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
  // An empty parent means a bare file name in the current folder, and no folder needs to be made.
  if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
    std::filesystem::create_directories(folder, error);
    if (error) return AdminStoreStatus::kCreateFailed;
    // Reached only when the folder was missing, so an existing folder keeps its own mode; a
    // failure here does not stop the write.
    std::filesystem::permissions(folder, std::filesystem::perms(0755), error);
  }
  FileReplacement file(m_path, {.mode = kAdminStoreFileMode, .sync = true});
  if (!file.IsOpen()) return AdminStoreStatus::kCreateFailed;
  // The replacement is renamed over the store only when Commit succeeds; otherwise the old digest
  // stays.
  return file.Commit(AdminDigest(password)) ? AdminStoreStatus::kOk
                                            : AdminStoreStatus::kWriteFailed;
}

}  // namespace mivo::operations
