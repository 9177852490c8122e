#pragma once

#include <string>
#include <string_view>

namespace mivo::operations {

// The administrator password of the utility, kept machine-wide as the MD5 digest of
// the password's characters: one small file holding 32 lowercase hexadecimal digits
// and nothing else. Every user of the machine can read it (mode 0644) to check a
// password; only its owner can change it. The password itself is never stored.
//
// Plain file operations, no Qt; the messages are shown by the callers through the
// message port (admin_password.h).
inline constexpr std::string_view kDefaultAdminStorePath = "/var/lib/mivo/admin-password";
inline constexpr std::string_view kAdminStoreVariable = "MIVO_ADMIN_STORE";
inline constexpr std::string_view kDefaultAdminPassword = "tarbu";
inline constexpr int kAdminStoreFileMode = 0644;

enum class AdminStoreStatus {
  kOk,
  kNotFound,      // no store file yet
  kOpenFailed,    // the file is there but cannot be read
  kQueryFailed,   // the file holds no digest
  kCreateFailed,  // the store's folder or temporary file cannot be made
  kWriteFailed,   // writing the digest or renaming it into place failed
};

// MD5 (RFC 1321) of the characters of text as 32 lowercase hexadecimal digits.
std::string AdminDigest(std::string_view text);

class AdminStore {
 public:
  explicit AdminStore(std::string path) : m_path(std::move(path)) {}

  // The value of MIVO_ADMIN_STORE when it is set and not empty, else the default path.
  static std::string PathFromEnvironment();

  const std::string& Path() const { return m_path; }

  // kOk when the store file exists; kNotFound otherwise.
  AdminStoreStatus Exists() const;

  // Reads the stored digest (at most 511 bytes; it ends at the first zero byte, line
  // break or blank). kNotFound when there is no store; kOpenFailed when it cannot be
  // opened or is no regular file (a folder, a device, a FIFO: opened without blocking,
  // never read); kQueryFailed when the file is empty or cannot be read.
  AdminStoreStatus ReadDigest(std::string& digest) const;

  // Writes the digest of password: into a temporary file beside the store, mode 0644,
  // flushed, then renamed over the store (FileReplacement: a symbolic link is followed,
  // anything else at the path is replaced), so a reader sees the old digest or the new
  // one, never a part. Creates the store's folder (mode 0755) when it is missing.
  // kCreateFailed when the folder or the temporary file cannot be made, kWriteFailed
  // when writing or renaming fails; the old digest then stays in place.
  AdminStoreStatus WriteDigestOf(std::string_view password) const;

 private:
  std::string m_path;
};

}  // namespace mivo::operations
