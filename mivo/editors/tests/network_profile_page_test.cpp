// The Network Profile tab and its IP address fields, offscreen: the rules of the controls
// as the user meets them, and Apply.

#include "editors/network_profile_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "editors/filter_edit.h"
#include "editors/ip_address_edit.h"
#include "editors/preference_pages.h"
#include "editors/testing/user_input.h"
#include "fake_page_dialogs.h"
#include "pages/network_profile_rules.h"
#include "settings/phone_settings.h"

using namespace mivo;
using namespace mivo::editors;
using mivo::editors::testing::FakePageDialogs;
using namespace mivo::editors::testing;

namespace {

template <typename T>
T& Child(QWidget& parent, const char* name) {
  T* child = parent.findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qFatal("no child %s", name);
  return *child;
}

std::string Text(const PhoneSettings& settings, int profile, int pos) {
  return std::string(settings.WorkingText(ProfileRow(profile, pos)));
}

int Number(const PhoneSettings& settings, int profile, int pos) {
  return settings.WorkingNumber(ProfileRow(profile, pos));
}

QStringList BoxTexts(const FakePageDialogs& dialogs) {
  QStringList texts;
  for (const std::string& text : dialogs.messages.Texts()) texts << QString::fromStdString(text);
  return texts;
}

// A tab on its own settings, shown on profile 2 (index 1).
struct TabFixture {
  TabFixture() : page(settings, dialogs) {
    page.resize(page.sizeHint());
    page.show();
    page.activateWindow();
    if (!QTest::qWaitForWindowActive(&page)) qFatal("the page did not become active");
    settings.SetWorkingNumber(pages::kRowNetworkProfileActive, 1);
    page.RefreshFromDocument();
  }
  template <typename T>
  T& operator()(const char* name) {
    return Child<T>(page, name);
  }
  PhoneSettings settings;
  FakePageDialogs dialogs;
  NetworkProfilePage page;
};

}  // namespace

class NetworkProfilePageTest : public QObject {
  Q_OBJECT

 private slots:
  void addressFieldTypesPastesAndKeepsItsOctets() {
    CIpAddressEdit edit;
    edit.SetOctetRule(pages::OctetRule::kFirstAndLastNonZero);
    edit.show();
    edit.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    QSignalSpy edited(&edit, &CIpAddressEdit::addressEdited);
    // Three digits move on; '.' moves on; above 255 is cut; a typed 0 where it may not stand
    // shows 1.
    TypeAddress(edit, "19216.7.0");
    QCOMPARE(edit.Text(), QString("192.16.7.1"));
    QVERIFY(edit.Octet(3).hasFocus());
    TypeAddress(edit, "0.300.5.9");
    QCOMPARE(edit.Text(), QString("1.255.5.9"));
    QCOMPARE(edit.Address(), (Octets{1, 255, 5, 9}));
    QVERIFY(edited.count() > 0);
    // Backspace in an empty octet goes back to the one before.
    edit.Octet(3).setFocus();
    edit.Octet(3).selectAll();
    QTest::keyClick(&edit.Octet(3), Qt::Key_Backspace);
    QTest::keyClick(&edit.Octet(3), Qt::Key_Backspace);
    QVERIFY(edit.Octet(2).hasFocus());
    // An emptied octet reads as 0, so the rule gives 1 for the last one.
    QCOMPARE(edit.Address(), (Octets{1, 255, 5, 1}));

    // Paste: an address fills all four octets, the rule applied; a number one octet.
    edited.clear();
    QApplication::clipboard()->setText("0.10.20.0");
    edit.Octet(1).setFocus();
    QTest::keyClick(&edit.Octet(1), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit.Text(), QString("1.10.20.1"));
    QCOMPARE(edited.count(), 1);
    QApplication::clipboard()->setText("77");
    edit.Paste();
    QCOMPARE(edit.Text(), QString("1.77.20.1"));
    QApplication::clipboard()->setText("not an address");
    edit.Paste();
    QCOMPARE(edit.Text(), QString("1.77.20.1"));
    QCOMPARE(edited.count(), 2);

    // Set and clear never count as edits.
    edit.SetAddress({0, 0, 0, 0});
    QCOMPARE(edit.Text(), QString("0.0.0.0"));
    edit.Clear();
    QVERIFY(edit.IsBlank());
    QCOMPARE(edited.count(), 2);
  }

  void showsTheProfileOfTheSelector() {
    TabFixture tab;
    tab.settings.SetWorkingText(ProfileRow(2, kPosName), "Lab");
    tab.settings.SetWorkingNumber(kRowProfActive, 3);
    QVERIFY(tab.page.ShownProfile() == 1);
    QVERIFY(tab.page.findChild<QPushButton*>("profile2Button")->isChecked());
    QCOMPARE(tab.operator()<CFilterEdit>("profileNameEdit").text(), QString("Profile2"));
    QCOMPARE(tab.operator()<CIpAddressEdit>("ipAddressEdit").Text(), QString("192.168.1.2"));

    Click(*tab.page.findChild<QPushButton*>("profile3Button"));
    QCOMPARE(tab.page.ShownProfile(), 2);
    QCOMPARE(tab.settings.WorkingNumber(pages::kRowNetworkProfileActive), 2);
    QCOMPARE(tab.operator()<CFilterEdit>("profileNameEdit").text(), QString("Lab"));
    QVERIFY(tab.operator()<QRadioButton>("activeRadio3").isChecked());

    // Auto: every profile control disabled and blank; the active profile can still be set.
    Click(*tab.page.findChild<QPushButton*>("autoButton"));
    QCOMPARE(tab.settings.WorkingNumber(pages::kRowNetworkProfileActive), pages::kAutoProfile);
    for (const char* name : {"profileNameEdit", "ipGroup", "rfGroup", "encryptionGroup", "eapGroup",
                             "systemGroup", "wpaGroup", "authenticationGroup"}) {
      QVERIFY2(!tab.page.findChild<QWidget*>(name)->isEnabled(), name);
    }
    QVERIFY(tab.operator()<CFilterEdit>("profileNameEdit").text().isEmpty());
    Click(tab.operator()<QRadioButton>("activeAutoRadio"));
    QCOMPARE(tab.settings.WorkingNumber(kRowProfActive), 0);
    Click(tab.operator()<QRadioButton>("activeRadio2"));
    QCOMPARE(tab.settings.WorkingNumber(kRowProfActive), 2);
    // Nothing of a profile was written meanwhile.
    QCOMPARE(Text(tab.settings, 2, kPosName), std::string("Lab"));
  }

  void addressFieldsStoreWithTheirOctetRules() {
    TabFixture tab;
    Click(tab.operator()<QCheckBox>("dhcpCheck"));  // the static addresses are enabled
    TypeAddress(tab.operator()<CIpAddressEdit>("ipAddressEdit"), "0.1.2.0");
    QCOMPARE(tab.operator()<CIpAddressEdit>("ipAddressEdit").Text(), QString("1.1.2.1"));
    TypeAddress(tab.operator()<CIpAddressEdit>("subnetMaskEdit"), "0.0.0.0");
    TypeAddress(tab.operator()<CIpAddressEdit>("primaryDnsEdit"), "0.0.0.0");
    TypeAddress(tab.operator()<CIpAddressEdit>("gatewayEdit"), "10.9.8.0");
    // Other profiles are untouched.
    const struct {
      int pos;
      Octets octets;
    } stored[] = {{kPosIpAddress, {1, 1, 2, 1}},
                  {kPosSubnetMask, {1, 0, 0, 0}},
                  {kPosPrimaryDnsServer, {0, 0, 0, 0}},
                  {kPosPrimaryGateway, {10, 9, 8, 1}}};
    for (const auto& s : stored) {
      QCOMPARE(tab.settings.WorkingAddress(ProfileRow(1, s.pos)), s.octets);
      QCOMPARE(tab.settings.WorkingAddress(ProfileRow(0, s.pos)),
               tab.settings.CommittedAddress(ProfileRow(0, s.pos)));
    }
  }

  void dhcpClientRules() {
    TabFixture tab;
    auto& dhcp = tab.operator()<QCheckBox>("dhcpCheck");
    auto& useDhcp = tab.operator()<QRadioButton>("useDhcpRadio");
    auto& useStatic = tab.operator()<QRadioButton>("useStaticRadio");
    auto& tftp = tab.operator()<CIpAddressEdit>("tftpServerEdit");
    auto& ip = tab.operator()<CIpAddressEdit>("ipAddressEdit");
    // Defaults: DHCP client with the TFTP server from DHCP.
    QVERIFY(dhcp.isChecked() && useDhcp.isChecked());
    QVERIFY(!ip.isEnabled() && !tftp.isEnabled() && useDhcp.isEnabled());
    Click(useStatic);
    QCOMPARE(Number(tab.settings, 1, kPosTftpOption), 0);
    QVERIFY(tftp.isEnabled() && !ip.isEnabled());
    Click(useDhcp);
    QVERIFY(!tftp.isEnabled());

    // Unchecking DHCP while "Use DHCP" is chosen switches to "Use Static".
    Click(dhcp);
    QCOMPARE(Number(tab.settings, 1, kPosDhcpClient), 0);
    QCOMPARE(Number(tab.settings, 1, kPosTftpOption), 0);
    QVERIFY(useStatic.isChecked() && !useDhcp.isEnabled());
    QVERIFY(tftp.isEnabled() && ip.isEnabled());

    // Showing a profile whose DHCP client is off makes its TFTP option Static.
    tab.settings.SetWorkingNumber(ProfileRow(3, kPosDhcpClient), 0);
    QCOMPARE(Number(tab.settings, 3, kPosTftpOption), 1);
    tab.page.ShowProfile(3);
    QCOMPARE(Number(tab.settings, 3, kPosTftpOption), 0);
  }

  void ssidTypeAndInvalidCharacters() {
    TabFixture tab;
    auto& ssid = tab.operator()<CFilterEdit>("ssidEdit");
    auto& type = tab.operator()<QComboBox>("ssidTypeCombo");
    Type(ssid, "net-1");
    QCOMPARE(Text(tab.settings, 1, kPosSsid), std::string("net-1"));
    // A character outside the class: the message with the label, the field goes back.
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xe9)));
    QApplication::sendEvent(&ssid, &accented);
    QCOMPARE(BoxTexts(tab.dialogs),
             QStringList{QString::fromUtf8("SSID Edit : You Input the Invalidate character : "
                                           "\u00e9")});
    QCOMPARE(ssid.text(), QString("net-1"));
    QCOMPARE(Text(tab.settings, 1, kPosSsid), std::string("net-1"));

    // "Any" empties and disables the field but keeps the SSID; "Specify" brings it back.
    type.setCurrentIndex(0);
    QCOMPARE(Number(tab.settings, 1, kPosSsidType), 0);
    QVERIFY(ssid.text().isEmpty() && !ssid.isEnabled());
    QCOMPARE(Text(tab.settings, 1, kPosSsid), std::string("net-1"));
    type.setCurrentIndex(1);
    QCOMPARE(ssid.text(), QString("net-1"));
    QVERIFY(ssid.isEnabled());

    // A text set while the field has no focus is not written.
    tab.operator()<CFilterEdit>("profileNameEdit").SetText("elsewhere");
    QCOMPARE(Text(tab.settings, 1, kPosName), std::string("Profile2"));
  }

  void presharedKeyTypes() {
    TabFixture tab;
    auto& hex = tab.operator()<CFilterEdit>("hexPasswordEdit");
    auto& ascii = tab.operator()<CFilterEdit>("asciiPasswordEdit");
    QCOMPARE(hex.echoMode(), QLineEdit::Password);
    QVERIFY(hex.isEnabled() && !ascii.isEnabled());
    Type(hex, "ab*x12");  // '*' and x cannot be typed
    QCOMPARE(Text(tab.settings, 1, kPosKeyHexPassword), std::string("ab12"));
    tab.operator()<CFilterEdit>("ssidEdit").setFocus();  // hex loses the focus: upper case
    QCOMPARE(hex.text(), QString("AB12"));
    QCOMPARE(Text(tab.settings, 1, kPosKeyHexPassword), std::string("AB12"));

    Click(tab.operator()<QRadioButton>("asciiRadio"));
    QCOMPARE(Number(tab.settings, 1, kPosPresharedKey), pages::kKeyAscii);
    QVERIFY(hex.text().isEmpty() && !hex.isEnabled() && ascii.isEnabled());
    QCOMPARE(Text(tab.settings, 1, kPosKeyHexPassword), std::string());
    Type(ascii, "pass word");
    QCOMPARE(Text(tab.settings, 1, kPosKeyAsciiPassword), std::string("pass word"));
    Click(tab.operator()<QRadioButton>("hexRadio"));
    QVERIFY(hex.text().isEmpty() && ascii.text().isEmpty());
    QCOMPARE(Text(tab.settings, 1, kPosKeyAsciiPassword), std::string());
  }

  void wepKeysAreMaskedAndClearedByTheirEncryption() {
    TabFixture tab;
    tab.settings.SetWorkingNumber(ProfileRow(1, kPosWepKey1EncryptionBit + 1), pages::kWep40);
    tab.settings.SetWorkingText(ProfileRow(1, kPosWepKey1 + 1), "0123456789");
    tab.page.RefreshFromDocument();
    auto& key1 = tab.operator()<CFilterEdit>("wepKeyEdit1");
    auto& key2 = tab.operator()<CFilterEdit>("wepKeyEdit2");
    auto& list2 = tab.operator()<QComboBox>("wepEncryptionCombo2");
    QVERIFY(!key1.isEnabled());  // "None"
    QCOMPARE(key2.text(), QString("**********"));
    QCOMPARE(key2.Filter().maxLength, 10);

    // Copy and Cut are refused while asterisks show; typing starts a new key.
    key2.setFocus();
    key2.selectAll();
    QApplication::clipboard()->setText("before");
    tab.page.OnEditCopy();
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
    key2.setCursorPosition(3);
    QTest::keyClicks(&key2, "a");
    QCOMPARE(key2.text(), QString("a"));
    QCOMPARE(Text(tab.settings, 1, kPosWepKey1 + 1), std::string("a"));
    QTest::keyClicks(&key2, "bc");
    // Leaving the field: upper case, then masked again.
    tab.operator()<CFilterEdit>("ssidEdit").setFocus();
    QCOMPARE(Text(tab.settings, 1, kPosWepKey1 + 1), std::string("ABC"));
    QCOMPARE(key2.text(), QString("***"));

    // Choosing the same encryption again changes nothing; another one clears the key.
    list2.setCurrentIndex(pages::kWep40);
    QCOMPARE(Text(tab.settings, 1, kPosWepKey1 + 1), std::string("ABC"));
    list2.setCurrentIndex(pages::kWep128);
    QCOMPARE(Number(tab.settings, 1, kPosWepKey1EncryptionBit + 1), pages::kWep128);
    QCOMPARE(Text(tab.settings, 1, kPosWepKey1 + 1), std::string());
    QVERIFY(key2.text().isEmpty() && key2.isEnabled());
    QCOMPARE(key2.Filter().maxLength, 26);
    list2.setCurrentIndex(pages::kWepNone);
    QVERIFY(!key2.isEnabled());

    Click(tab.operator()<QRadioButton>("wepRadio3"));
    QCOMPARE(Number(tab.settings, 1, kPosWepKeyIdx), 3);
  }

  void listsAndBoxesStoreTheirValues() {
    TabFixture tab;
    tab.operator()<QComboBox>("transmitPowerCombo").setCurrentIndex(4);
    tab.operator()<QComboBox>("dataRateCombo").setCurrentIndex(2);
    tab.operator()<QComboBox>("eapModeCombo").setCurrentIndex(2);
    Click(tab.operator()<QRadioButton>("akmRadio"));
    Click(tab.operator()<QCheckBox>("promptModeCheck"));
    Click(tab.operator()<QCheckBox>("modifyCheck"));
    const struct {
      int pos;
      int value;
    } stored[] = {{kPosTransmitPower, 4},  {kPosDataRate, 2},       {kPosEapMode, 2},
                  {kPosAuthentication, 3}, {kPosLeapPromptMode, 1}, {kPosModify, 0}};
    for (const auto& s : stored) QCOMPARE(Number(tab.settings, 1, s.pos), s.value);
    // The EAP controls stay enabled whatever the authentication.
    QVERIFY(tab.operator()<CFilterEdit>("eapUserEdit").isEnabled());
  }

  // Apply runs the network profile checks; a failure commits nothing, success commits the
  // four profiles and the active profile.
  void applyChecksThenCommits() {
    TabFixture tab;
    QVERIFY(!tab.page.HasChanges());
    Type(tab.operator()<CFilterEdit>("profileNameEdit"), "Profile1");
    QVERIFY(tab.page.HasChanges());
    QVERIFY(!tab.page.StoreIntoDocument());
    QCOMPARE(BoxTexts(tab.dialogs),
             QStringList{"Network profile names should not be duplicate !!"});
    QCOMPARE(tab.dialogs.messages.shown.back().icon, MessageIcon::kWarning);
    QCOMPARE(std::string(tab.settings.CommittedText(ProfileRow(1, kPosName))), "Profile2");

    Type(tab.operator()<CFilterEdit>("profileNameEdit"), "Office");
    QVERIFY(tab.page.StoreIntoDocument());
    QCOMPARE(std::string(tab.settings.CommittedText(ProfileRow(1, kPosName))), "Office");
    QVERIFY(!tab.page.HasChanges());
  }

  // The window's tab is this page; Apply through the window brings it forward on failure.
  void windowAppliesTheTab() {
    PhoneSettings settings;
    FakePageDialogs dialogs;
    CPreferencePages window(settings, dialogs);
    window.show();
    QVERIFY(qobject_cast<NetworkProfilePage*>(
                &window.Page(pages::PreferenceTab::kNetworkProfile)) != nullptr);
    window.SelectTab(pages::PreferenceTab::kPhoneBook);
    settings.SetWorkingText(ProfileRow(2, kPosName), "");
    QVERIFY(window.HasChanges());
    QVERIFY(!window.ApplyAll());
    QCOMPARE(window.CurrentTab(), int(pages::PreferenceTab::kNetworkProfile));
    QCOMPARE(BoxTexts(dialogs), QStringList{"Profile Name 3 CAN NOT Be Empty!"});
  }

  // With MIVO_SHOTS_DIR set: pictures of the window on this tab, for a look at the layout.
  void screenshots() {
    const QString folder = qEnvironmentVariable("MIVO_SHOTS_DIR");
    if (folder.isEmpty()) QSKIP("MIVO_SHOTS_DIR not set");
    PhoneSettings settings;
    FakePageDialogs dialogs;
    CPreferencePages window(settings, dialogs);
    window.resize(window.sizeHint());
    window.show();
    window.RefreshAll();
    QVERIFY(window.grab().save(folder + "/network-profile-tab.png"));
    settings.SetWorkingNumber(ProfileRow(0, kPosDhcpClient), 0);
    settings.SetWorkingNumber(ProfileRow(0, kPosWepKey1EncryptionBit), pages::kWep128);
    settings.SetWorkingText(ProfileRow(0, kPosWepKey1), "0123456789ABCDEF0123456789");
    window.RefreshAll();
    QVERIFY(window.grab().save(folder + "/network-profile-tab-static.png"));
    // In a main window of 1024 x 768 the window gets the client area's width at most.
    window.resize(1000, window.height());
    QVERIFY(window.grab().save(folder + "/network-profile-tab-1000.png"));
    QCOMPARE(window.width(), 1000);  // not held wider by its minimum
    window.resize(window.sizeHint());
    Click(*window.findChild<QPushButton*>("autoButton"));
    QVERIFY(window.grab().save(folder + "/network-profile-tab-auto.png"));
  }
};

QTEST_MAIN(NetworkProfilePageTest)
#include "network_profile_page_test.moc"
