/*
 * Keeps the User Profile tab's shown mode beside the window's settings and forwards each action to
 * the user profile functions for that mode. RefreshFromDocument resyncs the shown mode from the
 * working active mode, and StoreIntoDocument commits the user-profile group.
 */
#include "pages/user_profile_page_logic.h"

#include "settings/phone_settings.h"

namespace mivo::pages {

std::array<int, kUserProfileValueCount> UserProfilePageLogic::Values() const {
  return UserProfileValues(m_settings, m_shown);
}

bool UserProfilePageLogic::ChooseMode(int mode) {
  if (mode < 0 || mode >= kUserProfileModeCount) return false;
  SetActiveUserProfile(m_settings, mode);
  m_shown = mode;
  return true;
}

void UserProfilePageLogic::SetValue(UserProfileValue value, int number) {
  SetUserProfileValue(m_settings, m_shown, value, number);
}

void UserProfilePageLogic::RefreshFromDocument() { m_shown = ActiveUserProfile(m_settings); }

void UserProfilePageLogic::StoreIntoDocument() { m_settings.Commit(CommitGroup::kUserProfiles); }

bool UserProfilePageLogic::HasChanges() const { return UserProfilesChanged(m_settings); }

}  // namespace mivo::pages
