/*
 * Turns a phone's settings into keyed SHA-256 digests, so that sets can be compared and security
 * values told apart without keeping the values. Hmac wraps nettle's HMAC-SHA-256 context, and
 * PlainDigest and StretchedDigest build on it. SecurityValueDigest chooses between them by the
 * shape of the key and by the setting, and it sends stretched work through one process-wide cache.
 * SettingsDigest feeds every row up to the last phone book record in use into one HMAC; with a
 * stretched key, a security row enters as its own digest. Hex and DigestFromHex convert digests to
 * and from 64 lowercase hex digits.
 */
#include "changes/settings_digest.h"

#include <nettle/hmac.h>
#include <nettle/pbkdf2.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "settings/setting_table.h"

namespace mivo::changes {
namespace {

class Hmac {
 public:
  // The context is keyed once here; Update appends to the message and Finish ends it, so each Hmac
  // object serves one message.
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
  // A count outside 0..kPhoneBookRecords is clamped, so a stored count of -3 gives no records and
  // an oversized count gives all of them.
  const int32_t count = std::clamp(settings.CommittedNumber(kRowPhBookCount), 0, kPhoneBookRecords);
  // Example: with a count of 2, the last row is kRowPhBookCount + 2 * kRowsPerRecord, and the rows
  // of unused records after it stay out of the digest.
  return kRowPhBookCount + kRowsPerRecord * count;
}

bool IsStretchedKey(DigestKey key) {
  // Only a key of exactly kStretchedKeySize bytes that begins with the tag counts; a 32-byte key,
  // like the tests' keys, stays plain.
  return key.size() == kStretchedKeySize && key[0] == kStretchedKeyTag;
}

// The security settings whose values are free text (passwords, keys): the ones a guess
// cannot simply run through.
bool HoldsFreeText(std::string_view name) {
  // The set is built from the setting table on the first call and only read afterwards; a
  // function-local static is initialised once, even when callers run concurrently.
  static const auto& names = *new std::set<std::string, std::less<>>([] {
    std::set<std::string, std::less<>> found;
    for (int row = 0; row < kSettingRowCount; ++row) {
      const SettingParameter& parameter = SettingTable()[static_cast<size_t>(row)];
      // Only text-kind rows of the security list go in; security settings of any other kind stay
      // out.
      if (parameter.kind == kKindText && IsSecuritySetting(parameter.Name())) {
        found.emplace(parameter.Name());
      }
    }
    return found;
  }());
  return names.contains(name);
}

Digest PlainDigest(DigestKey key, std::string_view name, std::string_view value) {
  Hmac hmac(key);
  hmac.Update(name);
  hmac.Update("=");
  hmac.Update(value);
  return hmac.Finish();
}

Digest StretchedDigest(DigestKey secret, std::string_view name, std::string_view value) {
  Hmac saltHmac(secret);
  // The salt comes from the secret and the name, so equal values under different names or secrets
  // stretch differently, and the "salt\n" prefix keeps this HMAC's message apart from the final
  // one.
  saltHmac.Update("salt\n");
  saltHmac.Update(name);
  const Digest salt = saltHmac.Finish();
  Digest stretched{};
  // PBKDF2 runs kStretchRounds rounds over the raw value bytes and fills all 32 bytes of a Digest.
  pbkdf2_hmac_sha256(value.size(), reinterpret_cast<const uint8_t*>(value.data()), kStretchRounds,
                     salt.size(), salt.data(), stretched.size(), stretched.data());
  Hmac hmac(secret);
  hmac.Update(name);
  hmac.Update("=");
  // The stretched bytes, not the value, enter the final HMAC, so the result has the same form as a
  // plain digest.
  hmac.Update(std::string_view(reinterpret_cast<const char*>(stretched.data()), stretched.size()));
  return hmac.Finish();
}

// Stretched digests made by this process, by the plain digest of the same name and value
// under the same secret (which names them without keeping the value).
class StretchedCache {
 public:
  Digest Get(DigestKey secret, std::string_view name, std::string_view value) {
    // The plain digest under the same secret serves as the map key, so the map can find a name and
    // value again without holding the value.
    const Digest plain = PlainDigest(secret, name, value);
    const std::string id(reinterpret_cast<const char*>(plain.data()), plain.size());
    {
      // The lock is held only for the lookup and the insertion, and the slow stretching runs
      // unlocked; two threads that miss on the same value may both compute it, and emplace then
      // keeps the first result.
      const std::lock_guard lock(m_mutex);
      if (const auto found = m_digests.find(id); found != m_digests.end()) return found->second;
    }
    const Digest digest = StretchedDigest(secret, name, value);
    const std::lock_guard lock(m_mutex);
    // At kCapacity (65536) entries the whole map is dropped rather than one entry evicted, which
    // bounds memory; values seen again are stretched again.
    if (m_digests.size() >= kCapacity) m_digests.clear();
    m_digests.emplace(id, digest);
    return digest;
  }

 private:
  static constexpr size_t kCapacity = 1 << 16;
  std::mutex m_mutex;
  std::unordered_map<std::string, Digest> m_digests;
};

StretchedCache& TheStretchedCache() {
  static StretchedCache cache;
  return cache;
}

}  // namespace

Digest SecurityValueDigest(DigestKey key, std::string_view name, std::string_view value) {
  // A key that is not stretched digests every value plainly, using all of its bytes.
  if (!IsStretchedKey(key)) return PlainDigest(key, name, value);
  // subspan(1) drops the tag byte and leaves the 32-byte secret.
  const DigestKey secret = key.subspan(1);
  // Empty values and settings outside the free-text set stay plain but are keyed with the secret,
  // not with the tagged key.
  if (value.empty() || !HoldsFreeText(name)) return PlainDigest(secret, name, value);
  return TheStretchedCache().Get(secret, name, value);
}

SecurityDigests DigestSecuritySettings(const PhoneSettings& settings, DigestKey key) {
  SecurityDigests digests;
  for (int row = 0; row < settings.RowCount(); ++row) {
    const std::string_view name = settings.Parameter(row).Name();
    // Rows outside the security list are skipped, and every security row of the set goes into the
    // map under its name.
    if (!PhoneSettings::IsSecuritySetting(name)) continue;
    digests.emplace(name, SecurityValueDigest(key, name, settings.CommittedValueText(row)));
  }
  return digests;
}

std::string SettingsDigest(const PhoneSettings& settings, DigestKey key) {
  const bool stretched = IsStretchedKey(key);
  // With a stretched key the HMAC is keyed with the secret alone, the same key SecurityValueDigest
  // uses.
  Hmac hmac(stretched ? key.subspan(1) : key);
  const int last = LastRowInUse(settings);
  // The bound is inclusive, so the last row in use is digested too.
  for (int row = 0; row <= last; ++row) {
    const std::string_view name = settings.Parameter(row).Name();
    const std::string value = settings.CommittedValueText(row);
    hmac.Update(name);
    hmac.Update("=");
    // When the key is stretched, a security row enters as the 64 hex digits of its own digest;
    // with a plain key, its raw value enters like every other row's.
    if (stretched && PhoneSettings::IsSecuritySetting(name)) {
      hmac.Update(Hex(SecurityValueDigest(key, name, value)));
    } else {
      hmac.Update(value);
    }
    // The newline closes each row, so the message is name=value\n for each row in table order.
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
    // The high nibble comes first: 0x3C gives "3c".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::optional<Digest> DigestFromHex(std::string_view hex) {
  Digest digest{};
  // The length is checked first, so input of any length other than 64 characters is refused before
  // any digit is read.
  if (hex.size() != 2 * digest.size()) return std::nullopt;
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    // Uppercase digits are refused, so only the form that Hex writes reads back.
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < digest.size(); ++i) {
    const int high = nibble(hex[2 * i]);
    const int low = nibble(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Example: "a5" gives high 10 and low 5, so the byte is 0xA5.
    digest[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return digest;
}

}  // namespace mivo::changes
