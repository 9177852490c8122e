// The Network Profile tab through a configuration file: every control set through the
// widgets, saved, the file opened in a new window, and every control compared.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <functional>

#include "app/phone_preference.h"
#include "app_fixture.h"
#include "editors/filter_edit.h"
#include "editors/ip_address_edit.h"
#include "editors/preference_page.h"
#include "editors/preference_pages.h"
#include "editors/testing/user_input.h"

namespace mivo::app::testing {
namespace {

using editors::CFilterEdit;
using editors::CIpAddressEdit;
using editors::testing::Click;
using editors::testing::Type;
using editors::testing::TypeAddress;

// Every lookup searches only the Network Profile page, so a control of the same name on another
// tab is never found.
QWidget& Tab(CPhonePreference& document) {
  return document.Pages().Page(pages::PreferenceTab::kNetworkProfile);
}

// A missing name stops the whole run through qFatal rather than failing one check, and the message
// names the control that was not found.
template <typename T>
T& Child(CPhonePreference& document, const QString& name) {
  T* child = Tab(document).findChild<T*>(name);
  if (child == nullptr) qFatal("no control %s", qPrintable(name));
  return *child;
}

// What a control shows, whatever its kind.
QString Shown(CPhonePreference& document, const QString& name) {
  // The casts are tried in order and the first match wins; a widget of none of these kinds shows
  // as an empty string, which would compare equal between any two documents.
  QWidget& widget = Child<QWidget>(document, name);
  if (auto* address = qobject_cast<CIpAddressEdit*>(&widget)) return address->Text();
  if (auto* edit = qobject_cast<QLineEdit*>(&widget)) return edit->text();
  if (auto* combo = qobject_cast<QComboBox*>(&widget)) return combo->currentText();
  if (auto* button = qobject_cast<QAbstractButton*>(&widget))
    return button->isChecked() ? "checked" : "clear";
  return {};
}

// One control of the tab: its object name, which Shown reads back, and a setter that changes it
// through the widgets as a user would.
struct Control {
  QString name;
  std::function<void(CPhonePreference&)> set;
  // False for the security settings, which a configuration file never holds: the new
  // window shows them as a new document does.
  bool saved = true;
};

// The list is applied in order, so a later entry can change what an earlier one shows. Each setter
// captures a string literal's pointer and a copy of the text; only choose sets a combo box index
// directly instead of going through simulated input.
std::vector<Control> Controls() {
  auto type = [](const char* name, QString text) {
    return [name, text](CPhonePreference& d) { Type(Child<CFilterEdit>(d, name), text); };
  };
  auto address = [](const char* name, QString text) {
    return [name, text](CPhonePreference& d) { TypeAddress(Child<CIpAddressEdit>(d, name), text); };
  };
  auto click = [](const char* name) {
    return [name](CPhonePreference& d) { Click(Child<QAbstractButton>(d, name)); };
  };
  auto choose = [](const char* name, int index) {
    return [name, index](CPhonePreference& d) { Child<QComboBox>(d, name).setCurrentIndex(index); };
  };
  return {
      // Profile 3 is shown, profile 2 made active.
      {"profile3Button", click("profile3Button")},
      {"activeRadio2", click("activeRadio2")},
      {"profileNameEdit", type("profileNameEdit", "Warehouse")},
      {"dhcpCheck", click("dhcpCheck")},
      {"modifyCheck", click("modifyCheck")},
      {"ipAddressEdit", address("ipAddressEdit", "10.20.30.40")},
      {"subnetMaskEdit", address("subnetMaskEdit", "255.255.0.0")},
      {"tftpServerEdit", address("tftpServerEdit", "10.20.0.5")},
      {"gatewayEdit", address("gatewayEdit", "10.20.0.254")},
      {"primaryDnsEdit", address("primaryDnsEdit", "8.8.4.4")},
      {"secondaryDnsEdit", address("secondaryDnsEdit", "9.9.9.9")},
      {"useStaticRadio", [](CPhonePreference&) {}},  // Static since DHCP is off
      {"transmitPowerCombo", choose("transmitPowerCombo", 4)},
      {"dataRateCombo", choose("dataRateCombo", 1)},
      {"ssidEdit", type("ssidEdit", "plant-net")},
      {"asciiRadio", click("asciiRadio")},
      {"akmRadio", click("akmRadio"), false},
      {"asciiPasswordEdit", type("asciiPasswordEdit", "long enough"), false},
      {"eapUserEdit", type("eapUserEdit", "operator"), false},
      {"eapPasswordEdit", type("eapPasswordEdit", "pw"), false},
      {"promptModeCheck", click("promptModeCheck"), false},
      {"eapModeCombo", choose("eapModeCombo", 2), false},
      {"wepRadio2", click("wepRadio2"), false},
      {"wepEncryptionCombo3", choose("wepEncryptionCombo3", 1), false},
      // The SSID type last: "Any" empties the SSID field, which the file still holds.
      {"ssidTypeCombo", choose("ssidTypeCombo", 0)},
  };
}

// This relies on OnFileNew leaving the new window active; the cast is static and unchecked.
CPhonePreference* NewDocument(AppFixture& fixture) {
  fixture.app->OnFileNew();
  return static_cast<CPhonePreference*>(fixture.Active());
}

}  // namespace

class NetworkProfileRoundTripTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName("mivo-network-profile-tests");
    QApplication::setOrganizationName("mivo-tests");
  }

  void everyControlComesBackFromTheFile() {
    AppFixture fixture;
    fixture.Frame().show();
    fixture.Frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&fixture.Frame()));
    CPhonePreference* fresh = NewDocument(fixture);
    CPhonePreference* edited = NewDocument(fixture);
    QVERIFY(fresh != nullptr && edited != nullptr && fresh != edited);
    // Showing profile 3 in the fresh window too means the comparison below sees different values,
    // not a different profile.
    Click(Child<QAbstractButton>(*fresh, "profile3Button"));

    const std::vector<Control> controls = Controls();
    // All setters run before anything is read, so each recorded value is the final one: ssidEdit,
    // for example, is recorded empty because the SSID type set last is Any.
    for (const Control& control : controls) control.set(*edited);
    QStringList before;
    for (const Control& control : controls) {
      before << Shown(*edited, control.name);
      // Every value differs from a new document's (which shows the same profile).
      if (control.name != "profile3Button")
        QVERIFY2(before.back() != Shown(*fresh, control.name), qPrintable(control.name));
    }
    // A 40-bit key needs its ten digits for the checks.
    Type(Child<CFilterEdit>(*edited, "wepKeyEdit3"), "0123456789");

    // On failure the last message the scripted dialogs received explains why.
    const bool saved = edited->Save(true);
    QVERIFY2(saved, fixture.dialogs.messages.empty()
                        ? "no message"
                        : qPrintable(fixture.dialogs.messages.back().text));
    // The saved file is copied, and the copy is opened, so the reopened window gets its own path.
    // That path is checked against the absolute form of the copy's path.
    const std::string copy = (fixture.folder / "copy.txt").string();
    std::filesystem::copy_file(edited->Id().path, copy);
    fixture.app->OpenDocumentFile(copy);
    auto* reopened = static_cast<CPhonePreference*>(fixture.Active());
    QVERIFY(reopened != nullptr && reopened != edited && reopened != fresh);
    QCOMPARE(reopened->Id().path, std::filesystem::absolute(copy).string());

    // before was filled in the same order as controls, so index i pairs them. Values that are not
    // saved are expected to match the fresh window's defaults.
    for (size_t i = 0; i < controls.size(); ++i) {
      const Control& control = controls[i];
      const QString expected = control.saved ? before[int(i)] : Shown(*fresh, control.name);
      QVERIFY2(
          Shown(*reopened, control.name) == expected,
          qPrintable(control.name + ": " + Shown(*reopened, control.name) + " != " + expected));
    }
    // Loading a file must not mark the page as changed.
    QVERIFY(!reopened->Pages().Page(pages::PreferenceTab::kNetworkProfile).HasChanges());
    // The SSID that "Any" hid came through the file too.
    Child<QComboBox>(*reopened, "ssidTypeCombo").setCurrentIndex(1);
    QCOMPARE(Shown(*reopened, "ssidEdit"), QString("plant-net"));
  }
};

}  // namespace mivo::app::testing

// QTEST_MAIN creates the application and runs each private slot as a test. The moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(mivo::app::testing::NetworkProfileRoundTripTest)
#include "network_profile_round_trip_test.moc"
