/*
 * The wizard's three user profile pages each read their values from the working PhoneSettings when
 * prepared and write them back when stored. The first page sets the active mode from its list and
 * the mode to configure from its radios. The volume and alert pages find that page among their
 * parent's direct children when prepared and edit the mode it holds. They keep that mode in m_mode
 * so StorePage writes to the same mode it showed. No page refuses to be stored.
 */
#include "editors/wizard_user_profile_pages.h"

#include <QButtonGroup>
#include <QListWidget>

#include "editors/page_widgets.h"
#include "editors/user_profile_radios.h"
#include "pages/user_profile_texts.h"
#include "settings/phone_settings.h"
#include "ui_wizard_active_user_profile_page.h"
#include "ui_wizard_alert_page.h"
#include "ui_wizard_volume_page.h"

namespace mivo::editors {
namespace {

// The mode chosen on the wizard's first user profile page, which stands beside `page` in
// the wizard; Normal when there is none.
int EditedMode(const QWidget& page) {
  // Only direct children of the page's parent are searched; with no parent or no first page, mode
  // 0 is edited.
  const QWidget* pages = page.parentWidget();
  const auto* first = pages != nullptr ? pages->findChild<const WizardActiveUserProfilePage*>(
                                             QString(), Qt::FindDirectChildrenOnly)
                                       : nullptr;
  return first != nullptr ? first->EditedMode() : 0;
}

}  // namespace

WizardActiveUserProfilePage::WizardActiveUserProfilePage(PhoneSettings& settings, QWidget* parent)
    : CWizardPage(pages::kWizardActiveUserProfile, parent),
      m_settings(settings),
      m_ui(std::make_unique<Ui::WizardActiveUserProfilePage>()) {
  m_ui->setupUi(this);
  setObjectName("WizardActiveUserProfilePage");
  QListWidget& list = *m_ui->activeList;
  for (std::string_view mode : pages::texts::kUserProfileModes) list.addItem(FromView(mode));
  // The list starts on its first mode until PreparePage shows the working one.
  list.setCurrentRow(0);
  // Tall enough for the four modes, no taller.
  list.setFixedHeight(list.sizeHintForRow(0) * pages::kUserProfileModeCount +
                      2 * list.frameWidth() + 2 * list.spacing() * pages::kUserProfileModeCount +
                      4);
  // The ids NumberButtons gives these four radios are what EditedMode and ModeRadio read back.
  NumberButtons(m_ui->modeGroup,
                {m_ui->normalRadio, m_ui->silentRadio, m_ui->meetingRadio, m_ui->outdoorsRadio});
  m_ui->normalRadio->setChecked(true);
  const auto enableRadios = [this](bool enabled) {
    for (QAbstractButton* radio : m_ui->modeGroup->buttons()) radio->setEnabled(enabled);
  };
  // The radios start disabled because the box starts clear; afterwards they follow every toggle of
  // the box.
  enableRadios(false);
  connect(m_ui->configureBox, &QCheckBox::toggled, this, enableRadios);
}

WizardActiveUserProfilePage::~WizardActiveUserProfilePage() = default;

QListWidget& WizardActiveUserProfilePage::ActiveList() const { return *m_ui->activeList; }
QCheckBox& WizardActiveUserProfilePage::ConfigureBox() const { return *m_ui->configureBox; }
QAbstractButton& WizardActiveUserProfilePage::ModeRadio(int mode) const {
  return *m_ui->modeGroup->button(mode);
}

int WizardActiveUserProfilePage::EditedMode() const {
  // checkedId is -1 when no radio is checked, which becomes mode 0.
  return std::max(m_ui->modeGroup->checkedId(), 0);
}

void WizardActiveUserProfilePage::PreparePage() {
  // Runs on every visit, so the list always shows the current working value, not the row last
  // chosen here.
  m_ui->activeList->setCurrentRow(pages::ActiveUserProfile(m_settings));
}

bool WizardActiveUserProfilePage::StorePage(bool final) {
  (void) final;
  pages::SetActiveUserProfile(m_settings, m_ui->activeList->currentRow());
  return true;
}

void WizardActiveUserProfilePage::FillAnswers(pages::WizardAnswers& answers) const {
  // Only the box's state is reported; the chosen mode is read by the later pages through
  // EditedMode.
  answers.configureUserProfile = m_ui->configureBox->isChecked();
}

WizardVolumePage::WizardVolumePage(PhoneSettings& settings, QWidget* parent)
    : CWizardPage(pages::kWizardVolumes, parent),
      m_settings(settings),
      m_ui(std::make_unique<Ui::WizardVolumePage>()) {
  m_ui->setupUi(this);
  setObjectName("WizardVolumePage");
}

WizardVolumePage::~WizardVolumePage() = default;

QString WizardVolumePage::ModeName() const { return m_ui->modeName->text(); }

QSlider& WizardVolumePage::VolumeSlider(pages::UserProfileValue value) const {
  return value == pages::UserProfileValue::kRingToneVolume ? *m_ui->ringSlider
                                                           : *m_ui->speakerSlider;
}

void WizardVolumePage::PreparePage() {
  // Re-read on every visit, so a mode changed on the first page after this page was seen is picked
  // up.
  m_mode = EditedMode(*this);
  m_ui->modeName->setText(FromView(pages::texts::kUserProfileModes[static_cast<size_t>(m_mode)]));
  const std::array<int, pages::kUserProfileValueCount> values =
      pages::UserProfileValues(m_settings, m_mode);
  for (pages::UserProfileValue value :
       {pages::UserProfileValue::kSpeakerVolume, pages::UserProfileValue::kRingToneVolume}) {
    VolumeSlider(value).setValue(values[static_cast<size_t>(value)]);
  }
}

bool WizardVolumePage::StorePage(bool final) {
  (void) final;
  for (pages::UserProfileValue value :
       {pages::UserProfileValue::kSpeakerVolume, pages::UserProfileValue::kRingToneVolume}) {
    // Both sliders are written even when untouched, so storing a page that was only shown rewrites
    // the values it read.
    pages::SetUserProfileValue(m_settings, m_mode, value, VolumeSlider(value).value());
  }
  return true;
}

WizardAlertPage::WizardAlertPage(PhoneSettings& settings, QWidget* parent)
    : CWizardPage(pages::kWizardAlerts, parent),
      m_settings(settings),
      m_ui(std::make_unique<Ui::WizardAlertPage>()) {
  m_ui->setupUi(this);
  setObjectName("WizardAlertPage");
  // The alert radios get ids equal to their choices, which Radio and StorePage rely on.
  NumberAlertRadios(*m_ui);
}

WizardAlertPage::~WizardAlertPage() = default;

QButtonGroup* WizardAlertPage::Group(pages::UserProfileValue value) const {
  return AlertGroup(*m_ui, value);
}

QAbstractButton& WizardAlertPage::Radio(pages::UserProfileValue value, int choice) const {
  return *Group(value)->button(choice);
}

void WizardAlertPage::PreparePage() {
  m_mode = EditedMode(*this);
  const std::array<int, pages::kUserProfileValueCount> values =
      pages::UserProfileValues(m_settings, m_mode);
  for (pages::UserProfileValue value : kAlertRadioValues) {
    // Each value's stored choice selects its radio by id: an alert of 1 checks its Off radio.
    Radio(value, values[static_cast<size_t>(value)]).setChecked(true);
  }
}

bool WizardAlertPage::StorePage(bool final) {
  (void) final;
  for (pages::UserProfileValue value : kAlertRadioValues) {
    // A group with no radio checked stores 0.
    pages::SetUserProfileValue(m_settings, m_mode, value, std::max(Group(value)->checkedId(), 0));
  }
  return true;
}

}  // namespace mivo::editors
