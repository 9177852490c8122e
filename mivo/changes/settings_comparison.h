#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "changes/settings_digest.h"
#include "settings/phone_settings.h"

namespace mivo::changes {

// One setting whose value changes. Speed dials are settings like the others.
struct SettingChange {
  std::string name;       // as the schema spells it
  bool security = false;  // a setting of the security list: its values are never kept
  std::string before;     // the value texts as a file writes them (Latin-1); both
  std::string after;      // empty for a security setting
  // Why the change lowers the phone's security (a secured profile becoming Open, a key or
  // the lock password emptied; also, once the export's guard looked at it, a security
  // setting nobody gave); empty when it does not.
  std::string lowers;

  bool operator==(const SettingChange&) const = default;
};

// The five fields of a phone book entry, in the order of the schema's record rows
// (name, office, home and cellphone number, e-mail address).
struct PhoneBookRecord {
  std::array<std::string, 5> fields;

  const std::string& Name() const { return fields[0]; }
  bool operator==(const PhoneBookRecord&) const = default;
};

enum class RecordChange { kAdded, kRemoved, kChanged };

// One phone book entry added, removed or changed. Entries are matched by their name:
// a changed entry keeps its name and changes a number or its e-mail address.
struct PhoneBookChange {
  RecordChange kind = RecordChange::kAdded;
  PhoneBookRecord before;  // empty for kAdded
  PhoneBookRecord after;   // empty for kRemoved

  bool operator==(const PhoneBookChange&) const = default;
};

// Everything that differs between two sets of settings.
struct ChangeSet {
  std::vector<SettingChange> settings;     // in table order
  std::vector<PhoneBookChange> phoneBook;  // removed and changed entries in the order of the
                                           // first set, then added ones in that of the second

  size_t Count() const { return settings.size() + phoneBook.size(); }
  bool Empty() const { return Count() == 0; }
  bool LowersSecurity() const;
  // The names of the changed settings, for a log that must not hold values: the
  // settings in table order, then the phone book rows involved (PhBook_Count when
  // entries were added or removed, the field names of changed entries).
  std::vector<std::string> ChangedNames() const;

  bool operator==(const ChangeSet&) const = default;
};

// One side of a comparison: a set's committed values, and for a set whose security
// values are not known (a stored revision) the keyed digests that stand for them.
struct ComparedSide {
  const PhoneSettings& settings;
  const SecurityDigests* security = nullptr;
};

// Compares two sets: every setting whose committed value differs (the phone book
// entries up to each set's PhBook_Count as entries, not as rows). Security settings
// are compared by keyed digest: a side without digests is digested with `key`, which
// must then be the key of the other side's digests; a side whose digests lack a name
// counts as changed for it. Lowering of security is found through the digests of "Open"
// and of an empty value, so it is found for revisions too.
ChangeSet CompareSettings(const ComparedSide& before, const ComparedSide& after,
                          DigestKey key = {});

// The committed phone book entries of a set, up to its PhBook_Count (at most 100).
std::vector<PhoneBookRecord> PhoneBookRecords(const PhoneSettings& settings);

// Matches entries that are equal, then entries of equal name, each in order; what is
// left is removed or added. The order of the entries is no change.
std::vector<PhoneBookChange> ComparePhoneBooks(const std::vector<PhoneBookRecord>& before,
                                               const std::vector<PhoneBookRecord>& after);

}  // namespace mivo::changes
