// The keyboard on every form of the program, offscreen, as its user has it. Tab: the stops
// in reading order (top to bottom; a form of columns column by column, a grid of rows row
// by row, a row of buttons from left to right), and every control reached, a radio group by
// one of its buttons (the arrow keys move within the group); each table lists the stops
// from the first one shown until Tab comes back to it. Enter presses the default button
// and Esc cancels, in the program's windows as in its dialogs.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include "app/about_dialog.h"
#include "app/change_admin_password_dialog.h"
#include "app/changes_window.h"
#include "app/error_dialog.h"
#include "app/phone_preference.h"
#include "app/safe_changes_options.h"
#include "app/setting_error_dialog.h"
#include "app_fixture.h"
#include "editors/config_wizard.h"
#include "editors/preference_page.h"
#include "editors/preference_pages.h"
#include "editors/speed_dial_picker.h"
#include "editors/testing/user_input.h"
#include "editors/wizard_page.h"
#include "focus_walk.h"
#include "pages/phone_book_table.h"
#include "ports/testing/fake_messages.h"
#include "settings/phone_settings.h"

namespace mivo::app::testing {
namespace {

// The controls of `form` that the walk does not reach, but for a radio button whose group
// (a button group, or the auto-exclusive buttons of its parent) has a member in the walk.
QStringList Unreached(const QWidget* form, const QStringList& walk) {
  QStringList unreached;
  for (const QString& name : Focusable(form)) {
    if (walk.contains(name)) continue;
    const auto* radio = form->findChild<const QRadioButton*>(name);
    QList<const QAbstractButton*> mates;
    if (radio != nullptr && radio->group() != nullptr) {
      for (const QAbstractButton* mate : radio->group()->buttons()) mates << mate;
    } else if (radio != nullptr && radio->autoExclusive()) {
      for (const auto* mate : radio->parentWidget()->findChildren<const QRadioButton*>(
               QString(), Qt::FindDirectChildrenOnly)) {
        if (mate->autoExclusive()) mates << mate;
      }
    }
    const bool groupReached = std::any_of(mates.begin(), mates.end(), [&](const auto* mate) {
      return walk.contains(mate->objectName());
    });
    if (!groupReached) unreached << name;
  }
  return unreached;
}

bool Activate(QWidget& window) {
  window.show();
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

// The first stop of `form` in its focus chain.
QWidget* FirstStop(QWidget* form) {
  QWidget* widget = form->nextInFocusChain();
  while (widget != form && (widget->focusPolicy() & Qt::TabFocus) == 0)
    widget = widget->nextInFocusChain();
  return widget;
}

// The walk from `start` against `expected` (stops separated by blanks), and nothing of
// `form` unreached.
void CheckWalk(QWidget* start, const QWidget* form, const QString& expected) {
  const QStringList walk = TabWalk(start);
  QCOMPARE(walk.join(' '), expected);
  QCOMPARE(Unreached(form, walk), QStringList());
}

// A line the setting error dialog opens for: an unknown parameter.
ParsedSettingLine UnknownSettingLine() {
  ParsedSettingLine line;
  line.code = 201;
  line.name = "Bogus";
  line.value = "1";
  return line;
}

const QString kWindowButtons = "importButton exportButton changePhoneButton closeButton";

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName("mivo-keyboard-tests");
    QApplication::setOrganizationName("mivo-tests");
  }

  // The six tabs of a new document, from the tab bar; "enabled" first enables what the
  // document's values leave disabled (the addresses without DHCP, the WEP keys with an
  // encryption, the phone lock passwords with Change Password).
  void preferenceTabs_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("walk");
    const QString profileTop =
        "profileNameEdit profile1Button profile2Button profile3Button profile4Button autoButton "
        "activeRadio1 dhcpCheck modifyCheck ";
    const QString profileRest =
        "transmitPowerCombo dataRateCombo ssidEdit ssidTypeCombo hexRadio hexPasswordEdit "
        "eapUserEdit eapPasswordEdit promptModeCheck eapModeCombo openRadio wepRadio1 ";
    QTest::newRow("Network Profile")
        << int(pages::PreferenceTab::kNetworkProfile) << false
        << "qt_tabwidget_tabbar " + profileTop + "useStaticRadio " + profileRest +
               "wepEncryptionCombo1 wepEncryptionCombo2 wepEncryptionCombo3 wepEncryptionCombo4 " +
               kWindowButtons;
    QTest::newRow("Network Profile, enabled")
        << int(pages::PreferenceTab::kNetworkProfile) << true
        << "qt_tabwidget_tabbar " + profileTop +
               "ipAddressEdit.1 subnetMaskEdit.1 tftpServerEdit.1 gatewayEdit.1 primaryDnsEdit.1 "
               "secondaryDnsEdit.1 useStaticRadio " +
               profileRest +
               "wepKeyEdit1 wepEncryptionCombo1 wepKeyEdit2 wepEncryptionCombo2 wepKeyEdit3 "
               "wepEncryptionCombo3 wepKeyEdit4 wepEncryptionCombo4 " +
               kWindowButtons;
    QTest::newRow("Phone Settings")
        << int(pages::PreferenceTab::kPhoneSettings) << false
        << "qt_tabwidget_tabbar greetingEdit welcomeEdit outputList ringToneList ringListEdit "
           "ringListBrowseButton vdpCheck vdpTtlEdit vdpIntervalEdit softkeyIdleList "
           "softkeyCallUpList keylockList backLightOnRadio " +
               kWindowButtons;
    QTest::newRow("User Profile")
        << int(pages::PreferenceTab::kUserProfile) << false
        << "qt_tabwidget_tabbar normalButton silentButton meetingButton outdoorsButton "
           "speakerSlider ringSlider incomingOn vibratingOn keypadOn warningTone " +
               kWindowButtons;
    QTest::newRow("Phone Lock Password, enabled")
        << int(pages::PreferenceTab::kPhoneLock) << true
        << "qt_tabwidget_tabbar lockEnableCheck resetCheck changeCheck newPasswordEdit "
           "verifyPasswordEdit " +
               kWindowButtons;
    QTest::newRow("Phone Book") << int(pages::PreferenceTab::kPhoneBook) << false
                                << "qt_tabwidget_tabbar list nameEdit officeEdit homeEdit "
                                   "cellEdit emailEdit addButton modifyButton deleteButton "
                                   "loadButton saveButton " +
                                       kWindowButtons;
    QTest::newRow("Speed Dial") << int(pages::PreferenceTab::kSpeedDial) << false
                                << "qt_tabwidget_tabbar key2Edit key3Edit key4Edit key5Edit "
                                   "key6Edit key7Edit key8Edit key9Edit importButton " +
                                       kWindowButtons;
  }
  void preferenceTabs() {
    QFETCH(int, tab);
    QFETCH(bool, enabled);
    QFETCH(QString, walk);
    AppFixture fixture;
    QVERIFY(Activate(fixture.Frame()));
    fixture.app->OnFileNew();
    auto* document = static_cast<CPhonePreference*>(fixture.Active());
    document->Pages().SelectTab(pages::PreferenceTab(tab));
    QWidget& page = document->Pages().Page(pages::PreferenceTab(tab));
    if (enabled && tab == int(pages::PreferenceTab::kNetworkProfile)) {
      editors::testing::Click(*page.findChild<QAbstractButton*>("dhcpCheck"));
      for (int key = 1; key <= 4; ++key)
        page.findChild<QComboBox*>(QString("wepEncryptionCombo%1").arg(key))->setCurrentIndex(1);
    }
    if (enabled && tab == int(pages::PreferenceTab::kPhoneLock))
      editors::testing::Click(*page.findChild<QAbstractButton*>("changeCheck"));
    CheckWalk(document->findChild<QTabBar*>(), &page, walk);
  }

  // Every page of the wizard, from its Cancel button, for a profile without DHCP (so the
  // address page has its fields).
  void wizardPages_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("walk");
    const QString pageButtons = " backButton nextButton";
    const auto row = [&](int page, const QString& stops) {
      QTest::addRow("%d", page) << page << "cancelButton " + stops + pageButtons;
    };
    QTest::addRow("108") << 108 << "cancelButton choice0 importButton exportButton nextButton";
    row(109, "activeCombo configureCheck");
    row(110, "choice0");
    row(111, "dhcpCheck staticRadio");
    row(112, "ipAddressEdit.1 subnetMaskEdit.1 tftpServerEdit.1");
    row(113, "gatewayEdit.1 primaryDnsEdit.1 secondaryDnsEdit.1");
    row(114, "ssidEdit ssidTypeCombo");
    row(115, "transmitPowerCombo dataRateCombo");
    row(116, "hexRadio hexPasswordEdit");
    row(117, "openRadio eapUserEdit eapPasswordEdit promptModeCheck eapModeCombo");
    row(118,
        "wepRadio1 wepEncryptionCombo1 wepEncryptionCombo2 wepEncryptionCombo3 "
        "wepEncryptionCombo4");
    row(119,
        "nameEdit1 modifyCheck1 nameEdit2 modifyCheck2 nameEdit3 modifyCheck3 nameEdit4 "
        "modifyCheck4");
    row(120, "greetingEdit welcomeEdit");
    row(121, "outputList ringListEdit ringListBrowseButton ringToneList");
    row(123, "upgradeCheck");
    row(124, "vdpCheck vdpIntervalEdit vdpTtlEdit");
    row(125, "softkeyIdleList softkeyCallUpList");
    row(126, "backLightOnRadio keylockList");
    row(127, "activeList configureBox");
    row(132, "speakerSlider ringSlider");
    row(133, "incomingOn vibratingOn keypadOn warningTone");
    row(159,
        "list nameEdit officeEdit homeEdit cellEdit emailEdit addButton modifyButton "
        "deleteButton loadButton saveButton");
    row(160, "lockEnableCheck resetCheck changeCheck");
    row(161,
        "key2Edit key3Edit key4Edit key5Edit key6Edit key7Edit key8Edit key9Edit "
        "importButton");
  }
  void wizardPages() {
    QFETCH(int, page);
    QFETCH(QString, walk);
    AppFixture fixture;
    fixture.app->OnFileNew();
    auto* document = static_cast<CPhonePreference*>(fixture.Active());
    document->Settings().SetWorkingNumber(ProfileRow(0, kPosDhcpClient), 0);
    // Without a parent, so that it takes the activation from the main window offscreen.
    editors::CConfigWizard wizard(document->Pages(), document->PageDialogs(), 0);
    QVERIFY(Activate(wizard));
    QVERIFY(wizard.ShowPage(page));
    CheckWalk(&wizard.Button("cancelButton"), wizard.Page(page), walk);
  }

  // The program's own windows, from their first stop.
  void programWindows_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("walk");
    QTest::newRow("Current Phone Settings")
        << kCommandCurrentSettings
        << "model mac bsp boot utilityVersion firmware hardwareInfo ipAddress subnetMask "
           "primaryTftpServer primaryGateway primaryDnsServer secondaryDnsServer ssid "
           "authentication domain transmitPower dataRate userProfile networkProfile "
           "keyManagement unicastCipher multicastCipher eapMode";
    QTest::newRow("Login") << kCommandLogin << "roleList password ok cancel";
    QTest::newRow("Upload Firmware Image") << kCommandUploadFirmware << "path browse ok cancel";
    QTest::newRow("Logout") << kCommandLogout << "yes no";
    QTest::newRow("Log History") << kCommandLogHistory << "LogHistoryList";
    // No phone in the history yet: nothing to select, nothing to open.
    QTest::newRow("Phone History")
        << kCommandPhoneHistory << "HistoryPhones HistoryRevisions HistorySettings HistoryRefresh";
  }
  void programWindows() {
    QFETCH(int, command);
    QFETCH(QString, walk);
    AppFixture fixture;
    QVERIFY(Activate(fixture.Frame()));
    CMivoFormView* view = fixture.Frame().OpenWindow(CMivoObjectID::Window(), command);
    QVERIFY(view != nullptr);
    view->Frame()->showNormal();
    fixture.Frame().Client().setActiveSubWindow(view->Frame());
    CheckWalk(FirstStop(view), view, walk);
  }

  // The program's dialogs, from their first stop; a dialog's button box in its order.
  void dialogs() {
    AppFixture fixture;
    ScriptedDialogs scripted;
    PhoneSettings settings;
    const ParsedSettingLine line = UnknownSettingLine();
    pages::PhoneBookTable book;
    mivo::testing::FakeMessages messages;
    const std::pair<QDialog*, QString> cases[] = {
        {new CChangeAdminPasswordDlg(*fixture.app), "newPassword verifyPassword OK Cancel"},
        {new CSettingErrorDialog(settings, line, 100, scripted),
         "code description failedName failedValue name value applyButton skipButton "
         "deleteButton closeButton helpButton"},
        {new CErrorDialog(ErrorDialogContent{301, "Warning Message", "ERR 301", "Error"}),
         "code description OK"},
        {new CAboutDlg, "OK"},
        {new CSafeChangesOptionsDialog(SafeChangesOptions{}),
         "backup readBack askSecurity storeFile OK Cancel"},
        {new CSafeChangesOptionsDialog(SafeChangesOptions{}, "service=mivo"),
         "backup readBack askSecurity storeFile storeLocation OK Cancel"},
        {new CChangesWindow(changes::ChangeSet{{{"VDPTTL", false, "1", "2", ""}}, {}},
                            "02:00:00:00:58:37"),
         "ChangesTree ChangesExport ChangesClose"},
        {new editors::SpeedDialPicker(book, editors::PickerForm::kTab, messages, nullptr), "list"},
    };
    for (const auto& [dialog, walk] : cases) {
      const std::unique_ptr<QDialog> owned(dialog);
      QVERIFY(Activate(*dialog));
      CheckWalk(FirstStop(dialog), dialog, walk);
    }
  }

  // Upload Firmware Image: Enter in the path field is OK (the image check speaks), Enter on
  // a focused button presses it, Esc is Cancel (the window closes).
  void enterAndEscInUploadFirmwareImage() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());  // the link, off-line: OK tells why it cannot upload
    QVERIFY(Activate(fixture.Frame()));
    for (const char* key : {"Enter", "Enter on Cancel", "Esc"}) {
      CMivoFormView* view =
          fixture.Frame().OpenWindow(CMivoObjectID::Window(), kCommandUploadFirmware);
      QVERIFY(view != nullptr);
      auto* path = view->findChild<QLineEdit*>("path");
      path->setFocus();
      QTest::keyClicks(path, "/nowhere/p006.bin");
      fixture.dialogs.messages.clear();
      if (QString(key) == "Enter") {
        QTest::keyClick(path, Qt::Key_Return);
        QVERIFY2(!fixture.dialogs.messages.empty(), key);
        QVERIFY2(fixture.FrameOf(kCommandUploadFirmware) != nullptr, key);
        continue;
      }
      if (QString(key) == "Esc") {
        QTest::keyClick(path, Qt::Key_Escape);
      } else {
        auto* cancel = view->findChild<QPushButton*>("cancel");
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Return);
      }
      Settle();
      QVERIFY2(fixture.dialogs.messages.empty(), key);
      QVERIFY2(fixture.FrameOf(kCommandUploadFirmware) == nullptr, key);
    }
  }

  // The Logout window: Esc answers No and closes it.
  void escInLogoutAnswersNo() {
    AppFixture fixture;
    QVERIFY(Activate(fixture.Frame()));
    CMivoFormView* view = fixture.Frame().OpenWindow(CMivoObjectID::Window(), kCommandLogout);
    QVERIFY(view != nullptr);
    view->findChild<QPushButton*>("yes")->setFocus();
    QTest::keyClick(view->focusWidget(), Qt::Key_Escape);
    Settle();
    QVERIFY(fixture.FrameOf(kCommandLogout) == nullptr);
  }

  // The wizard's Speed Dial page as its other pages: Enter in a number field is Finish
  // (back to the main menu), Esc is Cancel.
  void enterAndEscOnTheWizardsSpeedDialPage() {
    AppFixture fixture;
    fixture.app->OnFileNew();
    auto* document = static_cast<CPhonePreference*>(fixture.Active());
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
      editors::CConfigWizard wizard(document->Pages(), document->PageDialogs(), 0);
      QVERIFY(Activate(wizard));
      QVERIFY(wizard.ShowPage(161));
      auto* field = wizard.Page(161)->findChild<QLineEdit*>("key2Edit");
      field->setFocus();
      QTest::keyClick(field, key);
      if (key == Qt::Key_Return) {
        QCOMPARE(wizard.CurrentPageId(), 108);
        QVERIFY(wizard.isVisible());
      } else {
        QVERIFY(!wizard.isVisible());
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
      }
    }
  }

  // The dialogs: Enter presses the default button, Esc cancels.
  void enterAndEscInDialogs() {
    AppFixture fixture;
    ScriptedDialogs scripted;
    PhoneSettings settings;
    const ParsedSettingLine line = UnknownSettingLine();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
      // Enter on empty passwords is OK refused with a message; the dialog stays.
      CChangeAdminPasswordDlg password(*fixture.app);
      QVERIFY(Activate(password));
      fixture.dialogs.messages.clear();
      QTest::keyClick(password.findChild<QLineEdit*>("newPassword"), key);
      QCOMPARE(password.isVisible(), key == Qt::Key_Return);
      QCOMPARE(fixture.dialogs.messages.size(), key == Qt::Key_Return ? 1u : 0u);

      // Enter is Apply (the unknown parameter's line replaced), Esc Close.
      CSettingErrorDialog error(settings, line, 100, scripted);
      QVERIFY(Activate(error));
      QTest::keyClick(error.findChild<QWidget*>("value"), key);
      QVERIFY(!error.isVisible());
      QCOMPARE(error.Answer().result,
               key == Qt::Key_Return ? SettingDialogResult::kApply : SettingDialogResult::kClose);
    }
  }
};

}  // namespace mivo::app::testing

QTEST_MAIN(mivo::app::testing::KeyboardTest)
#include "keyboard_test.moc"
