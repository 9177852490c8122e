#include "changes/settings_digest.h"

#include <nettle/hmac.h>
#include <nettle/sha2.h>

#include <algorithm>

#include "settings/setting_table.h"

namespace mivo::changes {
namespace {

class Hmac {
 public:
  explicit Hmac(DigestKey key) { hmac_sha256_set_key(&m_context, key.size(), key.data()); }
  void Update(std::string_view data) {
    hmac_sha256_update(&m_context, data.size(), reinterpret_cast<const uint8_t*>(data.data()));
  }
  Digest Finish() {
    Digest digest{};
    hmac_sha256_digest(&m_context, digest.size(), digest.data());
    return digest;
  }

 private:
  hmac_sha256_ctx m_context{};
};

// The rows a set holds for the phone: everything up to PhBook_Count, then the records
// it announces.
int LastRowInUse(const PhoneSettings& settings) {
  const int32_t count = std::clamp(settings.CommittedNumber(kRowPhBookCount), 0, kPhoneBookRecords);
  return kRowPhBookCount + kRowsPerRecord * count;
}

}  // namespace

Digest SecurityValueDigest(DigestKey key, std::string_view name, std::string_view value) {
  Hmac hmac(key);
  hmac.Update(name);
  hmac.Update("=");
  hmac.Update(value);
  return hmac.Finish();
}

SecurityDigests DigestSecuritySettings(const PhoneSettings& settings, DigestKey key) {
  SecurityDigests digests;
  for (int row = 0; row < settings.RowCount(); ++row) {
    const std::string_view name = settings.Parameter(row).Name();
    if (!PhoneSettings::IsSecuritySetting(name)) continue;
    digests.emplace(name, SecurityValueDigest(key, name, settings.CommittedValueText(row)));
  }
  return digests;
}

std::string SettingsDigest(const PhoneSettings& settings, DigestKey key) {
  Hmac hmac(key);
  const int last = LastRowInUse(settings);
  for (int row = 0; row <= last; ++row) {
    hmac.Update(settings.Parameter(row).Name());
    hmac.Update("=");
    hmac.Update(settings.CommittedValueText(row));
    hmac.Update("\n");
  }
  return Hex(hmac.Finish());
}

std::string Sha256Hex(std::string_view data) {
  sha256_ctx context{};
  sha256_init(&context);
  sha256_update(&context, data.size(), reinterpret_cast<const uint8_t*>(data.data()));
  Digest digest{};
  sha256_digest(&context, digest.size(), digest.data());
  return Hex(digest);
}

std::string Hex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (const uint8_t byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::optional<Digest> DigestFromHex(std::string_view hex) {
  Digest digest{};
  if (hex.size() != 2 * digest.size()) return std::nullopt;
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < digest.size(); ++i) {
    const int high = nibble(hex[2 * i]);
    const int low = nibble(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    digest[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return digest;
}

}  // namespace mivo::changes
