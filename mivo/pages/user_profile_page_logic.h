#pragma once

#include <array>

#include "pages/user_profile_logic.h"

namespace mivo {
class PhoneSettings;
}

namespace mivo::pages {

// The logic of the "User Profile" tab below its widget: the mode the tab shows and the
// shown mode's values. Choosing a mode shows it and makes it the active mode; the controls
// write the shown mode's working values. The widget passes the user's actions in and shows
// ShownMode() and Values() afterwards. GUI thread only.
class UserProfilePageLogic {
 public:
  // `settings` are the window's; they must outlive the logic.
  explicit UserProfilePageLogic(PhoneSettings& settings) : m_settings(settings) {}

  // The mode shown (0..3); Normal until the first refresh or choice.
  int ShownMode() const { return m_shown; }
  // The shown mode's working values, each within its control's range.
  std::array<int, kUserProfileValueCount> Values() const;

  // A mode button: the mode (0..3) becomes the active and the shown one. False, and
  // nothing changes, for another number.
  bool ChooseMode(int mode);
  // A control of the shown mode was set.
  void SetValue(UserProfileValue value, int number);

  // Shows the working active mode.
  void RefreshFromDocument();
  // Apply commits the user profiles; it never refuses.
  void StoreIntoDocument();
  bool HasChanges() const;

 private:
  PhoneSettings& m_settings;
  int m_shown = 0;
};

}  // namespace mivo::pages
