/*
 * Connects the User Profile tab's widgets to a UserProfilePageLogic that holds the state. The
 * constructor wires the mode buttons, the alert radio groups and the two volume sliders to the
 * logic. Sync then copies the logic's shown mode and value array back onto the controls. Edits
 * only flow into m_logic through SetValue and ChooseMode. The controls are redrawn from the logic
 * after construction, after a mode change the logic accepts, and after a refresh. Apply and change
 * tracking go straight to the logic.
 */
#include "editors/user_profile_page.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <QSignalBlocker>

#include "editors/page_widgets.h"
#include "editors/user_profile_radios.h"
#include "settings/phone_settings.h"
#include "ui_user_profile_page.h"

namespace mivo::editors {
namespace {

// The mode buttons show plainly which one is down.
constexpr const char* kModeButtonStyle =
    "QPushButton { background-color: #f4f6f9; color: #1b1b1b; border: 1px solid #9aa6b5;"
    " border-radius: 3px; padding: 6px 12px; }"
    "QPushButton:hover { background-color: #e8eef6; }"
    "QPushButton:checked { background-color: #b9d1f3; color: #0d2f5c; border: 1px solid #2c5aa0;"
    " font-weight: bold; }"
    "QPushButton:focus { border: 2px solid #2c5aa0; padding: 5px 11px; }";

}  // namespace

UserProfilePage::UserProfilePage(PhoneSettings& settings, QWidget* parent)
    : CPreferencePage(parent), m_logic(settings), m_ui(std::make_unique<Ui::UserProfilePage>()) {
  m_ui->setupUi(this);
  setObjectName("UserProfilePage");
  m_modeButtons = {m_ui->normalButton, m_ui->silentButton, m_ui->meetingButton,
                   m_ui->outdoorsButton};
  // This must come before Sync. Radio finds buttons by group id, and idClicked passes that id to
  // SetValue as the choice. For example, a click on vibratingOff sends the choice 1.
  NumberAlertRadios(*m_ui);

  for (QAbstractButton* button : m_modeButtons) button->setStyleSheet(kModeButtonStyle);
  MakeSelectorButtons(m_modeButtons, this, [this](int mode) { ChooseMode(mode); });
  for (pages::UserProfileValue value : kAlertRadioValues) {
    connect(Group(value), &QButtonGroup::idClicked, this,
            [this, value](int choice) { m_logic.SetValue(value, choice); });
  }
  // The sliders are written when the mouse lets go of them, not while they move.
  m_ui->speakerSlider->installEventFilter(this);
  // After this, eventFilter sees each slider's mouse events. A left-button release writes the
  // slider's position to the logic.
  m_ui->ringSlider->installEventFilter(this);
  // Sync shows the logic's starting mode and values before the page is first displayed.
  Sync();
}

UserProfilePage::~UserProfilePage() = default;

QAbstractButton& UserProfilePage::ModeButton(int mode) const {
  // at() throws std::out_of_range for any mode outside 0..kUserProfileModeCount-1.
  return *m_modeButtons.at(static_cast<size_t>(mode));
}

QSlider& UserProfilePage::VolumeSlider(pages::UserProfileValue value) const {
  // Every value other than kRingToneVolume maps to the speaker slider.
  return value == pages::UserProfileValue::kRingToneVolume ? *m_ui->ringSlider
                                                           : *m_ui->speakerSlider;
}

QAbstractButton& UserProfilePage::Radio(pages::UserProfileValue value, int choice) const {
  // `choice` must be one of the ids given by NumberAlertRadios: 0..1 for an alert, or 0..2 for the
  // warning style.
  return *Group(value)->button(choice);
}

QButtonGroup* UserProfilePage::Group(pages::UserProfileValue value) const {
  return AlertGroup(*m_ui, value);
}

void UserProfilePage::RefreshFromDocument() {
  m_logic.RefreshFromDocument();
  Sync();
}

bool UserProfilePage::StoreIntoDocument() {
  m_logic.StoreIntoDocument();
  return true;
}

bool UserProfilePage::HasChanges() const { return m_logic.HasChanges(); }

void UserProfilePage::ChooseMode(int mode) {
  // The controls are redrawn only when the logic's ChooseMode returns true.
  if (m_logic.ChooseMode(mode)) Sync();
}

void UserProfilePage::Sync() {
  SelectButton(m_modeButtons, m_logic.ShownMode());
  // The array is indexed by a UserProfileValue cast to size_t, as valueOf does.
  const std::array<int, pages::kUserProfileValueCount> values = m_logic.Values();
  const auto valueOf = [&values](pages::UserProfileValue value) {
    return values[static_cast<size_t>(value)];
  };
  for (pages::UserProfileValue value :
       {pages::UserProfileValue::kSpeakerVolume, pages::UserProfileValue::kRingToneVolume}) {
    QSlider& slider = VolumeSlider(value);
    // Signals from the slider are blocked while its value is set from the logic.
    const QSignalBlocker blocker(&slider);
    slider.setValue(valueOf(value));
  }
  for (pages::UserProfileValue value : kAlertRadioValues)
    Radio(value, valueOf(value)).setChecked(true);
}

// Only a left-button release writes, so a slider's position reaches the logic once, when the drag
// ends.
bool UserProfilePage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    for (pages::UserProfileValue value :
         {pages::UserProfileValue::kSpeakerVolume, pages::UserProfileValue::kRingToneVolume}) {
      QSlider& slider = VolumeSlider(value);
      // Of the two sliders checked, only the watched one is written.
      if (watched == &slider) m_logic.SetValue(value, slider.value());
    }
  }
  // Every event, handled or not, goes on to the base filter.
  return CPreferencePage::eventFilter(watched, event);
}

}  // namespace mivo::editors
