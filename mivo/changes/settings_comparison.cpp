/*
 * Compares two sets of phone settings row by row: plain settings by committed value text, security
 * settings by keyed digest, and phone books as entries. SecuritySide gives each row's digest,
 * either computed from the side's values or looked up in stored digests, so a revision known only
 * by digests compares like a live set. LoweringReason turns a changed pair of digests into a
 * message when a profile becomes Open or a key or the lock password is emptied.
 */
#include "changes/settings_comparison.h"

#include <set>

#include "changes/changes_texts.h"
#include "settings/setting_table.h"
#include "settings/settings_messages.h"

namespace mivo::changes {
namespace {

constexpr std::string_view kOpen = "Open";
// The lock password's row, three rows after kRowPhoneLock.
constexpr int kRowPhoneLockPw = kRowPhoneLock + 3;

// The digest that stands for a security setting's value on one side.
class SecuritySide {
 public:
  SecuritySide(const ComparedSide& side, DigestKey key) : m_side(side), m_key(key) {}

  Digest Of(int row) const {
    const std::string_view name = m_side.settings.Parameter(row).Name();
    // Without stored digests, the value is digested here with the comparison's key.
    if (m_side.security == nullptr) {
      return SecurityValueDigest(m_key, name, m_side.settings.CommittedValueText(row));
    }
    const auto found = m_side.security->find(name);
    // A name missing from stored digests gives an empty Digest, which differs from any computed
    // one and so counts as a change.
    return found == m_side.security->end() ? Digest{} : found->second;
  }

 private:
  const ComparedSide& m_side;
  DigestKey m_key;
};

bool IsKeyPosition(int position) {
  // The LEAP, hex and ASCII passwords, and the four WEP keys from kPosWepKey1 on.
  return position == kPosLeapPassword || position == kPosKeyHexPassword ||
         position == kPosKeyAsciiPassword ||
         (position >= kPosWepKey1 && position < kPosWepKey1 + 4);
}

// Why a change of a security setting from `before` to `after` lowers the phone's
// security (a profile becoming Open, a key or the lock password emptied); empty when it
// does not.
std::string LoweringReason(int row, const Digest& before, const Digest& after, DigestKey key) {
  const std::string_view name = SettingTable()[static_cast<size_t>(row)].Name();
  if (row == kRowPhoneLockPw) {
    // Digesting an empty value with the same key lets the check work on digests alone. A password
    // emptied from a set value is reported; one that stays empty is not.
    const Digest empty = SecurityValueDigest(key, name, {});
    return before != empty && after == empty ? std::string(texts::kLockPasswordEmptied)
                                             : std::string();
  }
  // Security rows past the profiles, other than the lock password, have no lowering rule.
  if (row >= kRowProfActive) return {};
  const int profile = row / kRowsPerProfile + 1;
  const int position = row % kRowsPerProfile;
  if (position == kPosAuthentication) {
    const Digest open = SecurityValueDigest(key, name, kOpen);
    // Only a change into Open lowers security; a change from Open to another mode does not.
    if (before != open && after == open) return messages::Format(texts::kBecomesOpen, profile);
  } else if (IsKeyPosition(position)) {
    const Digest empty = SecurityValueDigest(key, name, {});
    if (before != empty && after == empty) {
      const std::string label(texts::kProfileLabels[static_cast<size_t>(position)]);
      return messages::Format(texts::kKeyEmptied, profile, label.c_str());
    }
  }
  return {};
}

}  // namespace

bool ChangeSet::LowersSecurity() const {
  for (const SettingChange& change : settings) {
    if (!change.lowers.empty()) return true;
  }
  return false;
}

std::vector<std::string> ChangeSet::ChangedNames() const {
  std::vector<std::string> names;
  for (const SettingChange& change : settings) names.push_back(change.name);
  std::set<int> phoneBookRows;
  for (const PhoneBookChange& change : phoneBook) {
    if (change.kind != RecordChange::kChanged) {
      // Any added or removed entry counts as a change of the count row, however many there are.
      phoneBookRows.insert(kRowPhBookCount);
      continue;
    }
    for (size_t field = 0; field < change.before.fields.size(); ++field) {
      if (change.before.fields[field] != change.after.fields[field]) {
        // Fields are named by the first record's rows, so a field changed in several entries is
        // listed once.
        phoneBookRows.insert(kRowPhBookFirst + static_cast<int>(field));
      }
    }
  }
  for (const int row : phoneBookRows) {
    names.emplace_back(SettingTable()[static_cast<size_t>(row)].Name());
  }
  return names;
}

ChangeSet CompareSettings(const ComparedSide& before, const ComparedSide& after, DigestKey key) {
  ChangeSet changes;
  const SecuritySide securityBefore(before, key);
  const SecuritySide securityAfter(after, key);
  for (int row = 0; row < kRowPhBookCount; ++row) {
    const std::string_view name = SettingTable()[static_cast<size_t>(row)].Name();
    if (PhoneSettings::IsSecuritySetting(name)) {
      const Digest old = securityBefore.Of(row);
      const Digest now = securityAfter.Of(row);
      // Equal digests mean no change. A change keeps empty before and after texts, so values are
      // never shown.
      if (old == now) continue;
      changes.settings.push_back(
          {std::string(name), true, {}, {}, LoweringReason(row, old, now, key)});
      continue;
    }
    std::string old = before.settings.CommittedValueText(row);
    std::string now = after.settings.CommittedValueText(row);
    if (old == now) continue;
    changes.settings.push_back({std::string(name), false, std::move(old), std::move(now), {}});
  }
  // The phone book rows lie past the row loop and are compared as entries.
  changes.phoneBook =
      ComparePhoneBooks(PhoneBookRecords(before.settings), PhoneBookRecords(after.settings));
  return changes;
}

}  // namespace mivo::changes
