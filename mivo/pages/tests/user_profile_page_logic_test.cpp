#include "pages/user_profile_page_logic.h"

#include <gtest/gtest.h>

#include "settings/phone_settings.h"

namespace mivo::pages {
namespace {

using V = UserProfileValue;

// The tab shows the active mode after a refresh; a chosen mode becomes the active one, and
// the controls write the shown mode's values, no other mode's.
TEST(UserProfilePageLogic, ChosenModeIsActiveAndTakesTheControlsValues) {
  PhoneSettings settings;
  settings.SetWorkingNumber(kRowUserProfActive, 3);
  settings.Commit(CommitGroup::kUserProfiles);
  UserProfilePageLogic logic(settings);
  logic.RefreshFromDocument();
  EXPECT_EQ(logic.ShownMode(), 3);
  EXPECT_EQ(logic.Values(), UserProfileValues(settings, 3));
  EXPECT_FALSE(logic.HasChanges());

  for (int bad : {-1, kUserProfileModeCount}) {
    EXPECT_FALSE(logic.ChooseMode(bad));
    EXPECT_EQ(logic.ShownMode(), 3);
  }
  EXPECT_FALSE(logic.HasChanges());

  ASSERT_TRUE(logic.ChooseMode(1));
  EXPECT_EQ(settings.WorkingNumber(kRowUserProfActive), 1);
  logic.SetValue(V::kSpeakerVolume, 6);
  EXPECT_EQ(settings.WorkingNumber(UserProfileRow(1, V::kSpeakerVolume)), 6);
  EXPECT_EQ(logic.Values()[static_cast<size_t>(V::kSpeakerVolume)], 6);
  for (int mode : {0, 2, 3}) {
    const int row = UserProfileRow(mode, V::kSpeakerVolume);
    EXPECT_EQ(settings.WorkingNumber(row), settings.CommittedNumber(row)) << mode;
  }
  EXPECT_TRUE(logic.HasChanges());

  logic.StoreIntoDocument();
  EXPECT_FALSE(logic.HasChanges());
  EXPECT_EQ(settings.CommittedNumber(kRowUserProfActive), 1);
}

}  // namespace
}  // namespace mivo::pages
