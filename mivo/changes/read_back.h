#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "changes/settings_comparison.h"
#include "changes/settings_digest.h"
#include "settings/phone_settings.h"

namespace mivo::changes {

// A setting the phone refused although its line was good: it named a setting of the
// table with a value that passes the setting's check.
struct RejectedSetting {
  std::string name;   // as the schema spells it
  std::string value;  // as sent; empty for a security setting, whose value is never shown
  bool security = false;

  bool operator==(const RejectedSetting&) const = default;
};

// What a read-back after an export found.
struct ReadBack {
  // From the settings the phone should hold after the upload to those it holds; a
  // setting it rejected is listed under `rejected` only.
  ChangeSet differences;
  std::vector<RejectedSetting> rejected;

  bool Verified() const { return differences.Empty() && rejected.empty(); }
};

// Compares the settings a phone holds after an upload (`held`, read back by an import)
// with what it should hold: the settings it held before (`before`) with the uploaded
// text `sent` stored as the phone stores an upload. `phoneRejected` are the lines the
// phone said it rejected (as it sent them back); lines that no phone can take (unknown
// names, bad values, phone book lines past the count) were rejected rightly and are no
// difference. `key` digests the security settings of both sides.
ReadBack CompareReadBack(const PhoneSettings& before, std::string_view sent,
                         const std::vector<std::string>& phoneRejected, const PhoneSettings& held,
                         DigestKey key);

}  // namespace mivo::changes
