/*
 * Four wizard pages edit network profile values in the working settings, reaching them through
 * CWizardNetworkPage's Settings(), Row() and ProfileRow(). They cover the WPA pre-shared key, the
 * authentication type with its EAP controls, the four WEP keys with their encryption lists, and
 * the names and modify flags of every profile. Each page fills its controls from the working
 * values in PreparePage. The WPA key, WEP keys and names pages write back in StorePage, and the
 * WPA key and names pages can refuse there with a warning box, which keeps the wizard on the page.
 * The authentication page writes each change as it happens, and m_loading stops PreparePage's own
 * filling from being written back.
 */
#include "editors/wizard_network_security_pages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QRadioButton>

#include "editors/field_widths.h"
#include "editors/filter_edit.h"
#include "editors/page_dialogs.h"
#include "editors/page_widgets.h"
#include "pages/filter_fields.h"
#include "pages/network_profile_rules.h"
#include "pages/network_profile_texts.h"
#include "settings/phone_settings.h"
#include "settings/settings_messages.h"
#include "ui_wizard_authentication_page.h"
#include "ui_wizard_profile_names_page.h"
#include "ui_wizard_wep_keys_page.h"
#include "ui_wizard_wpa_key_page.h"

namespace mivo::editors {
namespace {

// The wizard's fields filter typed characters and length only; they run no change check.
pages::FilterSettings TypedOnly(std::u32string allowed, int maxLength) {
  return {std::move(allowed), U"", maxLength, pages::FilterKind::Printable};
}

}  // namespace

WizardWpaKeyPage::WizardWpaKeyPage(CPreferencePages& window, PageDialogs& dialogs, QWidget* parent)
    : CWizardNetworkPage(pages::kWizardWpaKey, window, dialogs, parent),
      m_ui(std::make_unique<Ui::WizardWpaKeyPage>()),
      m_type(new QButtonGroup(this)) {
  m_ui->setupUi(this);
  // The button ids are the stored key type numbers, so checkedId() can be compared with them
  // directly.
  m_type->addButton(m_ui->hexRadio, pages::kKeyHex);
  m_type->addButton(m_ui->asciiRadio, pages::kKeyAscii);
  // Each password field gets the filter that FieldFilter defines for its kind of password.
  m_ui->hexPasswordEdit->SetFilter(pages::FieldFilter(pages::FilterField::kHexPassword).filter);
  m_ui->asciiPasswordEdit->SetFilter(pages::FieldFilter(pages::FilterField::kAsciiPassword).filter);
  // Clicking a type only swaps which field is active; nothing is written until StorePage.
  connect(m_type, &QButtonGroup::idClicked, this, &WizardWpaKeyPage::ShowType);
}

WizardWpaKeyPage::~WizardWpaKeyPage() = default;

void WizardWpaKeyPage::PreparePage() {
  ShowHeading(*m_ui->prompt, pages::texts::kWizardWpaKeyPrompt, m_ui->profileLabel);
  // Any stored value other than the ASCII type, known or not, shows as hex.
  const int type = Settings().WorkingNumber(Row(kPosPresharedKey)) == pages::kKeyAscii
                       ? pages::kKeyAscii
                       : pages::kKeyHex;
  // setChecked does not emit idClicked, which fires only on user clicks, so ShowType is called
  // here to fill the fields.
  m_type->button(type)->setChecked(true);
  ShowType(type);
}

bool WizardWpaKeyPage::StorePage(bool) {
  // With no radio checked, checkedId() is -1 and the key counts as hex.
  const int type = m_type->checkedId() == pages::kKeyAscii ? pages::kKeyAscii : pages::kKeyHex;
  const CFilterEdit& field =
      type == pages::kKeyAscii ? *m_ui->asciiPasswordEdit : *m_ui->hexPasswordEdit;
  const std::string password = ToLatin1Text(field.text());
  // The check gets the one-based profile number for its message; any message refuses the page and
  // keeps the wizard on it.
  if (const std::optional<std::string> message =
          pages::WizardPresharedKeyMessage(type, password, Profile() + 1)) {
    Dialogs().Messages().MessageBox(*message, kWarningCaption, MessageIcon::kWarning);
    return false;
  }
  // An empty password that passes the check stores nothing, so the stored type and both stored
  // passwords stay as they were.
  if (password.empty()) return true;
  Settings().SetWorkingNumber(Row(kPosPresharedKey), type);
  // Only the chosen type's password row is written; the other type's stored password is kept.
  Settings().SetWorkingText(
      Row(type == pages::kKeyAscii ? kPosKeyAsciiPassword : kPosKeyHexPassword), password);
  return true;
}

void WizardWpaKeyPage::ShowType(int type) {
  const bool ascii = type == pages::kKeyAscii;
  CFilterEdit& shown = ascii ? *m_ui->asciiPasswordEdit : *m_ui->hexPasswordEdit;
  CFilterEdit& other = ascii ? *m_ui->hexPasswordEdit : *m_ui->asciiPasswordEdit;
  shown.setEnabled(true);
  // Switching type reloads the shown field from the working value and empties the other, so text
  // typed but not yet stored in either field is dropped.
  shown.SetText(FromLatin1Text(
      Settings().WorkingText(Row(ascii ? kPosKeyAsciiPassword : kPosKeyHexPassword))));
  other.SetText({});
  other.setEnabled(false);
  m_ui->hexPasswordLabel->setEnabled(!ascii);
  m_ui->asciiPasswordLabel->setEnabled(ascii);
}

WizardAuthenticationPage::WizardAuthenticationPage(CPreferencePages& window, PageDialogs& dialogs,
                                                   QWidget* parent)
    : CWizardNetworkPage(pages::kWizardAuthentication, window, dialogs, parent),
      m_ui(std::make_unique<Ui::WizardAuthenticationPage>()),
      m_type(new QButtonGroup(this)) {
  m_ui->setupUi(this);
  // The ids 0 to 3 are the numbers stored for the authentication type.
  m_type->addButton(m_ui->openRadio, 0);
  m_type->addButton(m_ui->sharedKeyRadio, 1);
  m_type->addButton(m_ui->eapRadio, 2);
  m_type->addButton(m_ui->akmRadio, 3);
  // idClicked fires only on user clicks, so the radio that PreparePage checks is not written back
  // and needs no m_loading guard.
  connect(m_type, &QButtonGroup::idClicked, this,
          [this](int type) { Settings().SetWorkingNumber(Row(kPosAuthentication), type); });
  // One filter serves both EAP fields: printable characters plus backspace, at most 32 of them.
  const pages::FilterSettings filter =
      TypedOnly(pages::WithBackspace(pages::PrintableCharacters()), 32);
  for (auto [edit, pos] : {std::pair{m_ui->eapUserEdit, int(kPosLeapUsername)},
                           std::pair{m_ui->eapPasswordEdit, int(kPosLeapPassword)}}) {
    edit->SetFilter(filter);
    connect(edit, &QLineEdit::textChanged, this, [this, pos](const QString& text) {
      // textChanged also fires for the text PreparePage sets, so m_loading keeps that text from
      // being written back.
      if (!m_loading) Settings().SetWorkingText(Row(pos), ToLatin1Text(text));
    });
  }
  // clicked, unlike toggled, does not fire for PreparePage's setChecked, so this needs no
  // m_loading guard.
  connect(m_ui->promptModeCheck, &QCheckBox::clicked, this, [this](bool checked) {
    Settings().SetWorkingNumber(Row(kPosLeapPromptMode), checked ? 1 : 0);
  });
  connect(m_ui->eapModeCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
    // An index of -1, meaning no selection, is never stored.
    if (!m_loading && index >= 0) Settings().SetWorkingNumber(Row(kPosEapMode), index);
  });
}

WizardAuthenticationPage::~WizardAuthenticationPage() = default;

void WizardAuthenticationPage::PreparePage() {
  ShowHeading(*m_ui->prompt, pages::texts::kWizardAuthenticationPrompt, m_ui->profileLabel);
  m_loading = true;
  // A stored number with no button, such as 4 or -1, gives null and leaves the radios as they
  // were.
  if (QAbstractButton* radio = m_type->button(Settings().WorkingNumber(Row(kPosAuthentication))))
    radio->setChecked(true);
  m_ui->eapUserEdit->SetText(FromLatin1Text(Settings().WorkingText(Row(kPosLeapUsername))));
  m_ui->eapPasswordEdit->SetText(FromLatin1Text(Settings().WorkingText(Row(kPosLeapPassword))));
  m_ui->promptModeCheck->setChecked(Settings().WorkingNumber(Row(kPosLeapPromptMode)) == 1);
  m_ui->eapModeCombo->setCurrentIndex(Settings().WorkingNumber(Row(kPosEapMode)));
  m_loading = false;
}

WizardWepKeysPage::WizardWepKeysPage(CPreferencePages& window, PageDialogs& dialogs,
                                     QWidget* parent)
    : CWizardNetworkPage(pages::kWizardWepKeys, window, dialogs, parent),
      m_ui(std::make_unique<Ui::WizardWepKeysPage>()),
      m_index(new QButtonGroup(this)) {
  m_ui->setupUi(this);
  m_keys = {m_ui->wepKeyEdit1, m_ui->wepKeyEdit2, m_ui->wepKeyEdit3, m_ui->wepKeyEdit4};
  m_lists = {m_ui->wepEncryptionCombo1, m_ui->wepEncryptionCombo2, m_ui->wepEncryptionCombo3,
             m_ui->wepEncryptionCombo4};
  const std::array<QAbstractButton*, pages::kWepKeyCount> radios = {
      m_ui->wepRadio1, m_ui->wepRadio2, m_ui->wepRadio3, m_ui->wepRadio4};
  for (int key = 0; key < pages::kWepKeyCount; ++key) {
    // Button ids run from 1 to 4, matching the one-based stored key index.
    m_index->addButton(radios[static_cast<size_t>(key)], key + 1);
    CFilterEdit* edit = m_keys[static_cast<size_t>(key)];
    // Every field starts with kWepKey40Length hex characters as its limit; PreparePage and
    // OnEncryptionChanged then set each field's length from its encryption.
    edit->SetFilter(TypedOnly(pages::WithBackspace(pages::kHexCharacters), pages::kWepKey40Length));
    SizeAsWepKeyField(*edit);
    // The page watches each key field for focus loss, where eventFilter reformats the typed key.
    edit->installEventFilter(this);
    // key is captured by value, so each list reports its own slot.
    connect(m_lists[static_cast<size_t>(key)], &QComboBox::currentIndexChanged, this,
            [this, key](int encryption) { OnEncryptionChanged(key, encryption); });
  }
}

WizardWepKeysPage::~WizardWepKeysPage() = default;

void WizardWepKeysPage::PreparePage() {
  ShowHeading(*m_ui->prompt, pages::texts::kWizardWepKeysPrompt, m_ui->profileLabel);
  m_loading = true;
  // A stored index below 1 shows key 1; an index above the radio count finds no button and leaves
  // the radios unchanged.
  if (QAbstractButton* radio =
          m_index->button(std::max(Settings().WorkingNumber(Row(kPosWepKeyIdx)), 1)))
    radio->setChecked(true);
  for (int key = 0; key < pages::kWepKeyCount; ++key) {
    // Each key's encryption row follows the first key's row, one row per key.
    const int encryption = Settings().WorkingNumber(Row(kPosWepKey1EncryptionBit + key));
    const int length = pages::WepKeyLength(encryption);
    CFilterEdit& edit = *m_keys[static_cast<size_t>(key)];
    // The list index is the encryption number; m_loading keeps the OnEncryptionChanged this
    // triggers from clearing the field.
    m_lists[static_cast<size_t>(key)]->setCurrentIndex(encryption);
    // A length of 0 leaves the field disabled and, with zero asterisks, empty.
    edit.setEnabled(length > 0);
    if (length > 0) edit.SetMaximumLength(length);
    // A key with an encryption shows the asterisks of its full length, whatever it holds.
    edit.SetText(QString(length, QLatin1Char('*')));
  }
  m_loading = false;
}

bool WizardWepKeysPage::StorePage(bool) {
  // No checked radio gives -1, which is stored as key 1.
  Settings().SetWorkingNumber(Row(kPosWepKeyIdx), std::max(m_index->checkedId(), 1));
  for (int key = 0; key < pages::kWepKeyCount; ++key) {
    // A list with no selection stores encryption 0.
    const int encryption = std::max(m_lists[static_cast<size_t>(key)]->currentIndex(), 0);
    Settings().SetWorkingNumber(Row(kPosWepKey1EncryptionBit + key), encryption);
    // Any asterisk counts, so a field whose asterisks were only partly erased still leaves its
    // stored key unchanged.
    const QString text = m_keys[static_cast<size_t>(key)]->text();
    // A field that still shows asterisks leaves its key as it was.
    if (text.contains('*')) continue;
    // Encryption kWepNone clears the stored key; any other encryption stores the typed text in the
    // form WizardKeyText gives it for that encryption.
    const std::string value = encryption == pages::kWepNone
                                  ? std::string()
                                  : pages::WizardKeyText(ToLatin1Text(text), encryption);
    Settings().SetWorkingText(Row(kPosWepKey1 + key), value);
  }
  return true;
}

bool WizardWepKeysPage::eventFilter(QObject* watched, QEvent* event) {
  // When the watched key field loses focus and holds no asterisks, it is rewritten in
  // WizardKeyText's form for its current encryption, so the user sees that form before leaving.
  if (event->type() == QEvent::FocusOut) {
    for (int key = 0; key < pages::kWepKeyCount; ++key) {
      CFilterEdit& edit = *m_keys[static_cast<size_t>(key)];
      if (&edit != watched || edit.text().contains('*')) continue;
      const int encryption = m_lists[static_cast<size_t>(key)]->currentIndex();
      edit.SetText(FromLatin1Text(pages::WizardKeyText(ToLatin1Text(edit.text()), encryption)));
    }
  }
  // The event always goes on to the base class, so focus handling is not swallowed here.
  return CWizardNetworkPage::eventFilter(watched, event);
}

void WizardWepKeysPage::OnEncryptionChanged(int key, int encryption) {
  // Changes that PreparePage makes, and the -1 of a list with no selection, are ignored.
  if (m_loading || encryption < 0) return;
  CFilterEdit& edit = *m_keys[static_cast<size_t>(key)];
  const int length = pages::WepKeyLength(encryption);
  // Clearing removes the asterisks, so StorePage writes this key from the field even if the field
  // stays empty.
  edit.SetText({});
  edit.setEnabled(length > 0);
  // The field takes the new key's length, so that its padding is not cut off.
  if (length > 0) edit.SetMaximumLength(length);
}

WizardProfileNamesPage::WizardProfileNamesPage(CPreferencePages& window, PageDialogs& dialogs,
                                               QWidget* parent)
    : CWizardNetworkPage(pages::kWizardProfileNames, window, dialogs, parent),
      m_ui(std::make_unique<Ui::WizardProfileNamesPage>()) {
  m_ui->setupUi(this);
  m_ui->profileLabel->hide();  // the page edits all four profiles
  m_names = {m_ui->nameEdit1, m_ui->nameEdit2, m_ui->nameEdit3, m_ui->nameEdit4};
  m_modify = {m_ui->modifyCheck1, m_ui->modifyCheck2, m_ui->modifyCheck3, m_ui->modifyCheck4};
  // Each name takes at most 20 printable characters, with backspace allowed.
  for (CFilterEdit* edit : m_names)
    edit->SetFilter(TypedOnly(pages::WithBackspace(pages::PrintableCharacters()), 20));
}

WizardProfileNamesPage::~WizardProfileNamesPage() = default;

void WizardProfileNamesPage::PreparePage() {
  ShowHeading(*m_ui->prompt, pages::texts::kWizardProfileNamesPrompt, nullptr);
  for (int profile = 0; profile < pages::kNetworkProfileCount; ++profile) {
    // ProfileRow addresses each profile's rows, not only those of the profile the wizard is on.
    m_names[static_cast<size_t>(profile)]->SetText(
        FromLatin1Text(Settings().WorkingText(ProfileRow(profile, kPosName))));
    // Only a stored 1 checks the modify box.
    m_modify[static_cast<size_t>(profile)]->setChecked(
        Settings().WorkingNumber(ProfileRow(profile, kPosModify)) == 1);
  }
}

bool WizardProfileNamesPage::StorePage(bool) {
  // All names are gathered and checked before any is written, so a duplicate leaves every
  // profile's name and modify flag unchanged.
  std::array<std::string, pages::kNetworkProfileCount> names;
  for (int profile = 0; profile < pages::kNetworkProfileCount; ++profile)
    names[static_cast<size_t>(profile)] =
        ToLatin1Text(m_names[static_cast<size_t>(profile)]->text());
  if (pages::HasDuplicateNames(names)) {
    Dialogs().Messages().MessageBox(messages::kProfileNameDuplicate, kWarningCaption,
                                    MessageIcon::kWarning);
    return false;
  }
  for (int profile = 0; profile < pages::kNetworkProfileCount; ++profile) {
    Settings().SetWorkingText(ProfileRow(profile, kPosName), names[static_cast<size_t>(profile)]);
    // The modify flag is stored as 1 or 0.
    Settings().SetWorkingNumber(ProfileRow(profile, kPosModify),
                                m_modify[static_cast<size_t>(profile)]->isChecked() ? 1 : 0);
  }
  return true;
}

}  // namespace mivo::editors
