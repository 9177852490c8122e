#include "editors/network_profile_page.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QSignalBlocker>

#include "editors/field_widths.h"
#include "editors/filter_edit.h"
#include "editors/ip_address_edit.h"
#include "editors/page_dialogs.h"
#include "editors/page_widgets.h"
#include "pages/filter_fields.h"
#include "pages/network_profile_rules.h"
#include "settings/headless_settings_ui.h"
#include "settings/phone_settings.h"
#include "settings/settings_validation.h"
#include "ui_network_profile_page.h"

namespace mivo::editors {
namespace {

// The settings checks show their messages through the pages' dialogs; nothing else of
// the settings port is used by them.
class PageSettingsUi final : public HeadlessSettingsUi {
 public:
  explicit PageSettingsUi(MessagePort& messages) : m_messages(messages) {}
  void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
    m_messages.MessageBox(text, caption, icon);
  }
  MessageAnswer Ask(std::string_view text, std::string_view caption, MessageIcon icon,
                    MessageButtons buttons) override {
    return m_messages.Ask(text, caption, icon, buttons);
  }
  void ErrorDialog(int code, std::string_view suffix, std::string_view extra) override {
    m_messages.ErrorDialog(code, suffix, extra);
  }
  SettingDialogAnswer ShowSettingError(const ParsedSettingLine&,
                                       const SettingErrorContext&) override {
    return {};
  }

 private:
  MessagePort& m_messages;
};

FieldCheck CheckOf(FilterField field, int number = 0) {
  const FieldFilterSpec spec = FieldFilter(field, number);
  return FieldCheck(spec.label, spec.filter.kind, spec.star);
}

void CheckButton(QButtonGroup& group, int id) {
  if (QAbstractButton* button = group.button(id)) button->setChecked(true);
}

void UncheckAll(QButtonGroup& group) {
  group.setExclusive(false);
  for (QAbstractButton* button : group.buttons()) button->setChecked(false);
  group.setExclusive(true);
}

constexpr std::array<int, 6> kAddressPositions = {kPosIpAddress,         kPosSubnetMask,
                                                  kPosPrimaryTftpServer, kPosPrimaryGateway,
                                                  kPosPrimaryDnsServer,  kPosSecondaryDnsServer};
bool IsWepKeyPosition(int pos) { return pos >= kPosWepKey1 && pos < kPosWepKey1 + kWepKeyCount; }

enum AddressField : size_t { kIp, kMask, kTftp, kGateway, kDns1, kDns2 };

}  // namespace

NetworkProfilePage::NetworkProfilePage(PhoneSettings& settings, PageDialogs& dialogs,
                                       QWidget* parent)
    : CPreferencePage(parent),
      m_settings(settings),
      m_dialogs(dialogs),
      m_ui(std::make_unique<Ui::NetworkProfilePage>()),
      m_active(new QButtonGroup(this)),
      m_tftpOption(new QButtonGroup(this)),
      m_keyType(new QButtonGroup(this)),
      m_authentication(new QButtonGroup(this)),
      m_wepIndex(new QButtonGroup(this)),
      m_name{nullptr, CheckOf(FilterField::kProfileName), kPosName},
      m_ssid{nullptr, CheckOf(FilterField::kSsid), kPosSsid},
      m_hexPassword{nullptr, CheckOf(FilterField::kHexPassword), kPosKeyHexPassword},
      m_asciiPassword{nullptr, CheckOf(FilterField::kAsciiPassword), kPosKeyAsciiPassword},
      m_eapUser{nullptr, CheckOf(FilterField::kEapUserName), kPosLeapUsername},
      m_eapPassword{nullptr, CheckOf(FilterField::kEapPassword), kPosLeapPassword},
      m_wepKeys{{{nullptr, CheckOf(FilterField::kWepKey, 1), kPosWepKey1},
                 {nullptr, CheckOf(FilterField::kWepKey, 2), kPosWepKey1 + 1},
                 {nullptr, CheckOf(FilterField::kWepKey, 3), kPosWepKey1 + 2},
                 {nullptr, CheckOf(FilterField::kWepKey, 4), kPosWepKey1 + 3}}} {
  setObjectName("NetworkProfilePage");
  m_ui->setupUi(this);
  m_name.edit = m_ui->profileNameEdit;
  m_ssid.edit = m_ui->ssidEdit;
  m_hexPassword.edit = m_ui->hexPasswordEdit;
  m_asciiPassword.edit = m_ui->asciiPasswordEdit;
  m_eapUser.edit = m_ui->eapUserEdit;
  m_eapPassword.edit = m_ui->eapPasswordEdit;
  m_wepKeys[0].edit = m_ui->wepKeyEdit1;
  m_wepKeys[1].edit = m_ui->wepKeyEdit2;
  m_wepKeys[2].edit = m_ui->wepKeyEdit3;
  m_wepKeys[3].edit = m_ui->wepKeyEdit4;
  m_encryption = {m_ui->wepEncryptionCombo1, m_ui->wepEncryptionCombo2, m_ui->wepEncryptionCombo3,
                  m_ui->wepEncryptionCombo4};

  SetUpTextField(m_name);
  SetUpTextField(m_ssid);
  SetUpTextField(m_hexPassword);
  SetUpTextField(m_asciiPassword);
  SetUpTextField(m_eapUser);
  SetUpTextField(m_eapPassword);
  for (TextField& key : m_wepKeys) SetUpTextField(key);
  for (TextField& key : m_wepKeys) SizeAsWepKeyField(*key.edit);
  SetUpAddresses();
  SetUpChoices();
}

NetworkProfilePage::~NetworkProfilePage() = default;

void NetworkProfilePage::SetUpTextField(TextField& field) {
  FilterField kind = FilterField::kProfileName;
  int number = 0;
  if (&field == &m_ssid) kind = FilterField::kSsid;
  if (&field == &m_hexPassword) kind = FilterField::kHexPassword;
  if (&field == &m_asciiPassword) kind = FilterField::kAsciiPassword;
  if (&field == &m_eapUser) kind = FilterField::kEapUserName;
  if (&field == &m_eapPassword) kind = FilterField::kEapPassword;
  for (int key = 0; key < kWepKeyCount; ++key) {
    if (&field == &m_wepKeys[static_cast<size_t>(key)]) {
      kind = FilterField::kWepKey;
      number = key + 1;
    }
  }
  field.edit->SetFilter(FieldFilter(kind, number).filter);
  field.edit->installEventFilter(this);
  connect(field.edit, &QLineEdit::textChanged, this, [this, &field] { OnTextChanged(field); });
}

void NetworkProfilePage::SetUpAddresses() {
  m_addresses = {m_ui->ipAddressEdit, m_ui->subnetMaskEdit, m_ui->tftpServerEdit,
                 m_ui->gatewayEdit,   m_ui->primaryDnsEdit, m_ui->secondaryDnsEdit};
  for (size_t i = 0; i < m_addresses.size(); ++i) {
    CIpAddressEdit* edit = m_addresses[i];
    const int pos = kAddressPositions[i];
    edit->SetOctetRule(AddressOctetRule(pos));
    connect(edit, &CIpAddressEdit::addressEdited, this, [this, edit, pos] {
      if (!m_loading) m_settings.SetWorkingAddress(Row(pos), edit->Address());
    });
  }
}

void NetworkProfilePage::SetUpChoices() {
  m_selector = {m_ui->profile1Button, m_ui->profile2Button, m_ui->profile3Button,
                m_ui->profile4Button, m_ui->autoButton};
  MakeSelectorButtons(m_selector, this, [this](int profile) {
    m_settings.SetWorkingNumber(kRowNetworkProfileActive, profile);
    ShowProfile(profile);
  });

  m_active->addButton(m_ui->activeRadio1, 1);
  m_active->addButton(m_ui->activeRadio2, 2);
  m_active->addButton(m_ui->activeRadio3, 3);
  m_active->addButton(m_ui->activeRadio4, 4);
  m_active->addButton(m_ui->activeAutoRadio, 0);
  connect(m_active, &QButtonGroup::idClicked, this,
          [this](int value) { m_settings.SetWorkingNumber(kRowProfActive, value); });

  m_tftpOption->addButton(m_ui->useStaticRadio, 0);
  m_tftpOption->addButton(m_ui->useDhcpRadio, 1);
  connect(m_tftpOption, &QButtonGroup::idClicked, this, &NetworkProfilePage::OnTftpOptionChosen);
  m_keyType->addButton(m_ui->hexRadio, kKeyHex);
  m_keyType->addButton(m_ui->asciiRadio, kKeyAscii);
  connect(m_keyType, &QButtonGroup::idClicked, this, &NetworkProfilePage::OnKeyTypeChosen);
  m_authentication->addButton(m_ui->openRadio, 0);
  m_authentication->addButton(m_ui->sharedKeyRadio, 1);
  m_authentication->addButton(m_ui->eapRadio, 2);
  m_authentication->addButton(m_ui->akmRadio, 3);
  connect(m_authentication, &QButtonGroup::idClicked, this, [this](int value) {
    if (!m_loading) m_settings.SetWorkingNumber(Row(kPosAuthentication), value);
  });
  m_wepIndex->addButton(m_ui->wepRadio1, 1);
  m_wepIndex->addButton(m_ui->wepRadio2, 2);
  m_wepIndex->addButton(m_ui->wepRadio3, 3);
  m_wepIndex->addButton(m_ui->wepRadio4, 4);
  connect(m_wepIndex, &QButtonGroup::idClicked, this, [this](int key) {
    if (!m_loading) m_settings.SetWorkingNumber(Row(kPosWepKeyIdx), key);
  });

  connect(m_ui->dhcpCheck, &QCheckBox::clicked, this, &NetworkProfilePage::OnDhcpChanged);
  connect(m_ui->modifyCheck, &QCheckBox::clicked, this, [this](bool checked) {
    if (!m_loading) m_settings.SetWorkingNumber(Row(kPosModify), checked ? 1 : 0);
  });
  connect(m_ui->promptModeCheck, &QCheckBox::clicked, this, [this](bool checked) {
    if (!m_loading) m_settings.SetWorkingNumber(Row(kPosLeapPromptMode), checked ? 1 : 0);
  });
  const std::array<std::pair<QComboBox*, int>, 3> lists = {
      std::pair{m_ui->transmitPowerCombo, int(kPosTransmitPower)},
      std::pair{m_ui->dataRateCombo, int(kPosDataRate)},
      std::pair{m_ui->eapModeCombo, int(kPosEapMode)}};
  for (const auto& [combo, pos] : lists) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this, pos](int index) {
      if (!m_loading && index >= 0) m_settings.SetWorkingNumber(Row(pos), index);
    });
  }
  connect(m_ui->ssidTypeCombo, &QComboBox::currentIndexChanged, this,
          &NetworkProfilePage::OnSsidTypeChanged);
  for (int key = 0; key < kWepKeyCount; ++key) {
    connect(m_encryption[static_cast<size_t>(key)], &QComboBox::currentIndexChanged, this,
            [this, key](int encryption) { OnEncryptionChanged(key, encryption); });
  }
}

int NetworkProfilePage::Row(int pos) const { return ProfileRow(m_shown, pos); }

void NetworkProfilePage::RefreshFromDocument() {
  const int profile = m_settings.WorkingNumber(kRowNetworkProfileActive);
  ShowProfile(profile >= 0 && profile <= kAutoProfile ? profile : 0);
}

void NetworkProfilePage::ShowProfile(int profile) {
  m_loading = true;
  m_shown = profile;
  SelectButton(m_selector, profile);
  const int active = m_settings.WorkingNumber(kRowProfActive);
  if (active >= 0 && active <= kNetworkProfileCount)
    CheckButton(*m_active, active);
  else
    UncheckAll(*m_active);
  if (profile == kAutoProfile) {
    BlankControls();
    SetProfileControlsEnabled(false);
    m_loading = false;
    return;
  }
  FillControls();
  SetProfileControlsEnabled(true);
  ApplyDhcpRule();
  ApplySsidTypeRule();
  ApplyKeyTypeRule();
  for (int key = 0; key < kWepKeyCount; ++key) LoadWepKey(key);
  MaskWepKeys();
  m_loading = false;
}

void NetworkProfilePage::ShowText(TextField& field, const std::string& text) {
  const QSignalBlocker blocker(field.edit);
  field.edit->SetText(FromLatin1Text(text));
  field.check.Accept(field.edit->text().toStdU32String());
}

void NetworkProfilePage::FillControls() {
  const PhoneSettings& s = m_settings;
  auto number = [&](int pos) { return s.WorkingNumber(Row(pos)); };
  auto text = [&](int pos) { return std::string(s.WorkingText(Row(pos))); };
  ShowText(m_name, text(kPosName));
  m_ui->modifyCheck->setChecked(number(kPosModify) == 1);
  m_ui->dhcpCheck->setChecked(number(kPosDhcpClient) == 1);
  for (size_t i = 0; i < m_addresses.size(); ++i)
    m_addresses[i]->SetAddress(s.WorkingAddress(Row(kAddressPositions[i])));
  CheckButton(*m_tftpOption, number(kPosTftpOption));
  m_ui->transmitPowerCombo->setCurrentIndex(number(kPosTransmitPower));
  m_ui->dataRateCombo->setCurrentIndex(number(kPosDataRate));
  m_ui->ssidTypeCombo->setCurrentIndex(number(kPosSsidType));
  ShowText(m_ssid, text(kPosSsid));
  const bool ascii = number(kPosPresharedKey) == kKeyAscii;
  CheckButton(*m_keyType, ascii ? kKeyAscii : kKeyHex);
  ShowText(m_hexPassword, ascii ? std::string() : text(kPosKeyHexPassword));
  ShowText(m_asciiPassword, ascii ? text(kPosKeyAsciiPassword) : std::string());
  CheckButton(*m_authentication, number(kPosAuthentication));
  ShowText(m_eapUser, text(kPosLeapUsername));
  ShowText(m_eapPassword, text(kPosLeapPassword));
  m_ui->promptModeCheck->setChecked(number(kPosLeapPromptMode) == 1);
  m_ui->eapModeCombo->setCurrentIndex(number(kPosEapMode));
  CheckButton(*m_wepIndex, std::max(number(kPosWepKeyIdx), 1));
}

void NetworkProfilePage::BlankControls() {
  // Auto edits no profile: the disabled controls show nothing rather than some profile's
  // values.
  for (TextField* field :
       {&m_name, &m_ssid, &m_hexPassword, &m_asciiPassword, &m_eapUser, &m_eapPassword,
        &m_wepKeys[0], &m_wepKeys[1], &m_wepKeys[2], &m_wepKeys[3]}) {
    ShowText(*field, {});
  }
  for (CIpAddressEdit* address : m_addresses) address->Clear();
  for (QButtonGroup* group : {m_tftpOption, m_keyType, m_authentication, m_wepIndex})
    UncheckAll(*group);
  for (QCheckBox* box : {m_ui->dhcpCheck, m_ui->modifyCheck, m_ui->promptModeCheck})
    box->setChecked(false);
  for (QComboBox* combo :
       {m_ui->transmitPowerCombo, m_ui->dataRateCombo, m_ui->ssidTypeCombo, m_ui->eapModeCombo,
        m_encryption[0], m_encryption[1], m_encryption[2], m_encryption[3]}) {
    combo->setCurrentIndex(-1);
  }
}

void NetworkProfilePage::SetProfileControlsEnabled(bool enabled) {
  const std::array<QWidget*, 9> groups = {
      m_ui->profileNameEdit,     m_ui->systemGroup, m_ui->ipGroup,
      m_ui->tftpGroup,           m_ui->rfGroup,     m_ui->wpaGroup,
      m_ui->authenticationGroup, m_ui->eapGroup,    m_ui->encryptionGroup};
  for (QWidget* widget : groups) widget->setEnabled(enabled);
  // The rules that follow on Show enable or disable the single controls inside the groups.
  m_ui->profileNameLabel->setEnabled(enabled);
}

void NetworkProfilePage::ApplyDhcpRule() {
  const bool dhcp = m_ui->dhcpCheck->isChecked();
  const DhcpControls controls = DhcpRule(dhcp, m_tftpOption->checkedId() == 1);
  if (controls.forceStatic) {
    m_settings.SetWorkingNumber(Row(kPosTftpOption), 0);
    CheckButton(*m_tftpOption, 0);
  }
  for (size_t i : {kIp, kMask, kGateway, kDns1, kDns2}) {
    m_addresses[i]->setEnabled(controls.staticAddresses);
  }
  m_ui->ipAddressLabel->setEnabled(controls.staticAddresses);
  m_ui->subnetMaskLabel->setEnabled(controls.staticAddresses);
  m_ui->gatewayLabel->setEnabled(controls.staticAddresses);
  m_ui->primaryDnsLabel->setEnabled(controls.staticAddresses);
  m_ui->secondaryDnsLabel->setEnabled(controls.staticAddresses);
  m_ui->useDhcpRadio->setEnabled(controls.useDhcp);
  m_addresses[kTftp]->setEnabled(controls.tftpServer);
  m_ui->tftpServerLabel->setEnabled(controls.tftpServer);
}

void NetworkProfilePage::OnDhcpChanged(bool checked) {
  if (m_loading) return;
  m_settings.SetWorkingNumber(Row(kPosDhcpClient), checked ? 1 : 0);
  ApplyDhcpRule();
}

void NetworkProfilePage::OnTftpOptionChosen(int option) {
  if (m_loading) return;
  m_settings.SetWorkingNumber(Row(kPosTftpOption), option);
  ApplyDhcpRule();
}

void NetworkProfilePage::ApplySsidTypeRule() {
  const bool specify = m_ui->ssidTypeCombo->currentIndex() == 1;
  m_ui->ssidEdit->setEnabled(specify);
  if (!specify) {
    ShowText(m_ssid, {});
  } else if (m_ui->ssidEdit->text().isEmpty()) {
    ShowText(m_ssid, std::string(m_settings.WorkingText(Row(kPosSsid))));
  }
}

void NetworkProfilePage::OnSsidTypeChanged(int type) {
  if (m_loading || type < 0) return;
  m_settings.SetWorkingNumber(Row(kPosSsidType), type);
  ApplySsidTypeRule();
}

void NetworkProfilePage::ApplyKeyTypeRule() {
  const bool ascii = m_keyType->checkedId() == kKeyAscii;
  m_ui->hexPasswordEdit->setEnabled(!ascii);
  m_ui->hexPasswordLabel->setEnabled(!ascii);
  m_ui->asciiPasswordEdit->setEnabled(ascii);
  m_ui->asciiPasswordLabel->setEnabled(ascii);
}

void NetworkProfilePage::OnKeyTypeChosen(int type) {
  if (m_loading) return;
  TextField& kept = type == kKeyAscii ? m_asciiPassword : m_hexPassword;
  TextField& cleared = type == kKeyAscii ? m_hexPassword : m_asciiPassword;
  ShowText(cleared, {});
  m_settings.SetWorkingNumber(Row(kPosPresharedKey), type);
  m_settings.SetWorkingText(Row(cleared.pos), "");
  m_settings.SetWorkingText(Row(kept.pos), ToLatin1Text(kept.edit->text()));
  ApplyKeyTypeRule();
}

void NetworkProfilePage::LoadWepKey(int key) {
  TextField& field = m_wepKeys[static_cast<size_t>(key)];
  QComboBox* list = m_encryption[static_cast<size_t>(key)];
  const int encryption = m_settings.WorkingNumber(Row(kPosWepKey1EncryptionBit + key));
  list->setCurrentIndex(encryption);
  const int length = WepKeyLength(encryption);
  field.edit->setEnabled(length > 0);
  if (length == 0) {
    ShowText(field, {});
    return;
  }
  field.edit->SetMaximumLength(length);
  ShowText(field, std::string(m_settings.WorkingText(Row(field.pos))));
}

void NetworkProfilePage::MaskWepKeys() {
  for (TextField& key : m_wepKeys) {
    const std::u32string text = key.edit->text().toStdU32String();
    if (text.find(U'*') != std::u32string::npos) continue;
    const QSignalBlocker blocker(key.edit);
    key.edit->SetText(QString::fromStdString(MaskedKey(text.size())));
  }
}

void NetworkProfilePage::OnEncryptionChanged(int key, int encryption) {
  if (m_loading || encryption < 0) return;
  TextField& field = m_wepKeys[static_cast<size_t>(key)];
  m_settings.SetWorkingNumber(Row(kPosWepKey1EncryptionBit + key), encryption);
  const int length = WepKeyLength(encryption);
  ShowText(field, {});
  field.edit->setEnabled(length > 0);
  if (length > 0) field.edit->SetMaximumLength(length);
  // A key of another length is no key: changing the encryption clears it.
  m_settings.SetWorkingText(Row(field.pos), "");
}

void NetworkProfilePage::OnTextChanged(TextField& field) {
  if (m_loading || window()->focusWidget() != field.edit) return;
  const QString text = field.edit->text();
  // A key field that still shows asterisks holds no key the user typed.
  if (ShowsMaskedKey(field)) return;
  if (field.check.OnChange(text.toStdU32String(), m_dialogs.Messages())) {
    m_settings.SetWorkingText(Row(field.pos), ToLatin1Text(text));
    return;
  }
  // Refused: the message has been shown; the field goes back to its last accepted text.
  const QSignalBlocker blocker(field.edit);
  field.edit->SetText(QString::fromStdU32String(field.check.LastAccepted()));
}

bool NetworkProfilePage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) OnFocusLeft(watched);
  return CPreferencePage::eventFilter(watched, event);
}

void NetworkProfilePage::OnFocusLeft(QObject* field) {
  if (m_loading || m_shown == kAutoProfile) return;
  TextField* upper = nullptr;
  if (field == m_hexPassword.edit) upper = &m_hexPassword;
  bool key = false;
  for (TextField& wep : m_wepKeys) {
    if (field == wep.edit) {
      upper = &wep;
      key = true;
    }
  }
  if (upper != nullptr) {
    const QString text = upper->edit->text();
    if (!text.isEmpty() && !text.contains('*')) {
      const std::string value = ToUpperAscii(ToLatin1Text(text));
      // The parameter keeps what the field shows.
      m_settings.SetWorkingText(Row(upper->pos), value);
      ShowText(*upper, value);
    }
  }
  if (key) MaskWepKeys();
}

bool NetworkProfilePage::ShowsMaskedKey(const TextField& field) {
  return IsWepKeyPosition(field.pos) && field.edit->text().contains('*');
}

NetworkProfilePage::TextField* NetworkProfilePage::FocusedTextField() {
  QWidget* focus = window()->focusWidget();
  for (TextField* field :
       {&m_name, &m_ssid, &m_hexPassword, &m_asciiPassword, &m_eapUser, &m_eapPassword,
        &m_wepKeys[0], &m_wepKeys[1], &m_wepKeys[2], &m_wepKeys[3]}) {
    if (field->edit == focus) return field;
  }
  return nullptr;
}

bool NetworkProfilePage::StoreIntoDocument() {
  PageSettingsUi ui(m_dialogs.Messages());
  if (!CheckNetworkProfiles(&m_settings, ui)) return false;
  m_settings.Commit(CommitGroup::kNetworkProfiles);
  return true;
}

bool NetworkProfilePage::HasChanges() const { return NetworkProfilesChanged(m_settings); }

void NetworkProfilePage::OnEditCut() {
  TextField* field = FocusedTextField();
  if (field == nullptr || ShowsMaskedKey(*field)) return;
  field->edit->Cut();
}

void NetworkProfilePage::OnEditCopy() {
  if (TextField* field = FocusedTextField()) {
    if (ShowsMaskedKey(*field)) return;
    field->edit->copy();
    return;
  }
  for (CIpAddressEdit* address : m_addresses) {
    if (address->HasFocusedOctet()) address->Copy();
  }
}

void NetworkProfilePage::OnEditPaste() {
  if (TextField* field = FocusedTextField()) {
    field->edit->Paste();
    return;
  }
  for (CIpAddressEdit* address : m_addresses) {
    if (address->HasFocusedOctet()) address->Paste();
  }
}

}  // namespace mivo::editors
