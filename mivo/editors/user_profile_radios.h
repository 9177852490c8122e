#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <array>
#include <initializer_list>

#include "pages/user_profile_logic.h"

// The radio button groups of the user profile pages: the User Profile tab and the
// wizard's alert page show the four alert values alike. GUI thread only.
namespace mivo::editors {

// The alert values shown as radio button groups, in the order of the forms.
inline constexpr std::array<UserProfileValue, 4> kAlertRadioValues = {
    UserProfileValue::kIncomingCallAlert, UserProfileValue::kVibratingCallAlert,
    UserProfileValue::kKeypadTones, UserProfileValue::kWarningStyle};

// Gives `buttons` the ids 0, 1, ... in `group`, so a button's id is the choice it stands for.
inline void NumberButtons(QButtonGroup* group, std::initializer_list<QAbstractButton*> buttons) {
  int id = 0;
  for (QAbstractButton* button : buttons) group->setId(button, id++);
}

// Numbers the alert radios of a form that names them as the tab's form does.
template <typename Form>
void NumberAlertRadios(const Form& ui) {
  NumberButtons(ui.incomingGroup, {ui.incomingOn, ui.incomingOff});
  NumberButtons(ui.vibratingGroup, {ui.vibratingOn, ui.vibratingOff});
  NumberButtons(ui.keypadGroup, {ui.keypadOn, ui.keypadOff});
  NumberButtons(ui.warningGroup, {ui.warningTone, ui.warningVibration, ui.warningOff});
}

// The group of such a form that shows `value`, one of kAlertRadioValues.
template <typename Form>
QButtonGroup* AlertGroup(const Form& ui, UserProfileValue value) {
  switch (value) {
    case UserProfileValue::kIncomingCallAlert:
      return ui.incomingGroup;
    case UserProfileValue::kVibratingCallAlert:
      return ui.vibratingGroup;
    case UserProfileValue::kKeypadTones:
      return ui.keypadGroup;
    case UserProfileValue::kWarningStyle:
    case UserProfileValue::kSpeakerVolume:
    case UserProfileValue::kRingToneVolume:
      break;
  }
  return ui.warningGroup;
}

}  // namespace mivo::editors
