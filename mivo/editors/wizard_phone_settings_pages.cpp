/*
 * Five wizard pages edit PhoneSettings working rows directly: the greeting and welcome messages,
 * the firmware upgrade flag and image file, VDP enable with its interval and TTL, two softkey
 * lists, and the backlight type with the keypad lock list. Each PreparePage loads its rows into
 * the controls, and each StorePage writes them back and always returns true, so none of these
 * pages holds the wizard back. The local helpers build typed-only filters, map list indexes to
 * stored numbers in both directions, and cap the VDP number fields while the user types.
 */
#include "editors/wizard_phone_settings_pages.h"

#include <QSignalBlocker>

#include "editors/filter_edit.h"
#include "editors/page_dialogs.h"
#include "editors/page_widgets.h"
#include "pages/phone_options_rows.h"
#include "pages/phone_settings_page_logic.h"
#include "pages/phone_settings_texts.h"
#include "settings/phone_settings.h"
#include "ui_wizard_back_light_page.h"
#include "ui_wizard_display_message_page.h"
#include "ui_wizard_firmware_image_page.h"
#include "ui_wizard_softkey_page.h"
#include "ui_wizard_vdp_page.h"

namespace mivo::editors {
namespace {

// These are the upper bounds ClampWhileTyping holds the VDP interval and TTL to; the 6- and
// 3-digit filters alone would let 999999 and 999 through.
constexpr int kVdpIntervalMaximum = 65535;
constexpr int kVdpTtlMaximum = 255;

pages::FilterSettings Typed(std::u32string allowed, int maxLength) {
  return {std::move(allowed), U"", maxLength, pages::FilterKind::Printable};
}

// A stored number outside the list, such as -1 or 5 in a three-item list, shows no selection
// instead of an unrelated item.
void ShowIndex(QComboBox& list, int index) {
  list.setCurrentIndex(index >= 0 && index < list.count() ? index : -1);
}

// No selection (-1) is stored as 0, so a list that PreparePage left unselected stores 0 if the
// user picks nothing.
int StoredIndex(const QComboBox& list) { return std::max(list.currentIndex(), 0); }

// A number field of the VDP page: a value above `maximum` is replaced by it as it is typed.
void ClampWhileTyping(CFilterEdit* edit, int maximum) {
  // The edit is also the connection's context object, so the connection ends when the field is
  // destroyed.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, maximum](const QString& text) {
    const std::u32string clamped = pages::ClampedNumberText(text.toStdU32String(), maximum);
    // Text already within the maximum is left as typed.
    if (clamped == text.toStdU32String()) return;
    // Blocking signals keeps the replacing SetText from emitting textChanged and running this
    // handler again, and from reaching any other listener.
    const QSignalBlocker blocker(edit);
    edit->SetText(QString::fromStdU32String(clamped));
  });
}

}  // namespace

WizardDisplayMessagePage::WizardDisplayMessagePage(PhoneSettings& settings, QWidget* parent)
    : CWizardPage(pages::kWizardDisplayMessages, parent),
      m_settings(settings),
      m_ui(std::make_unique<Ui::WizardDisplayMessagePage>()) {
  m_ui->setupUi(this);
  setObjectName("WizardDisplayMessagePage");
  // The greeting takes at most 15 characters and the welcome message at most 10, both printable
  // with clipboard keys allowed.
  m_ui->greetingEdit->SetFilter(Typed(pages::WithClipboardKeys(pages::PrintableCharacters()), 15));
  m_ui->welcomeEdit->SetFilter(Typed(pages::WithClipboardKeys(pages::PrintableCharacters()), 10));
}

WizardDisplayMessagePage::~WizardDisplayMessagePage() = default;

void WizardDisplayMessagePage::PreparePage() {
  // Both messages pass through the Latin-1 helpers when loaded and when stored.
  m_ui->greetingEdit->SetText(FromLatin1Text(m_settings.WorkingText(pages::kRowDispGreetingMsg)));
  m_ui->welcomeEdit->SetText(FromLatin1Text(m_settings.WorkingText(pages::kRowDispWelcomeMsg)));
}

bool WizardDisplayMessagePage::StorePage(bool /*final*/) {
  m_settings.SetWorkingText(pages::kRowDispGreetingMsg, ToLatin1Text(m_ui->greetingEdit->text()));
  m_settings.SetWorkingText(pages::kRowDispWelcomeMsg, ToLatin1Text(m_ui->welcomeEdit->text()));
  return true;
}

WizardFirmwareImagePage::WizardFirmwareImagePage(PhoneSettings& settings, PageDialogs& dialogs,
                                                 QWidget* parent)
    : CWizardPage(pages::kWizardFirmwareImage, parent),
      m_settings(settings),
      m_dialogs(dialogs),
      m_ui(std::make_unique<Ui::WizardFirmwareImagePage>()) {
  m_ui->setupUi(this);
  setObjectName("WizardFirmwareImagePage");
  // The image path takes at most 127 printable characters, with backspace allowed.
  m_ui->imageEdit->SetFilter(Typed(pages::WithBackspace(pages::PrintableCharacters()), 127));
  // toggled fires for PreparePage's setChecked as well as for clicks; PreparePage still calls
  // ShowEnabled itself, because toggled does not fire when the state stays the same.
  connect(m_ui->upgradeCheck, &QCheckBox::toggled, this, &WizardFirmwareImagePage::ShowEnabled);
  connect(m_ui->imageBrowseButton, &QPushButton::clicked, this,
          &WizardFirmwareImagePage::BrowseImage);
}

WizardFirmwareImagePage::~WizardFirmwareImagePage() = default;

void WizardFirmwareImagePage::PreparePage() {
  m_ui->upgradeCheck->setChecked(m_settings.WorkingNumber(pages::kRowNewFirmwareUpgrade) ==
                                 pages::kEnable);
  // The file name is converted as UTF-8 here and in StorePage, not with the Latin-1 helpers that
  // the message page uses.
  m_ui->imageEdit->SetText(
      QString::fromStdString(std::string(m_settings.WorkingText(pages::kRowNewFirmwareFilename))));
  ShowEnabled();
}

bool WizardFirmwareImagePage::StorePage(bool /*final*/) {
  m_settings.SetWorkingNumber(pages::kRowNewFirmwareUpgrade,
                              m_ui->upgradeCheck->isChecked() ? pages::kEnable : pages::kDisable);
  m_settings.SetWorkingText(pages::kRowNewFirmwareFilename, m_ui->imageEdit->text().toStdString());
  return true;
}

void WizardFirmwareImagePage::BrowseImage() {
  // A cancelled dialog gives no path and leaves the field as it was; a chosen file must already
  // exist.
  const std::optional<std::string> path = m_dialogs.OpenFileName(
      this, {"", std::string(pages::texts::kFirmwareImageFilter), "bin", /*mustExist=*/true});
  if (path) m_ui->imageEdit->SetText(QString::fromStdString(*path));
}

void WizardFirmwareImagePage::ShowEnabled() {
  const bool upgrade = m_ui->upgradeCheck->isChecked();
  // Disabling only greys out the field and the button; StorePage writes the file name whether or
  // not the upgrade is checked.
  m_ui->imageEdit->setEnabled(upgrade);
  m_ui->imageBrowseButton->setEnabled(upgrade);
}

WizardVdpPage::WizardVdpPage(PhoneSettings& settings, QWidget* parent)
    : CWizardPage(pages::kWizardVdp, parent),
      m_settings(settings),
      m_ui(std::make_unique<Ui::WizardVdpPage>()) {
  m_ui->setupUi(this);
  setObjectName("WizardVdpPage");
  // The interval takes up to 6 digits and the TTL up to 3; the clamps below cut larger values
  // down, so 70000 becomes 65535.
  m_ui->vdpIntervalEdit->SetFilter(Typed(pages::WithClipboardKeys(pages::kDigitCharacters), 6));
  m_ui->vdpTtlEdit->SetFilter(Typed(pages::WithClipboardKeys(pages::kDigitCharacters), 3));
  ClampWhileTyping(m_ui->vdpIntervalEdit, kVdpIntervalMaximum);
  ClampWhileTyping(m_ui->vdpTtlEdit, kVdpTtlMaximum);
}

WizardVdpPage::~WizardVdpPage() = default;

void WizardVdpPage::PreparePage() {
  m_ui->vdpCheck->setChecked(m_settings.WorkingNumber(pages::kRowVdpEnable) == pages::kEnable);
  m_ui->vdpIntervalEdit->SetText(
      QString::number(m_settings.WorkingNumber(pages::kRowVdpTransmitInterval)));
  m_ui->vdpTtlEdit->SetText(QString::number(m_settings.WorkingNumber(pages::kRowVdpTtl)));
}

bool WizardVdpPage::StorePage(bool /*final*/) {
  m_settings.SetWorkingNumber(pages::kRowVdpEnable,
                              m_ui->vdpCheck->isChecked() ? pages::kEnable : pages::kDisable);
  m_settings.SetWorkingNumber(pages::kRowVdpTransmitInterval,
                              m_ui->vdpIntervalEdit->text().toInt());
  m_settings.SetWorkingNumber(pages::kRowVdpTtl, m_ui->vdpTtlEdit->text().toInt());
  return true;
}

WizardSoftkeyPage::WizardSoftkeyPage(PhoneSettings& settings, QWidget* parent)
    : CWizardPage(pages::kWizardSoftkeys, parent),
      m_settings(settings),
      m_ui(std::make_unique<Ui::WizardSoftkeyPage>()) {
  m_ui->setupUi(this);
  setObjectName("WizardSoftkeyPage");
}

WizardSoftkeyPage::~WizardSoftkeyPage() = default;

void WizardSoftkeyPage::PreparePage() {
  // Each softkey list's index is the stored number.
  ShowIndex(*m_ui->softkeyIdleList, m_settings.WorkingNumber(pages::kRowSoftKeyIdle));
  ShowIndex(*m_ui->softkeyCallUpList, m_settings.WorkingNumber(pages::kRowSoftkeyCallUp));
}

bool WizardSoftkeyPage::StorePage(bool /*final*/) {
  m_settings.SetWorkingNumber(pages::kRowSoftKeyIdle, StoredIndex(*m_ui->softkeyIdleList));
  m_settings.SetWorkingNumber(pages::kRowSoftkeyCallUp, StoredIndex(*m_ui->softkeyCallUpList));
  return true;
}

WizardBackLightPage::WizardBackLightPage(PhoneSettings& settings, QWidget* parent)
    : CWizardPage(pages::kWizardBackLight, parent),
      m_settings(settings),
      m_ui(std::make_unique<Ui::WizardBackLightPage>()) {
  m_ui->setupUi(this);
  setObjectName("WizardBackLightPage");
}

WizardBackLightPage::~WizardBackLightPage() = default;

void WizardBackLightPage::PreparePage() {
  // Only a stored 1 means the light is off; any other value, such as 2, shows On and is stored
  // back as 0.
  const bool lightOff = m_settings.WorkingNumber(pages::kRowBackLightType) == 1;
  m_ui->backLightOnRadio->setChecked(!lightOff);
  m_ui->backLightOffRadio->setChecked(lightOff);
  ShowIndex(*m_ui->keylockList, m_settings.WorkingNumber(pages::kRowKeypadLockType));
}

bool WizardBackLightPage::StorePage(bool /*final*/) {
  m_settings.SetWorkingNumber(pages::kRowBackLightType,
                              m_ui->backLightOffRadio->isChecked() ? 1 : 0);
  m_settings.SetWorkingNumber(pages::kRowKeypadLockType, StoredIndex(*m_ui->keylockList));
  return true;
}

}  // namespace mivo::editors
