#pragma once

namespace mivo::pages {

// The six tabs of the phone preference window, in tab order: a tab's value is its index in
// the window's tab control.
enum class PreferenceTab : int {
  kNetworkProfile = 0,
  kPhoneSettings = 1,
  kUserProfile = 2,
  kPhoneLock = 3,
  kPhoneBook = 4,
  kSpeedDial = 5,
};
inline constexpr int kPreferenceTabCount = 6;

}  // namespace mivo::pages
