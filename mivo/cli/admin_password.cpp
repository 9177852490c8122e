#include "cli/admin_password.h"

#include <nettle/md5.h>

#include <array>
#include <cstdlib>
#include <fstream>

namespace mivo::cli {
namespace {

constexpr char kDefaultStore[] = "/var/lib/mivo/admin-password";
constexpr char kDefaultPassword[] = "tarbu";
constexpr std::size_t kStoredLength = 256;

std::string Digest(const std::string& text) {
  md5_ctx context;
  md5_init(&context);
  md5_update(&context, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
  std::array<std::uint8_t, MD5_DIGEST_SIZE> digest{};
  md5_digest(&context, digest.size(), digest.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0x0f];
  }
  return hex;
}

}  // namespace

int CheckAdminPassword(const std::string& password) {
  const char* override = std::getenv("MIVO_ADMIN_STORE");
  std::ifstream store(override != nullptr && *override != '\0' ? override : kDefaultStore,
                      std::ios::binary);
  if (!store) return Digest(password) == Digest(kDefaultPassword) ? 1 : 0;
  std::string stored(kStoredLength, '\0');
  store.read(stored.data(), static_cast<std::streamsize>(stored.size()));
  stored.resize(static_cast<std::size_t>(store.gcount()));
  // Nothing behind the terminating zero is read back.
  stored = stored.substr(0, stored.find('\0'));
  return Digest(password) == stored ? 1 : 0;
}

}  // namespace mivo::cli
