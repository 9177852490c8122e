/*
 * Implements the wizard's network profile pages over the working values in the preference window's
 * PhoneSettings. CWizardNetworkPage finds a parameter's row from the profile ConfiguredProfile
 * reports and the parameter's position, so every page edits that same profile. Each page fills its
 * controls in PreparePage. Most pages write as their signals fire; an m_loading flag, or user-only
 * signals such as clicked, stop the filling from writing. The gateway page instead writes in
 * StorePage. The DHCP and IP address pages both ask DhcpRule which controls apply.
 */
#include "editors/wizard_network_pages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <span>

#include "editors/filter_edit.h"
#include "editors/ip_address_edit.h"
#include "editors/page_widgets.h"
#include "editors/preference_pages.h"
#include "pages/editor_texts.h"
#include "pages/field_check.h"
#include "pages/filter_fields.h"
#include "pages/network_profile_rules.h"
#include "pages/network_profile_texts.h"
#include "settings/phone_settings.h"
#include "ui_wizard_active_profile_page.h"
#include "ui_wizard_dhcp_page.h"
#include "ui_wizard_gateway_page.h"
#include "ui_wizard_ip_address_page.h"
#include "ui_wizard_ssid_page.h"
#include "ui_wizard_transmit_power_page.h"

namespace mivo::editors {
namespace {

void LoadAddresses(const PhoneSettings& settings, int profile,
                   std::span<WizardAddressField> fields) {
  // Each field shows the working address at its position within `profile`.
  for (WizardAddressField& field : fields)
    field.edit->SetAddress(settings.WorkingAddress(ProfileRow(profile, field.pos)));
}

}  // namespace

CWizardNetworkPage::CWizardNetworkPage(int pageId, CPreferencePages& window, PageDialogs& dialogs,
                                       QWidget* parent)
    : CWizardPage(pageId, parent), m_window(window), m_dialogs(dialogs) {}

PhoneSettings& CWizardNetworkPage::Settings() const { return m_window.Settings(); }

// The profile is found again on each call, so a choice stored on the active profile page is seen
// by the later pages.
int CWizardNetworkPage::Profile() const { return pages::ConfiguredProfile(m_window.Settings()); }

int CWizardNetworkPage::Row(int pos) const { return ProfileRow(Profile(), pos); }

void CWizardNetworkPage::ShowHeading(QLabel& prompt, std::string_view text,
                                     QLabel* profileLabel) const {
  prompt.setText(FromView(text));
  // The label counts from one; for example, profile 0 shows Profile() + 1 = 1.
  if (profileLabel != nullptr)
    profileLabel->setText(
        FromView(pages::texts::Format(pages::texts::kWizardProfileNumber, Profile() + 1)));
}

WizardActiveProfilePage::WizardActiveProfilePage(CPreferencePages& window, PageDialogs& dialogs,
                                                 QWidget* parent)
    : CWizardNetworkPage(pages::kWizardActiveProfile, window, dialogs, parent),
      m_ui(std::make_unique<Ui::WizardActiveProfilePage>()),
      m_radios(new QButtonGroup(this)) {
  m_ui->setupUi(this);
  // The prompt is set without a profile label, since this page chooses the profile; the label is
  // hidden next.
  ShowHeading(*m_ui->prompt, pages::texts::kWizardActiveProfilePrompt, nullptr);
  m_ui->profileLabel->hide();
  // The ids 0..3 are the profile numbers that StorePage writes to NetworkProfileActive.
  m_radios->addButton(m_ui->profileRadio1, 0);
  m_radios->addButton(m_ui->profileRadio2, 1);
  m_radios->addButton(m_ui->profileRadio3, 2);
  m_radios->addButton(m_ui->profileRadio4, 3);
  // Clear each time the wizard starts: the wizard makes its pages anew.
  m_ui->configureCheck->setChecked(false);
  // The box was just cleared, so the radios start disabled.
  EnableRadios();
  connect(m_ui->configureCheck, &QCheckBox::toggled, this, [this] { EnableRadios(); });
  connect(m_ui->activeCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
    // m_loading keeps PreparePage's setCurrentIndex from writing back. An index of -1, which a
    // combo reports when nothing is current, is skipped.
    if (!m_loading && index >= 0) Settings().SetWorkingNumber(kRowProfActive, index);
  });
}

WizardActiveProfilePage::~WizardActiveProfilePage() = default;

void WizardActiveProfilePage::PreparePage() {
  m_loading = true;
  const int active = Settings().WorkingNumber(kRowProfActive);
  // A stored value outside 0..kNetworkProfileCount shows entry 0; for example, -1 shows 0.
  m_ui->activeCombo->setCurrentIndex(active >= 0 && active <= pages::kNetworkProfileCount ? active
                                                                                          : 0);
  const int shown = Settings().WorkingNumber(pages::kRowNetworkProfileActive);
  // button() returns null for any value other than the ids 0..3.
  if (QAbstractButton* radio = m_radios->button(shown)) {
    radio->setChecked(true);
  } else {
    // Auto (or no profile): no radio is chosen.
    m_radios->setExclusive(false);
    for (QAbstractButton* button : m_radios->buttons()) button->setChecked(false);
    m_radios->setExclusive(true);
  }
  m_loading = false;
}

bool WizardActiveProfilePage::StorePage(bool) {
  // With no radio chosen the profile the tab shows stays as it was.
  if (m_radios->checkedId() >= 0)
    Settings().SetWorkingNumber(pages::kRowNetworkProfileActive, m_radios->checkedId());
  return true;
}

void WizardActiveProfilePage::FillAnswers(pages::WizardAnswers& answers) const {
  // The later pages are only offered when the box is ticked and a profile radio is chosen.
  answers.configureProfile = m_ui->configureCheck->isChecked() && m_radios->checkedId() >= 0;
}

void WizardActiveProfilePage::EnableRadios() {
  // The profile radios can only be used while the configure box is ticked.
  for (QAbstractButton* radio : m_radios->buttons())
    radio->setEnabled(m_ui->configureCheck->isChecked());
}

WizardDhcpPage::WizardDhcpPage(CPreferencePages& window, PageDialogs& dialogs, QWidget* parent)
    : CWizardNetworkPage(pages::kWizardDhcp, window, dialogs, parent),
      m_ui(std::make_unique<Ui::WizardDhcpPage>()),
      m_tftp(new QButtonGroup(this)) {
  m_ui->setupUi(this);
  // The ids 0 (static) and 1 (DHCP) are the stored TFTP option values.
  m_tftp->addButton(m_ui->staticRadio, 0);
  m_tftp->addButton(m_ui->dhcpRadio, 1);
  // clicked and idClicked fire only on user action, so PreparePage's setChecked calls write
  // nothing.
  connect(m_ui->dhcpCheck, &QCheckBox::clicked, this, [this](bool checked) {
    Settings().SetWorkingNumber(Row(kPosDhcpClient), checked ? 1 : 0);
    ApplyRule();
  });
  connect(m_tftp, &QButtonGroup::idClicked, this, [this](int option) {
    Settings().SetWorkingNumber(Row(kPosTftpOption), option);
    ApplyRule();
  });
}

WizardDhcpPage::~WizardDhcpPage() = default;

void WizardDhcpPage::PreparePage() {
  ShowHeading(*m_ui->prompt, pages::texts::kWizardDhcpPrompt, m_ui->profileLabel);
  m_ui->dhcpCheck->setChecked(Settings().WorkingNumber(Row(kPosDhcpClient)) == 1);
  // An option value with no radio leaves the radios as they are.
  if (QAbstractButton* radio = m_tftp->button(Settings().WorkingNumber(Row(kPosTftpOption))))
    radio->setChecked(true);
  ApplyRule();
}

void WizardDhcpPage::ApplyRule() {
  const bool dhcp = m_ui->dhcpCheck->isChecked();
  const pages::DhcpControls controls = pages::DhcpRule(dhcp, m_tftp->checkedId() == 1);
  // The rule can force the TFTP option back to static. Both the stored value and the radio are
  // reset; setChecked emits no idClicked, so this does not loop.
  if (controls.forceStatic) {
    Settings().SetWorkingNumber(Row(kPosTftpOption), 0);
    m_ui->staticRadio->setChecked(true);
  }
  m_ui->dhcpRadio->setEnabled(controls.useDhcp);
  // With both from DHCP the branch ends here.
  emit finishCaptionRequested(dhcp && m_tftp->checkedId() == 1);
}

WizardIpAddressPage::WizardIpAddressPage(CPreferencePages& window, PageDialogs& dialogs,
                                         QWidget* parent)
    : CWizardNetworkPage(pages::kWizardIpAddress, window, dialogs, parent),
      m_ui(std::make_unique<Ui::WizardIpAddressPage>()) {
  m_ui->setupUi(this);
  m_fields = {{{m_ui->ipAddressEdit, kPosIpAddress},
               {m_ui->subnetMaskEdit, kPosSubnetMask},
               {m_ui->tftpServerEdit, kPosPrimaryTftpServer}}};
  for (WizardAddressField& field : m_fields) {
    field.edit->SetOctetRule(pages::AddressOctetRule(field.pos));
    // The lambda holds a copy of the field, its edit pointer and position, and writes the address
    // each time it is edited.
    connect(field.edit, &CIpAddressEdit::addressEdited, this,
            [this, field] { Settings().SetWorkingAddress(Row(field.pos), field.edit->Address()); });
  }
}

WizardIpAddressPage::~WizardIpAddressPage() = default;

void WizardIpAddressPage::PreparePage() {
  ShowHeading(*m_ui->prompt, pages::texts::kWizardIpAddressPrompt, m_ui->profileLabel);
  LoadAddresses(Settings(), Profile(), m_fields);
  // As on the tab: a DHCP client takes its own address; the TFTP server only while static.
  const pages::DhcpControls controls =
      pages::DhcpRule(Settings().WorkingNumber(Row(kPosDhcpClient)) == 1,
                      Settings().WorkingNumber(Row(kPosTftpOption)) == 1);
  const std::array<QWidget*, 4> staticFields = {m_ui->ipAddressEdit, m_ui->ipAddressLabel,
                                                m_ui->subnetMaskEdit, m_ui->subnetMaskLabel};
  for (QWidget* widget : staticFields) widget->setEnabled(controls.staticAddresses);
  m_ui->tftpServerEdit->setEnabled(controls.tftpServer);
  m_ui->tftpServerLabel->setEnabled(controls.tftpServer);
}

WizardGatewayPage::WizardGatewayPage(CPreferencePages& window, PageDialogs& dialogs,
                                     QWidget* parent)
    : CWizardNetworkPage(pages::kWizardGatewayDns, window, dialogs, parent),
      m_ui(std::make_unique<Ui::WizardGatewayPage>()) {
  m_ui->setupUi(this);
  m_fields = {{{m_ui->gatewayEdit, kPosPrimaryGateway},
               {m_ui->primaryDnsEdit, kPosPrimaryDnsServer},
               {m_ui->secondaryDnsEdit, kPosSecondaryDnsServer}}};
  for (WizardAddressField& field : m_fields)
    field.edit->SetOctetRule(pages::AddressOctetRule(field.pos, /*dnsLikeGateway=*/true));
}

WizardGatewayPage::~WizardGatewayPage() = default;

void WizardGatewayPage::PreparePage() {
  ShowHeading(*m_ui->prompt, pages::texts::kWizardGatewayPrompt, m_ui->profileLabel);
  LoadAddresses(Settings(), Profile(), m_fields);
}

bool WizardGatewayPage::StorePage(bool) {
  // All three addresses are written on every store, final or not, and the store never refuses.
  for (const WizardAddressField& field : m_fields)
    Settings().SetWorkingAddress(Row(field.pos), field.edit->Address());
  return true;
}

WizardSsidPage::WizardSsidPage(CPreferencePages& window, PageDialogs& dialogs, QWidget* parent)
    : CWizardNetworkPage(pages::kWizardSsid, window, dialogs, parent),
      m_ui(std::make_unique<Ui::WizardSsidPage>()) {
  m_ui->setupUi(this);
  m_ui->ssidEdit->SetFilter(pages::FieldFilter(pages::FilterField::kSsid).filter);
  connect(m_ui->ssidEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Text is written only while the type is Specify (index 1) and the page is not filling the
    // field. It is converted from UTF-32 to Latin-1 for storage.
    if (!m_loading && m_ui->ssidTypeCombo->currentIndex() == 1)
      Settings().SetWorkingText(Row(kPosSsid), pages::ToLatin1(text.toStdU32String()));
  });
  connect(m_ui->ssidTypeCombo, &QComboBox::currentIndexChanged, this, [this](int type) {
    // An index of -1 is ignored.
    if (m_loading || type < 0) return;
    Settings().SetWorkingNumber(Row(kPosSsidType), type);
    ApplyRule();
  });
}

WizardSsidPage::~WizardSsidPage() = default;

void WizardSsidPage::PreparePage() {
  ShowHeading(*m_ui->prompt, pages::texts::kWizardSsidPrompt, m_ui->profileLabel);
  // The guard covers the combo, the text field and ApplyRule, so none of the filling writes.
  m_loading = true;
  m_ui->ssidTypeCombo->setCurrentIndex(Settings().WorkingNumber(Row(kPosSsidType)));
  m_ui->ssidEdit->SetText(StoredSsid());
  ApplyRule();
  m_loading = false;
}

QString WizardSsidPage::StoredSsid() const {
  const std::string_view ssid = Settings().WorkingText(Row(kPosSsid));
  // The stored bytes are read as Latin-1, matching ToLatin1 on write.
  return QString::fromLatin1(ssid.data(), static_cast<qsizetype>(ssid.size()));
}

void WizardSsidPage::ApplyRule() {
  const bool specify = m_ui->ssidTypeCombo->currentIndex() == 1;
  // The caller's flag is saved and restored rather than cleared. When PreparePage calls this, the
  // guard then stays up until PreparePage lowers it.
  const bool loading = m_loading;
  m_loading = true;
  m_ui->ssidEdit->setEnabled(specify);
  // Clearing the field for Any happens under the guard, so the stored SSID is kept rather than
  // emptied.
  if (!specify)
    m_ui->ssidEdit->SetText({});
  else if (m_ui->ssidEdit->text().isEmpty())
    m_ui->ssidEdit->SetText(StoredSsid());
  m_loading = loading;
}

WizardTransmitPowerPage::WizardTransmitPowerPage(CPreferencePages& window, PageDialogs& dialogs,
                                                 QWidget* parent)
    : CWizardNetworkPage(pages::kWizardTransmitPower, window, dialogs, parent),
      m_ui(std::make_unique<Ui::WizardTransmitPowerPage>()) {
  m_ui->setupUi(this);
  // Each combo is paired with its position, so one handler serves both.
  for (auto [combo, pos] : {std::pair{m_ui->transmitPowerCombo, int(kPosTransmitPower)},
                            std::pair{m_ui->dataRateCombo, int(kPosDataRate)}}) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this, pos](int index) {
      // The combo's index is the stored value; m_loading skips the writes during PreparePage.
      if (!m_loading && index >= 0) Settings().SetWorkingNumber(Row(pos), index);
    });
  }
}

WizardTransmitPowerPage::~WizardTransmitPowerPage() = default;

void WizardTransmitPowerPage::PreparePage() {
  ShowHeading(*m_ui->prompt, pages::texts::kWizardTransmitPowerPrompt, m_ui->profileLabel);
  m_loading = true;
  // The stored numbers are used directly as combo indexes.
  m_ui->transmitPowerCombo->setCurrentIndex(Settings().WorkingNumber(Row(kPosTransmitPower)));
  m_ui->dataRateCombo->setCurrentIndex(Settings().WorkingNumber(Row(kPosDataRate)));
  m_loading = false;
}

}  // namespace mivo::editors
