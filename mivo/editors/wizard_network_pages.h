#pragma once

#include <array>
#include <memory>

#include "editors/wizard_page.h"

namespace Ui {
class WizardActiveProfilePage;
class WizardDhcpPage;
class WizardIpAddressPage;
class WizardGatewayPage;
class WizardSsidPage;
class WizardTransmitPowerPage;
}  // namespace Ui

class QButtonGroup;
class QLabel;

namespace mivo {
class PhoneSettings;
}

namespace mivo::editors {

class CIpAddressEdit;
class CPreferencePages;
class PageDialogs;

// The configuration wizard's network profile pages (109, 111 to 119). The pages after the
// first edit the profile that NetworkProfileActive names (the one chosen on the first page)
// in the window's working values. Unless a page says otherwise its controls write their
// parameters as they change, as on the Network Profile tab. GUI thread only; a Store may
// open a modal box. wizard_network_security_pages.h has the pages 116 to 119.

// What the network pages share: the window's settings and the profile they edit.
class CWizardNetworkPage : public CWizardPage {
  Q_OBJECT

 public:
  CWizardNetworkPage(int pageId, CPreferencePages& window, PageDialogs& dialogs,
                     QWidget* parent = nullptr);

 protected:
  PhoneSettings& Settings() const;
  PageDialogs& Dialogs() const { return m_dialogs; }
  // The configured profile, 0..3.
  int Profile() const;
  int Row(int pos) const;
  // Sets the prompt and, with `profileLabel`, "Profile %d" with the configured profile.
  void ShowHeading(QLabel& prompt, std::string_view text, QLabel* profileLabel) const;

 private:
  CPreferencePages& m_window;
  PageDialogs& m_dialogs;
};

// An address field of a page and the position of its parameter in the profile.
struct WizardAddressField {
  CIpAddressEdit* edit;
  int pos;
};

// 109: the active profile, and the profile the following pages configure.
class WizardActiveProfilePage final : public CWizardNetworkPage {
  Q_OBJECT

 public:
  WizardActiveProfilePage(CPreferencePages& window, PageDialogs& dialogs,
                          QWidget* parent = nullptr);
  ~WizardActiveProfilePage() override;

  void PreparePage() override;
  bool StorePage(bool final) override;
  void FillAnswers(pages::WizardAnswers& answers) const override;

 private:
  void EnableRadios();

  std::unique_ptr<Ui::WizardActiveProfilePage> m_ui;
  QButtonGroup* m_radios;
  bool m_loading = false;
};

// 111: DHCP client and where the TFTP server comes from.
class WizardDhcpPage final : public CWizardNetworkPage {
  Q_OBJECT

 public:
  WizardDhcpPage(CPreferencePages& window, PageDialogs& dialogs, QWidget* parent = nullptr);
  ~WizardDhcpPage() override;

  void PreparePage() override;

 private:
  void ApplyRule();

  std::unique_ptr<Ui::WizardDhcpPage> m_ui;
  QButtonGroup* m_tftp;
};

// 112: IP address, subnet mask, TFTP server; stored as they change.
class WizardIpAddressPage final : public CWizardNetworkPage {
  Q_OBJECT

 public:
  WizardIpAddressPage(CPreferencePages& window, PageDialogs& dialogs, QWidget* parent = nullptr);
  ~WizardIpAddressPage() override;

  void PreparePage() override;

 private:
  std::unique_ptr<Ui::WizardIpAddressPage> m_ui;
  std::array<WizardAddressField, 3> m_fields{};
};

// 113: gateway and DNS servers, all three with the gateway's octet rule; stored with the page.
class WizardGatewayPage final : public CWizardNetworkPage {
  Q_OBJECT

 public:
  WizardGatewayPage(CPreferencePages& window, PageDialogs& dialogs, QWidget* parent = nullptr);
  ~WizardGatewayPage() override;

  void PreparePage() override;
  bool StorePage(bool final) override;

 private:
  std::unique_ptr<Ui::WizardGatewayPage> m_ui;
  std::array<WizardAddressField, 3> m_fields{};
};

// 114: the SSID and its type. "Any" empties and disables the field and keeps the SSID;
// "Specify" shows it again.
class WizardSsidPage final : public CWizardNetworkPage {
  Q_OBJECT

 public:
  WizardSsidPage(CPreferencePages& window, PageDialogs& dialogs, QWidget* parent = nullptr);
  ~WizardSsidPage() override;

  void PreparePage() override;

 private:
  QString StoredSsid() const;
  void ApplyRule();

  std::unique_ptr<Ui::WizardSsidPage> m_ui;
  bool m_loading = false;
};

// 115: transmit power and data rate.
class WizardTransmitPowerPage final : public CWizardNetworkPage {
  Q_OBJECT

 public:
  WizardTransmitPowerPage(CPreferencePages& window, PageDialogs& dialogs,
                          QWidget* parent = nullptr);
  ~WizardTransmitPowerPage() override;

  void PreparePage() override;

 private:
  std::unique_ptr<Ui::WizardTransmitPowerPage> m_ui;
  bool m_loading = false;
};

}  // namespace mivo::editors
