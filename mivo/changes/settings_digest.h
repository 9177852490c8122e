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
// A key of kStretchedKeySize bytes whose first byte is kStretchedKeyTag makes stretched
// digests (see SecurityValueDigest) with the 32 bytes after the tag; any other key makes
// plain HMAC digests with all its bytes (histories made before stretching keep theirs,
// so their stored digests still compare).
using DigestKey = std::span<const uint8_t>;
inline constexpr uint8_t kStretchedKeyTag = 0x02;
inline constexpr size_t kStretchedKeySize = 33;
// Rounds of PBKDF2-HMAC-SHA-256 in a stretched digest: a few milliseconds per value.
inline constexpr unsigned kStretchRounds = 20000;

// The security settings of a set as keyed digests (HMAC-SHA-256 of name, "=" and the
// value), by name: two sets can still tell which of them differ, and nobody without
// the key can test a guessed value against a digest.
using SecurityDigests = std::map<std::string, Digest, std::less<>>;

// The keyed digest of one security setting's value. Plain: HMAC-SHA-256 of name, "="
// and the value. Stretched (a stretched key), for a non-empty value of a security
// setting that holds free text (passwords, keys, the lock password): the value first
// goes through PBKDF2-HMAC-SHA-256 (kStretchRounds, salted with the key and the name), so
// each guessed value costs milliseconds even to someone holding the key; choices and
// empty values, which a guess finds in a few tries anyway, stay plain. Results are kept
// in memory for the process (a fleet repeats values), so a value costs its rounds once.
// Thread-safe.
Digest SecurityValueDigest(DigestKey key, std::string_view name, std::string_view value);

// The keyed digest of every row of the security list in the set (its committed values).
SecurityDigests DigestSecuritySettings(const PhoneSettings& settings, DigestKey key);

// A stable digest of everything the set holds for the phone: HMAC-SHA-256 over every
// row's committed value (security rows included) in table order, the phone book only up
// to PhBook_Count; 64 lowercase hex digits. Sets that differ in any value the phone
// keeps give different digests. Pass the history store's key: without a secret, the
// digest of a set whose other values are known would let a guessed key be tested. With
// a stretched key, a security row enters as its SecurityValueDigest, so this digest is
// no quicker way to test a guess than the value's own.
std::string SettingsDigest(const PhoneSettings& settings, DigestKey key);

// SHA-256 of `data` in 64 lowercase hex digits.
std::string Sha256Hex(std::string_view data);

// Lowercase hex of bytes, and back (nullopt unless exactly 64 hex digits).
std::string Hex(std::span<const uint8_t> bytes);
std::optional<Digest> DigestFromHex(std::string_view hex);

}  // namespace mivo::changes
