// The configuration wizard's network profile pages, offscreen, in a wizard over a window.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "editors/config_wizard.h"
#include "editors/filter_edit.h"
#include "editors/ip_address_edit.h"
#include "editors/preference_page.h"
#include "editors/preference_pages.h"
#include "editors/testing/user_input.h"
#include "editors/wizard_page.h"
#include "fake_page_dialogs.h"
#include "pages/network_profile_rules.h"
#include "settings/phone_settings.h"

using namespace mivo;
using namespace mivo::editors;
using mivo::editors::testing::FakePageDialogs;
using namespace mivo::editors::testing;

namespace {

// A window and a wizard over it, shown and active, with profile 2 (index 1) configured.
struct WizardFixture {
  WizardFixture() : window(settings, dialogs), wizard(window, dialogs, 0) {
    settings.SetWorkingNumber(pages::kRowNetworkProfileActive, 1);
    window.RefreshAll();
    wizard.show();
    wizard.activateWindow();
    if (!QTest::qWaitForWindowActive(&wizard)) qFatal("the wizard did not become active");
  }
  // Shows the page and returns one of its controls.
  template <typename T>
  T& On(int pageId, const char* name) {
    if (wizard.CurrentPageId() != pageId) wizard.ShowPage(pageId);
    T* child = wizard.Page(pageId)->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) qFatal("no control %s", name);
    return *child;
  }
  int Number(int pos, int profile = 1) const {
    return settings.WorkingNumber(ProfileRow(profile, pos));
  }
  std::string Text(int pos, int profile = 1) const {
    return std::string(settings.WorkingText(ProfileRow(profile, pos)));
  }
  QString NextCaption() { return wizard.Button("nextButton").text(); }

  PhoneSettings settings;
  FakePageDialogs dialogs;
  CPreferencePages window;
  CConfigWizard wizard;
};

QStringList BoxTexts(const FakePageDialogs& dialogs) {
  QStringList texts;
  for (const std::string& text : dialogs.messages.Texts()) texts << QString::fromStdString(text);
  return texts;
}

}  // namespace

class WizardNetworkPagesTest : public QObject {
  Q_OBJECT

 private slots:
  // 109: the list writes Prof_Active at once; the radios choose the profile the next pages
  // configure, only with the box checked, and are stored with the page.
  void activeProfilePage() {
    WizardFixture f;
    auto& box = f.On<QCheckBox>(pages::kWizardActiveProfile, "configureCheck");
    auto& radio2 = f.On<QAbstractButton>(pages::kWizardActiveProfile, "profileRadio2");
    auto& radio4 = f.On<QAbstractButton>(pages::kWizardActiveProfile, "profileRadio4");
    QVERIFY(!box.isChecked() && !radio4.isEnabled());
    QVERIFY(radio2.isChecked());  // the profile the tab shows
    f.On<QComboBox>(pages::kWizardActiveProfile, "activeCombo").setCurrentIndex(4);
    QCOMPARE(f.settings.WorkingNumber(kRowProfActive), 4);

    // Without the box Next goes back to the main menu.
    f.wizard.Next();
    QCOMPARE(f.wizard.CurrentPageId(), int(pages::kWizardMainMenu));
    f.wizard.ShowPage(pages::kWizardActiveProfile);
    Click(box);
    Click(radio4);
    QCOMPARE(f.settings.WorkingNumber(pages::kRowNetworkProfileActive), 1);  // not before the store
    f.wizard.Next();
    QCOMPARE(f.wizard.CurrentPageId(), int(pages::kWizardProfileMenu));
    QCOMPARE(f.settings.WorkingNumber(pages::kRowNetworkProfileActive), 3);
    // The tab follows the wizard's store.
    QVERIFY(f.window.Page(pages::PreferenceTab::kNetworkProfile)
                .findChild<QPushButton*>("profile4Button")
                ->isChecked());

    // Shown on Auto no radio is chosen; leaving it so keeps Auto.
    f.settings.SetWorkingNumber(pages::kRowNetworkProfileActive, pages::kAutoProfile);
    f.wizard.ShowPage(pages::kWizardActiveProfile);
    QVERIFY(!radio2.isChecked() && !radio4.isChecked());
    f.wizard.Next();
    QCOMPARE(f.wizard.CurrentPageId(), int(pages::kWizardMainMenu));
    QCOMPARE(f.settings.WorkingNumber(pages::kRowNetworkProfileActive), pages::kAutoProfile);
  }

  void dhcpAndAddressPages() {
    WizardFixture f;
    auto& dhcp = f.On<QCheckBox>(pages::kWizardDhcp, "dhcpCheck");
    QCOMPARE(f.On<QLabel>(pages::kWizardDhcp, "profileLabel").text(), QString("Profile 2"));
    QVERIFY(dhcp.isChecked());
    QCOMPARE(f.NextCaption(), QString("&Finish"));  // DHCP with the TFTP option DHCP
    Click(dhcp);
    QCOMPARE(f.Number(kPosDhcpClient), 0);
    QCOMPARE(f.Number(kPosTftpOption), 0);
    QVERIFY(!f.On<QAbstractButton>(pages::kWizardDhcp, "dhcpRadio").isEnabled());
    QCOMPARE(f.NextCaption(), QString("&Next >"));
    f.wizard.Next();
    QCOMPARE(f.wizard.CurrentPageId(), int(pages::kWizardIpAddress));

    TypeAddress(f.On<CIpAddressEdit>(pages::kWizardIpAddress, "ipAddressEdit"), "0.0.0.0");
    QCOMPARE(f.settings.WorkingAddress(ProfileRow(1, kPosIpAddress)), (Octets{1, 0, 0, 1}));
    f.wizard.Next();

    // Gateway and both DNS servers keep the gateway's rule and are stored with the page.
    auto& dns = f.On<CIpAddressEdit>(pages::kWizardGatewayDns, "secondaryDnsEdit");
    const Octets before = f.settings.WorkingAddress(ProfileRow(1, kPosSecondaryDnsServer));
    TypeAddress(dns, "0.8.8.0");
    QCOMPARE(dns.Text(), QString("1.8.8.1"));
    QCOMPARE(f.settings.WorkingAddress(ProfileRow(1, kPosSecondaryDnsServer)), before);
    f.wizard.Next();
    QCOMPARE(f.settings.WorkingAddress(ProfileRow(1, kPosSecondaryDnsServer)),
             (Octets{1, 8, 8, 1}));
    QCOMPARE(f.wizard.CurrentPageId(), int(pages::kWizardProfileMenu));
  }

  // 116: a non-empty password must have its length; only a non-empty one is stored, with its
  // type; choosing a type shows its stored password and clears nothing.
  void wpaKeyPage() {
    WizardFixture f;
    f.settings.SetWorkingText(ProfileRow(1, kPosKeyAsciiPassword), "stored ascii");
    auto& hex = f.On<CFilterEdit>(pages::kWizardWpaKey, "hexPasswordEdit");
    auto& ascii = f.On<CFilterEdit>(pages::kWizardWpaKey, "asciiPasswordEdit");
    QVERIFY(hex.isEnabled() && !ascii.isEnabled());
    Type(hex, QString(63, 'a'));
    f.wizard.Next();
    QCOMPARE(f.wizard.CurrentPageId(), int(pages::kWizardWpaKey));
    QCOMPARE(BoxTexts(f.dialogs),
             QStringList{"Please config the HEX Password of WPA Pre-SharedKey in Profile 2 as a "
                         "64 digit hex (0-9,A-F) number !"});
    QCOMPARE(f.Text(kPosKeyHexPassword), std::string());

    Click(f.On<QAbstractButton>(pages::kWizardWpaKey, "asciiRadio"));
    QCOMPARE(ascii.text(), QString("stored ascii"));
    QVERIFY(hex.text().isEmpty() && !hex.isEnabled());
    Click(f.On<QAbstractButton>(pages::kWizardWpaKey, "hexRadio"));
    Type(hex, QString(64, 'b'));
    f.wizard.Next();
    QCOMPARE(f.wizard.CurrentPageId(), int(pages::kWizardProfileMenu));
    QCOMPARE(f.Text(kPosKeyHexPassword), std::string(64, 'b'));
    QCOMPARE(f.Text(kPosKeyAsciiPassword), std::string("stored ascii"));
    QCOMPARE(f.Number(kPosPresharedKey), int(pages::kKeyHex));
  }

  // 117 then 118: EAP skips the WEP keys page; Shared Key goes on to it.
  void authenticationLeadsToTheKeys() {
    WizardFixture f;
    Click(f.On<QAbstractButton>(pages::kWizardAuthentication, "eapRadio"));
    Type(f.On<CFilterEdit>(pages::kWizardAuthentication, "eapUserEdit"), "op");
    QCOMPARE(f.Number(kPosAuthentication), 2);
    QCOMPARE(f.Text(kPosLeapUsername), std::string("op"));
    f.wizard.Next();
    QCOMPARE(f.wizard.CurrentPageId(), int(pages::kWizardProfileMenu));
    f.wizard.ShowPage(pages::kWizardAuthentication);
    Click(f.On<QAbstractButton>(pages::kWizardAuthentication, "sharedKeyRadio"));
    f.wizard.Next();
    QCOMPARE(f.wizard.CurrentPageId(), int(pages::kWizardWepKeys));
  }

  void wepKeysPage() {
    WizardFixture f;
    f.settings.SetWorkingNumber(ProfileRow(1, kPosWepKey1EncryptionBit), pages::kWep40);
    f.settings.SetWorkingText(ProfileRow(1, kPosWepKey1), "ABCDE");
    f.settings.SetWorkingNumber(ProfileRow(1, kPosWepKey1EncryptionBit + 1), pages::kWep40);
    f.settings.SetWorkingText(ProfileRow(1, kPosWepKey1 + 1), "1111111111");
    auto& key1 = f.On<CFilterEdit>(pages::kWizardWepKeys, "wepKeyEdit1");
    auto& key2 = f.On<CFilterEdit>(pages::kWizardWepKeys, "wepKeyEdit2");
    auto& key3 = f.On<CFilterEdit>(pages::kWizardWepKeys, "wepKeyEdit3");
    QCOMPARE(key1.text(), QString(10, '*'));  // the full length, whatever the key holds
    QVERIFY(!key3.isEnabled());

    // Typing replaces the asterisks; leaving the field pads with '0' in upper case.
    key2.setFocus();
    QTest::keyClicks(&key2, "ab");
    QCOMPARE(key2.text(), QString("ab"));
    key1.setFocus();
    QCOMPARE(key2.text(), QString("AB00000000"));
    // A changed list empties its field, which then takes the new key's length.
    f.On<QComboBox>(pages::kWizardWepKeys, "wepEncryptionCombo3").setCurrentIndex(pages::kWep128);
    QVERIFY(key3.isEnabled() && key3.text().isEmpty());
    key3.setFocus();
    QTest::keyClicks(&key3, "f");
    key1.setFocus();
    QCOMPARE(key3.text(), "F" + QString(25, '0'));
    Click(f.On<QAbstractButton>(pages::kWizardWepKeys, "wepRadio3"));

    f.wizard.Next();
    QCOMPARE(f.Number(kPosWepKeyIdx), 3);
    QCOMPARE(f.Text(kPosWepKey1), std::string("ABCDE"));  // still asterisks: unchanged
    QCOMPARE(f.Text(kPosWepKey1 + 1), std::string("AB00000000"));
    QCOMPARE(f.Number(kPosWepKey1EncryptionBit + 2), int(pages::kWep128));
    QCOMPARE(f.Text(kPosWepKey1 + 2), "F" + std::string(25, '0'));
  }

  // 119: duplicate names store nothing.
  void profileNamesPage() {
    WizardFixture f;
    auto& name3 = f.On<CFilterEdit>(pages::kWizardProfileNames, "nameEdit3");
    QCOMPARE(name3.text(), QString("Profile3"));
    Type(name3, "Profile1");
    Click(f.On<QCheckBox>(pages::kWizardProfileNames, "modifyCheck4"));
    f.wizard.Next();
    QCOMPARE(f.wizard.CurrentPageId(), int(pages::kWizardProfileNames));
    QCOMPARE(BoxTexts(f.dialogs), QStringList{"Network profile names should not be duplicate !!"});
    QCOMPARE(f.dialogs.messages.shown.back().icon, MessageIcon::kWarning);
    QCOMPARE(f.Text(kPosName, 2), std::string("Profile3"));
    Type(name3, "Lab");
    f.wizard.Next();
    QCOMPARE(f.wizard.CurrentPageId(), int(pages::kWizardProfileMenu));
    QCOMPARE(f.Text(kPosName, 2), std::string("Lab"));
    QCOMPARE(f.Number(kPosModify, 3), 0);
  }

  // With MIVO_SHOTS_DIR set: a picture of each network page in the wizard.
  void screenshots() {
    const QString folder = qEnvironmentVariable("MIVO_SHOTS_DIR");
    if (folder.isEmpty()) QSKIP("MIVO_SHOTS_DIR not set");
    WizardFixture f;
    f.settings.SetWorkingNumber(ProfileRow(1, kPosWepKey1EncryptionBit), pages::kWep128);
    for (int page : {109, 111, 112, 113, 114, 115, 116, 117, 118, 119}) {
      QVERIFY(f.wizard.ShowPage(page));
      QVERIFY(f.wizard.grab().save(folder + QString("/wizard-%1.png").arg(page)));
    }
  }
};

QTEST_MAIN(WizardNetworkPagesTest)
#include "wizard_network_pages_test.moc"
