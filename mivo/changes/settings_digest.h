#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings/phone_settings.h"

namespace mivo::changes {

using Digest = std::array<uint8_t, 32>;
// The secret of keyed digests: the history store keeps one (HistoryStore::DigestKey).
// Digests made with one key compare only with digests made with the same key.
using DigestKey = std::span<const uint8_t>;

// The security settings of a set as keyed digests (HMAC-SHA-256 of name, "=" and the
// value), by name: two sets can still tell which of them differ, and nobody without
// the key can test a guessed value against a digest.
using SecurityDigests = std::map<std::string, Digest, std::less<>>;

// The keyed digest of one security setting's value.
Digest SecurityValueDigest(DigestKey key, std::string_view name, std::string_view value);

// The keyed digest of every row of the security list in the set (its committed values).
SecurityDigests DigestSecuritySettings(const PhoneSettings& settings, DigestKey key);

// A stable digest of everything the set holds for the phone: HMAC-SHA-256 over every
// row's committed value (security rows included) in table order, the phone book only up
// to PhBook_Count; 64 lowercase hex digits. Sets that differ in any value the phone
// keeps give different digests. Pass the history store's key: without a secret, the
// digest of a set whose other values are known would let a guessed key be tested.
std::string SettingsDigest(const PhoneSettings& settings, DigestKey key);

// SHA-256 of `data` in 64 lowercase hex digits.
std::string Sha256Hex(std::string_view data);

// Lowercase hex of bytes, and back (nullopt unless exactly 64 hex digits).
std::string Hex(std::span<const uint8_t> bytes);
std::optional<Digest> DigestFromHex(std::string_view hex);

}  // namespace mivo::changes
