/*
 * Builds the Network Profile tab from its form and passes each user change to
 * NetworkProfilePageLogic, then redraws the controls from what the logic holds. The constructor
 * wires the ten text fields, the six address fields and the button groups and combos; m_loading is
 * true while ShowAll or ShowChanged fill the controls, so the signals those fills raise are not
 * written back into the logic. A text change goes through OnTextChanged and a field losing the
 * focus through eventFilter, and a refused text is undone by ShowTexts. Choices with a rule of
 * their own go through Act, which redraws afterwards; the others go straight to SetChoice. The
 * Edit menu acts on the focused text field, or else on the address field whose octet has the
 * focus.
 */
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
#include "settings/phone_settings.h"
#include "ui_network_profile_page.h"

namespace mivo::editors {
namespace {

// An id with no button in the group leaves the group as it was. setChecked does not emit clicked
// or idClicked, so checking from code never reaches the logic.
void CheckButton(QButtonGroup& group, int id) {
  if (QAbstractButton* button = group.button(id)) button->setChecked(true);
}

// An exclusive group keeps one button checked, so exclusivity is dropped while all are cleared and
// restored afterwards.
void UncheckAll(QButtonGroup& group) {
  group.setExclusive(false);
  for (QAbstractButton* button : group.buttons()) button->setChecked(false);
  group.setExclusive(true);
}

// Listed in the same order as AddressField and as m_addresses in SetUpAddresses: entry i is the
// settings position of address field i.
constexpr std::array<int, 6> kAddressPositions = {kPosIpAddress,         kPosSubnetMask,
                                                  kPosPrimaryTftpServer, kPosPrimaryGateway,
                                                  kPosPrimaryDnsServer,  kPosSecondaryDnsServer};

// Indexes into m_addresses and kAddressPositions; kTftp is 2, the TFTP server field, which
// ShowEnabled treats apart from the static addresses.
enum AddressField : size_t { kIp, kMask, kTftp, kGateway, kDns1, kDns2 };

}  // namespace

NetworkProfilePage::NetworkProfilePage(PhoneSettings& settings, PageDialogs& dialogs,
                                       QWidget* parent)
    : CPreferencePage(parent),
      m_dialogs(dialogs),
      m_logic(settings),
      m_ui(std::make_unique<Ui::NetworkProfilePage>()),
      m_active(new QButtonGroup(this)),
      m_tftpOption(new QButtonGroup(this)),
      m_keyType(new QButtonGroup(this)),
      m_authentication(new QButtonGroup(this)),
      m_wepIndex(new QButtonGroup(this)) {
  setObjectName("NetworkProfilePage");
  m_ui->setupUi(this);
  // Edit indexes this array by the NetworkProfileField value, so the order here must follow that
  // enum.
  m_fields = {m_ui->profileNameEdit,   m_ui->ssidEdit,    m_ui->hexPasswordEdit,
              m_ui->asciiPasswordEdit, m_ui->eapUserEdit, m_ui->eapPasswordEdit,
              m_ui->wepKeyEdit1,       m_ui->wepKeyEdit2, m_ui->wepKeyEdit3,
              m_ui->wepKeyEdit4};
  m_encryption = {m_ui->wepEncryptionCombo1, m_ui->wepEncryptionCombo2, m_ui->wepEncryptionCombo3,
                  m_ui->wepEncryptionCombo4};
  SetUpTextFields();
  SetUpAddresses();
  SetUpChoices();
}

NetworkProfilePage::~NetworkProfilePage() = default;

CFilterEdit& NetworkProfilePage::Edit(pages::NetworkProfileField field) const {
  return *m_fields[static_cast<size_t>(field)];
}

void NetworkProfilePage::SetUpTextFields() {
  for (int i = 0; i < pages::kNetworkProfileFieldCount; ++i) {
    const auto field = static_cast<pages::NetworkProfileField>(i);
    CFilterEdit& edit = Edit(field);
    // The event filter lets eventFilter see each field's FocusOut, where the logic is told the
    // field was left.
    edit.SetFilter(pages::NetworkProfileFieldSettings(field).filter);
    edit.installEventFilter(this);
    connect(&edit, &QLineEdit::textChanged, this, [this, field] { OnTextChanged(field); });
  }
  for (int key = 0; key < pages::kWepKeyCount; ++key)
    SizeAsWepKeyField(Edit(pages::WepKeyField(key)));
}

void NetworkProfilePage::SetUpAddresses() {
  m_addresses = {m_ui->ipAddressEdit, m_ui->subnetMaskEdit, m_ui->tftpServerEdit,
                 m_ui->gatewayEdit,   m_ui->primaryDnsEdit, m_ui->secondaryDnsEdit};
  for (size_t i = 0; i < m_addresses.size(); ++i) {
    CIpAddressEdit* edit = m_addresses[i];
    const int pos = kAddressPositions[i];
    edit->SetOctetRule(pages::AddressOctetRule(pos));
    // The address is read with its octet rule applied. No redraw follows an address change; the
    // m_loading test matches the other handlers.
    connect(edit, &CIpAddressEdit::addressEdited, this, [this, edit, pos] {
      if (!m_loading) m_logic.SetAddress(pos, edit->Address());
    });
  }
}

template <typename Change>
void NetworkProfilePage::Act(Change change) {
  if (m_loading) return;
  change();
  ShowChanged();
}

void NetworkProfilePage::SetUpChoices() {
  m_selector = {m_ui->profile1Button, m_ui->profile2Button, m_ui->profile3Button,
                m_ui->profile4Button, m_ui->autoButton};
  // Index 0 to 3 is a profile and 4 is Auto; choosing one redraws every control.
  MakeSelectorButtons(m_selector, this, [this](int profile) {
    m_logic.ChooseProfile(profile);
    ShowAll();
  });

  m_active->addButton(m_ui->activeRadio1, 1);
  m_active->addButton(m_ui->activeRadio2, 2);
  m_active->addButton(m_ui->activeRadio3, 3);
  m_active->addButton(m_ui->activeRadio4, 4);
  m_active->addButton(m_ui->activeAutoRadio, 0);
  // The ids are 1 to 4 and 0 for Auto, unlike the selector's 0 to 4. The change goes to the logic
  // with no redraw.
  connect(m_active, &QButtonGroup::idClicked, this,
          [this](int value) { m_logic.SetActiveProfile(value); });

  m_tftpOption->addButton(m_ui->useStaticRadio, 0);
  m_tftpOption->addButton(m_ui->useDhcpRadio, 1);
  connect(m_tftpOption, &QButtonGroup::idClicked, this,
          [this](int option) { Act([this, option] { m_logic.ChooseTftpOption(option); }); });
  m_keyType->addButton(m_ui->hexRadio, pages::kKeyHex);
  m_keyType->addButton(m_ui->asciiRadio, pages::kKeyAscii);
  connect(m_keyType, &QButtonGroup::idClicked, this,
          [this](int type) { Act([this, type] { m_logic.ChooseKeyType(type); }); });
  connect(m_ui->dhcpCheck, &QCheckBox::clicked, this,
          [this](bool checked) { Act([this, checked] { m_logic.SetDhcpClient(checked); }); });
  // currentIndexChanged also fires for setCurrentIndex from code, including the -1 from
  // BlankChoices; the index test and the m_loading test in Act keep both out of the logic.
  connect(m_ui->ssidTypeCombo, &QComboBox::currentIndexChanged, this, [this](int type) {
    if (type >= 0) Act([this, type] { m_logic.ChooseSsidType(type); });
  });
  for (int key = 0; key < pages::kWepKeyCount; ++key) {
    connect(m_encryption[static_cast<size_t>(key)], &QComboBox::currentIndexChanged, this,
            [this, key](int encryption) {
              if (encryption >= 0)
                Act([this, key, encryption] { m_logic.ChooseEncryption(key, encryption); });
            });
  }

  // The choices without a rule of their own.
  const auto choice = [this](int pos, int value) {
    // Needed because ShowChoices and BlankChoices set these combos and boxes from code, which
    // emits currentIndexChanged.
    if (!m_loading) m_logic.SetChoice(pos, value);
  };
  m_authentication->addButton(m_ui->openRadio, 0);
  m_authentication->addButton(m_ui->sharedKeyRadio, 1);
  m_authentication->addButton(m_ui->eapRadio, 2);
  m_authentication->addButton(m_ui->akmRadio, 3);
  connect(m_authentication, &QButtonGroup::idClicked, this,
          [choice](int value) { choice(kPosAuthentication, value); });
  m_wepIndex->addButton(m_ui->wepRadio1, 1);
  m_wepIndex->addButton(m_ui->wepRadio2, 2);
  m_wepIndex->addButton(m_ui->wepRadio3, 3);
  m_wepIndex->addButton(m_ui->wepRadio4, 4);
  connect(m_wepIndex, &QButtonGroup::idClicked, this,
          [choice](int key) { choice(kPosWepKeyIdx, key); });
  connect(m_ui->modifyCheck, &QCheckBox::clicked, this,
          [choice](bool checked) { choice(kPosModify, checked ? 1 : 0); });
  connect(m_ui->promptModeCheck, &QCheckBox::clicked, this,
          [choice](bool checked) { choice(kPosLeapPromptMode, checked ? 1 : 0); });
  // For these lists the combo index is the stored value itself.
  const std::array<std::pair<QComboBox*, int>, 3> lists = {
      std::pair{m_ui->transmitPowerCombo, int(kPosTransmitPower)},
      std::pair{m_ui->dataRateCombo, int(kPosDataRate)},
      std::pair{m_ui->eapModeCombo, int(kPosEapMode)}};
  for (const auto& [combo, pos] : lists) {
    connect(combo, &QComboBox::currentIndexChanged, this, [choice, pos](int index) {
      if (index >= 0) choice(pos, index);
    });
  }
}

void NetworkProfilePage::RefreshFromDocument() {
  m_logic.RefreshFromDocument();
  ShowAll();
}

void NetworkProfilePage::ShowProfile(int profile) {
  m_logic.ShowProfile(profile);
  ShowAll();
}

void NetworkProfilePage::ShowAll() {
  // Every setChecked, setCurrentIndex and SetAddress below happens with m_loading set, so handlers
  // that test it ignore what they fire.
  m_loading = true;
  SelectButton(m_selector, m_logic.ShownProfile());
  // No active profile leaves every Active radio unchecked.
  if (const std::optional<int> active = m_logic.ActiveProfile())
    CheckButton(*m_active, *active);
  else
    UncheckAll(*m_active);
  if (m_logic.ShowsAuto())
    BlankChoices();
  else
    ShowChoices();
  // The maximum length of a key field before its text, which it would cut.
  ShowEnabled();
  ShowTexts();
  m_loading = false;
}

void NetworkProfilePage::ShowChanged() {
  m_loading = true;
  // The DHCP rule may have made the TFTP option static.
  if (!m_logic.ShowsAuto()) CheckButton(*m_tftpOption, m_logic.Number(kPosTftpOption));
  ShowEnabled();
  ShowTexts();
  m_loading = false;
}

void NetworkProfilePage::ShowChoices() {
  const auto number = [this](int pos) { return m_logic.Number(pos); };
  m_ui->modifyCheck->setChecked(number(kPosModify) == 1);
  m_ui->dhcpCheck->setChecked(number(kPosDhcpClient) == 1);
  for (size_t i = 0; i < m_addresses.size(); ++i)
    m_addresses[i]->SetAddress(m_logic.Address(kAddressPositions[i]));
  CheckButton(*m_tftpOption, number(kPosTftpOption));
  m_ui->transmitPowerCombo->setCurrentIndex(number(kPosTransmitPower));
  m_ui->dataRateCombo->setCurrentIndex(number(kPosDataRate));
  m_ui->ssidTypeCombo->setCurrentIndex(number(kPosSsidType));
  // Any value other than the ASCII one shows the hex radio.
  CheckButton(*m_keyType,
              number(kPosPresharedKey) == pages::kKeyAscii ? pages::kKeyAscii : pages::kKeyHex);
  CheckButton(*m_authentication, number(kPosAuthentication));
  m_ui->promptModeCheck->setChecked(number(kPosLeapPromptMode) == 1);
  m_ui->eapModeCombo->setCurrentIndex(number(kPosEapMode));
  // The WEP index radios have ids 1 to 4, so a stored 0 shows key 1 checked.
  CheckButton(*m_wepIndex, std::max(number(kPosWepKeyIdx), 1));
  for (int key = 0; key < pages::kWepKeyCount; ++key)
    m_encryption[static_cast<size_t>(key)]->setCurrentIndex(number(kPosWepKey1EncryptionBit + key));
}

void NetworkProfilePage::BlankChoices() {
  // Auto edits no profile: the disabled controls show nothing rather than some profile's
  // values.
  for (CIpAddressEdit* address : m_addresses) address->Clear();
  for (QButtonGroup* group : {m_tftpOption, m_keyType, m_authentication, m_wepIndex})
    UncheckAll(*group);
  for (QCheckBox* box : {m_ui->dhcpCheck, m_ui->modifyCheck, m_ui->promptModeCheck})
    box->setChecked(false);
  for (QComboBox* combo :
       {m_ui->transmitPowerCombo, m_ui->dataRateCombo, m_ui->ssidTypeCombo, m_ui->eapModeCombo,
        m_encryption[0], m_encryption[1], m_encryption[2], m_encryption[3]}) {
    // Index -1 shows an empty combo; the -1 it signals is dropped by the handlers' index tests.
    combo->setCurrentIndex(-1);
  }
}

void NetworkProfilePage::ShowEnabled() {
  const pages::NetworkProfileControls controls = m_logic.Controls();
  const std::array<QWidget*, 9> groups = {
      m_ui->profileNameEdit,     m_ui->systemGroup, m_ui->ipGroup,
      m_ui->tftpGroup,           m_ui->rfGroup,     m_ui->wpaGroup,
      m_ui->authenticationGroup, m_ui->eapGroup,    m_ui->encryptionGroup};
  // controls.profile is false for Auto, which disables every group and the profile name at once.
  for (QWidget* widget : groups) widget->setEnabled(controls.profile);
  m_ui->profileNameLabel->setEnabled(controls.profile);
  // Auto: the groups are disabled whatever the controls inside them say.
  if (!controls.profile) return;
  // The TFTP server field is left out here and enabled by controls.tftpServer below.
  for (size_t i : {kIp, kMask, kGateway, kDns1, kDns2}) {
    m_addresses[i]->setEnabled(controls.staticAddresses);
  }
  for (QWidget* label : std::initializer_list<QWidget*>{m_ui->ipAddressLabel, m_ui->subnetMaskLabel,
                                                        m_ui->gatewayLabel, m_ui->primaryDnsLabel,
                                                        m_ui->secondaryDnsLabel}) {
    label->setEnabled(controls.staticAddresses);
  }
  m_ui->useDhcpRadio->setEnabled(controls.useDhcp);
  m_addresses[kTftp]->setEnabled(controls.tftpServer);
  m_ui->tftpServerLabel->setEnabled(controls.tftpServer);
  m_ui->ssidEdit->setEnabled(controls.ssid);
  m_ui->hexPasswordEdit->setEnabled(controls.hexPassword);
  m_ui->hexPasswordLabel->setEnabled(controls.hexPassword);
  m_ui->asciiPasswordEdit->setEnabled(controls.asciiPassword);
  m_ui->asciiPasswordLabel->setEnabled(controls.asciiPassword);
  for (int key = 0; key < pages::kWepKeyCount; ++key) {
    const int length = controls.wepKeyLength[static_cast<size_t>(key)];
    CFilterEdit& edit = Edit(pages::WepKeyField(key));
    edit.setEnabled(length > 0);
    // A key length of 0 disables the field and leaves its maximum length as it was.
    if (length > 0) edit.SetMaximumLength(length);
  }
}

void NetworkProfilePage::ShowTexts() {
  for (int i = 0; i < pages::kNetworkProfileFieldCount; ++i) {
    const auto field = static_cast<pages::NetworkProfileField>(i);
    CFilterEdit& edit = Edit(field);
    const QString text = QString::fromStdU32String(m_logic.FieldText(field));
    // A field already showing the logic's text is not set again.
    if (edit.text() == text) continue;
    // ShowTexts also runs from OnTextChanged and eventFilter with m_loading false, so the blocker
    // is what keeps SetText from calling OnTextChanged back.
    const QSignalBlocker blocker(edit);
    edit.SetText(text);
    // The field's filter may have cleaned what it was given.
    if (edit.text() != text) m_logic.TakeShownText(field, edit.text().toStdU32String());
  }
}

void NetworkProfilePage::OnTextChanged(pages::NetworkProfileField field) {
  if (m_loading) return;
  CFilterEdit& edit = Edit(field);
  // The logic writes a text field only while it has the focus, so it is told whether this one
  // does.
  const bool focused = window()->focusWidget() == &edit;
  if (!m_logic.OnFieldChanged(field, edit.text().toStdU32String(), focused, m_dialogs.Messages())) {
    // Refused: the message has been shown; the field goes back to its last accepted text.
    ShowTexts();
  }
}

bool NetworkProfilePage::eventFilter(QObject* watched, QEvent* event) {
  // Only the fields given this filter in SetUpTextFields map to a field; the event is always
  // passed on to the base class, never consumed.
  if (event->type() == QEvent::FocusOut && !m_loading) {
    if (const std::optional<pages::NetworkProfileField> field = FieldOf(watched)) {
      m_logic.OnFieldLeft(*field);
      ShowTexts();
    }
  }
  return CPreferencePage::eventFilter(watched, event);
}

// nullptr, which focusWidget gives when nothing has the focus, and any widget that is not a text
// field give nullopt.
std::optional<pages::NetworkProfileField> NetworkProfilePage::FieldOf(const QObject* widget) const {
  for (int i = 0; i < pages::kNetworkProfileFieldCount; ++i) {
    if (m_fields[static_cast<size_t>(i)] == widget)
      return static_cast<pages::NetworkProfileField>(i);
  }
  return std::nullopt;
}

std::optional<pages::NetworkProfileField> NetworkProfilePage::FocusedField() const {
  return FieldOf(window()->focusWidget());
}

bool NetworkProfilePage::StoreIntoDocument() {
  return m_logic.StoreIntoDocument(m_dialogs.Messages());
}

void NetworkProfilePage::OnEditCut() {
  const std::optional<pages::NetworkProfileField> field = FocusedField();
  // A WEP key that shows asterisks is neither cut nor copied.
  if (!field || m_logic.ShowsMaskedKey(*field)) return;
  Edit(*field).Cut();
}

void NetworkProfilePage::OnEditCopy() {
  if (const std::optional<pages::NetworkProfileField> field = FocusedField()) {
    if (m_logic.ShowsMaskedKey(*field)) return;
    Edit(*field).copy();
    return;
  }
  // With no text field focused, the address holding the focused octet copies its whole address.
  for (CIpAddressEdit* address : m_addresses) {
    if (address->HasFocusedOctet()) address->Copy();
  }
}

void NetworkProfilePage::OnEditPaste() {
  if (const std::optional<pages::NetworkProfileField> field = FocusedField()) {
    // Unlike Cut and Copy, Paste has no masked-key test.
    Edit(*field).Paste();
    return;
  }
  for (CIpAddressEdit* address : m_addresses) {
    if (address->HasFocusedOctet()) address->Paste();
  }
}

}  // namespace mivo::editors
