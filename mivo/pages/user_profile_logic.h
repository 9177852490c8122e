#pragma once

#include <array>

#include "settings/setting_parameter.h"

namespace mivo {
class PhoneSettings;
}

// The user profiles (alert modes) of the phone as the User Profile tab and the wizard's
// user profile pages edit them, without any widget: which mode is active and the six
// values of each mode, read from and written to the working values of a PhoneSettings.

namespace mivo::pages {

// The modes in the order of the UserProf_Active list: 0 "Normal", 1 "Silent",
// 2 "Meeting", 3 "Outdoors".
// texts::kUserProfileModes names them.
inline constexpr int kUserProfileModeCount = 4;

// The six values of a mode, in the order of their rows.
enum class UserProfileValue : int {
  kSpeakerVolume = 0,      // 1..7
  kRingToneVolume = 1,     // 1..7
  kIncomingCallAlert = 2,  // 0 On, 1 Off
  kVibratingCallAlert = 3,
  kKeypadTones = 4,
  kWarningStyle = 5,  // 0 Tone, 1 Vibration, 2 Off
};
inline constexpr int kUserProfileValueCount = 6;
inline constexpr int kMinVolume = 1;
inline constexpr int kMaxVolume = 7;

// The row of a mode's value (Normal_SpeakerVolume is 148, Outdoors_WarningStyle 171).
constexpr int UserProfileRow(int mode, UserProfileValue value) {
  return kRowUserProfActive + 1 + kUserProfileValueCount * mode + static_cast<int>(value);
}

// The working UserProf_Active, as a mode 0..3 (an index outside the list shows Normal).
int ActiveUserProfile(const PhoneSettings& settings);
// UserProf_Active := mode (0..3; others are ignored).
void SetActiveUserProfile(PhoneSettings& settings, int mode);

// A mode's working values, each within its control's range: volumes 1..7, the alerts 0..1,
// the warning style 0..2 (a value outside shows the nearest end).
std::array<int, kUserProfileValueCount> UserProfileValues(const PhoneSettings& settings, int mode);
// Writes one working value of a mode (0..3; others are ignored).
void SetUserProfileValue(PhoneSettings& settings, int mode, UserProfileValue value, int number);

// True when UserProf_Active or any of the 24 mode values differs between its working and
// its committed value.
bool UserProfilesChanged(const PhoneSettings& settings);

}  // namespace mivo::pages
