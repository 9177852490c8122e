/*
 * Reads and writes the phone's user profile rows in a PhoneSettings' working values: one
 * active-mode row followed by six value rows per mode, located by UserProfileRow. Reads clamp each
 * value into its control's range and fall back to mode 0 for a bad mode. Writes skip a bad mode
 * but store the number unclamped.
 */
#include "pages/user_profile_logic.h"

#include <algorithm>

#include "settings/phone_settings.h"

namespace mivo::pages {
namespace {

bool IsMode(int mode) { return mode >= 0 && mode < kUserProfileModeCount; }

// Upper bound of each value for the clamp in UserProfileValues: kMaxVolume for the volumes, 2 for
// the warning style and 1 for the on/off alerts.
int Highest(UserProfileValue value) {
  switch (value) {
    case UserProfileValue::kSpeakerVolume:
    case UserProfileValue::kRingToneVolume:
      return kMaxVolume;
    case UserProfileValue::kWarningStyle:
      return 2;
    case UserProfileValue::kIncomingCallAlert:
    case UserProfileValue::kVibratingCallAlert:
    case UserProfileValue::kKeypadTones:
      break;
  }
  return 1;
}

int Lowest(UserProfileValue value) {
  return value == UserProfileValue::kSpeakerVolume || value == UserProfileValue::kRingToneVolume
             ? kMinVolume
             : 0;
}

}  // namespace

int ActiveUserProfile(const PhoneSettings& settings) {
  const int mode = settings.WorkingNumber(kRowUserProfActive);
  return IsMode(mode) ? mode : 0;
}

void SetActiveUserProfile(PhoneSettings& settings, int mode) {
  if (IsMode(mode)) settings.SetWorkingNumber(kRowUserProfActive, mode);
}

std::array<int, kUserProfileValueCount> UserProfileValues(const PhoneSettings& settings, int mode) {
  std::array<int, kUserProfileValueCount> values{};
  if (!IsMode(mode)) mode = 0;
  for (int i = 0; i < kUserProfileValueCount; ++i) {
    const auto value = static_cast<UserProfileValue>(i);
    // For example, a stored 9 for a volume reads as 7, and a stored -1 for keypad tones reads as
    // 0.
    values[static_cast<size_t>(i)] =
        std::clamp(static_cast<int>(settings.WorkingNumber(UserProfileRow(mode, value))),
                   Lowest(value), Highest(value));
  }
  return values;
}

void SetUserProfileValue(PhoneSettings& settings, int mode, UserProfileValue value, int number) {
  if (IsMode(mode)) settings.SetWorkingNumber(UserProfileRow(mode, value), number);
}

bool UserProfilesChanged(const PhoneSettings& settings) {
  // Runs from the active row to mode 3's warning style, which is the active row plus 24, so 25
  // rows: the active one and six value rows for each of the four modes.
  for (int row = kRowUserProfActive;
       row <= UserProfileRow(kUserProfileModeCount - 1, UserProfileValue::kWarningStyle); ++row) {
    if (settings.WorkingNumber(row) != settings.CommittedNumber(row)) return true;
  }
  return false;
}

}  // namespace mivo::pages
