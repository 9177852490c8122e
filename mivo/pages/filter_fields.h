#pragma once

#include <string>

#include "pages/filter_rules.h"

namespace mivo::pages {

// The filtered fields of the preference window's tabs and of the login, administrator
// password and firmware upload dialogs. The wizard's pages set their own filters.
enum class FilterField {
  // Phone Book tab.
  kPhoneBookName,
  kPhoneBookOffice,
  kPhoneBookHome,
  kPhoneBookCell,
  kPhoneBookEmail,
  // Speed Dial tab: number = key 2..9; a number taken from the phone book is checked
  // under its own label.
  kSpeedDialKey,
  kSpeedDialImport,
  // Network Profile tab: for kWepKey number = key 1..4.
  kProfileName,
  kSsid,
  kHexPassword,
  kAsciiPassword,
  kEapUserName,
  kEapPassword,
  kWepKey,
  // Phone Settings tab.
  kGreetingMessage,
  kWelcomeMessage,
  kVdpTransmitInterval,
  kVdpTimeToLive,
  kRingListPath,
  // Phone Lock Password tab.
  kNewPassword,
  kVerifyNewPassword,
  // Dialogs: a maximum length only, no change check.
  kLoginPassword,
  kAdminPassword,
  kFirmwarePath,
};

// How a field filters: the settings of its CFilterEdit and, for a checked field, the
// star flag and label of its change check (changeCheck false: the page runs none).
struct FieldFilterSpec {
  FilterSettings filter;
  bool changeCheck = false;
  bool star = false;
  std::string label;
};

// The field's settings. `number` is the key number of kSpeedDialKey (2..9) and kWepKey
// (1..4), put into the label. A WEP key field has the maximum of a 40-bit key (10); its
// page sets kWepKey128Length for a 128-bit key.
FieldFilterSpec FieldFilter(FilterField field, int number = 0);

inline constexpr int kWepKey40Length = 10;
inline constexpr int kWepKey128Length = 26;

}  // namespace mivo::pages
