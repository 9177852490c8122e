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
inline constexpr std::array<pages::UserProfileValue, 4> kAlertRadioValues = {
    pages::UserProfileValue::kIncomingCallAlert, pages::UserProfileValue::kVibratingCallAlert,
    pages::UserProfileValue::kKeypadTones, pages::UserProfileValue::kWarningStyle};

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
QButtonGroup* AlertGroup(const Form& ui, pages::UserProfileValue value) {
  switch (value) {
    case pages::UserProfileValue::kIncomingCallAlert:
      return ui.incomingGroup;
    case pages::UserProfileValue::kVibratingCallAlert:
      return ui.vibratingGroup;
    case pages::UserProfileValue::kKeypadTones:
      return ui.keypadGroup;
    case pages::UserProfileValue::kWarningStyle:
    case pages::UserProfileValue::kSpeakerVolume:
    case pages::UserProfileValue::kRingToneVolume:
      break;
  }
  return ui.warningGroup;
}

}  // namespace mivo::editors
