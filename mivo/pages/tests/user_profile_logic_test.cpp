/*
 * Checks how a mode and a value map to settings rows, how mode values and the active mode are read
 * and written within their ranges, and which rows count towards the user profiles' change check.
 */
#include "pages/user_profile_logic.h"

#include <gtest/gtest.h>

#include "settings/phone_settings.h"

namespace mivo::pages {
namespace {

using V = UserProfileValue;

TEST(UserProfileRows, NamesOfTheModesValues) {
  const PhoneSettings settings;
  struct Case {
    int mode;
    V value;
    std::string_view name;
  };
  // The mode numbers 0 to 3 map to the Normal, Silent, Meeting and Outdoors prefixes of the row
  // names.
  const Case cases[] = {
      {0, V::kSpeakerVolume, "Normal_SpeakerVolume"},
      {0, V::kWarningStyle, "Normal_WarningStyle"},
      {1, V::kRingToneVolume, "Silent_RingToneVolume"},
      {2, V::kIncomingCallAlert, "Meeting_IncomingCallAlert"},
      {2, V::kVibratingCallAlert, "Meeting_VibratingCallAlert"},
      {3, V::kKeypadTones, "Outdoors_KeypadTones"},
      {3, V::kWarningStyle, "Outdoors_WarningStyle"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settings.Parameter(UserProfileRow(c.mode, c.value)).Name(), c.name);
  }
}

// The controls show each mode's working values; a value outside a control's range shows
// its nearest end.
TEST(UserProfileValues, ReadWithinTheControlsRanges) {
  PhoneSettings settings;
  EXPECT_EQ(UserProfileValues(settings, 3), (std::array<int, 6>{6, 7, 0, 0, 0, 0}));
  EXPECT_EQ(UserProfileValues(settings, 1), (std::array<int, 6>{4, 1, 1, 1, 1, 2}));
  settings.SetWorkingNumber(UserProfileRow(2, V::kSpeakerVolume), 0);
  settings.SetWorkingNumber(UserProfileRow(2, V::kRingToneVolume), 9);
  settings.SetWorkingNumber(UserProfileRow(2, V::kKeypadTones), 4);
  settings.SetWorkingNumber(UserProfileRow(2, V::kWarningStyle), 3);
  // Each value set outside its control's range comes back as that range's nearest end, as the
  // expected array shows.
  EXPECT_EQ(UserProfileValues(settings, 2), (std::array<int, 6>{1, 7, 0, 1, 1, 2}));

  // The active mode: an index outside the list shows Normal; other modes are not written.
  settings.SetWorkingNumber(kRowUserProfActive, 7);
  EXPECT_EQ(ActiveUserProfile(settings), 0);
  SetActiveUserProfile(settings, 2);
  EXPECT_EQ(ActiveUserProfile(settings), 2);
  SetActiveUserProfile(settings, 4);
  // Mode 4 and mode -1 lie outside the four modes, so neither call writes anything and the active
  // mode stays 2.
  SetUserProfileValue(settings, -1, V::kSpeakerVolume, 3);
  EXPECT_EQ(settings.WorkingNumber(kRowUserProfActive), 2);
}

// Has changes looks at UserProf_Active and the 24 mode values, and at nothing else.
TEST(UserProfileChanges, EveryRowOfTheGroupAndNoOther) {
  const int last = UserProfileRow(3, V::kWarningStyle);
  // Starts one row before the group and ends one row after it, so both neighbouring rows are shown
  // not to count.
  for (int row = kRowUserProfActive - 1; row <= last + 1; ++row) {
    PhoneSettings settings;
    EXPECT_FALSE(UserProfilesChanged(settings));
    // Both the number and the text are changed, so the row differs whichever form it holds.
    settings.SetWorkingNumber(row, settings.WorkingNumber(row) + 1);
    settings.SetWorkingText(row, "1");
    const bool inGroup = row >= kRowUserProfActive && row <= last;
    EXPECT_EQ(UserProfilesChanged(settings), inGroup) << row;
    // After the group is committed, working and committed values agree again and the flag must
    // clear.
    settings.Commit(CommitGroup::kUserProfiles);
    EXPECT_FALSE(UserProfilesChanged(settings)) << row;
  }
}

}  // namespace
}  // namespace mivo::pages
