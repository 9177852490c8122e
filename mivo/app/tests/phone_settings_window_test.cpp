// The Phone Settings and Phone Lock Password tabs as the program hosts them: every control
// set through its widget survives Save and a new window's Open; screenshots of the tabs and
// of their wizard pages.

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>

#include "app/phone_preference.h"
#include "app_fixture.h"
#include "editors/config_wizard.h"
#include "editors/filter_edit.h"
#include "editors/phone_lock_page.h"
#include "editors/phone_settings_page.h"
#include "editors/preference_pages.h"
#include "pages/phone_options_rows.h"
#include "pages/wizard_navigation.h"

namespace mivo::app::testing {
namespace {

using editors::CFilterEdit;

// A ring list with two rings: Bell by a bare name and Chime by a name under tones/. The Phone
// Settings round trip creates only tones/chime.raw, and the saved RingToneFile is that file's full
// path under the list's folder.
constexpr const char* kRingList =
    "<VeltoIPPhoneRingList>\n"
    "  <Ring><DisplayName>Bell</DisplayName><FileName>bell.raw</FileName></Ring>\n"
    "  <Ring><DisplayName>Chime</DisplayName><FileName>tones/chime.raw</FileName></Ring>\n"
    "</VeltoIPPhoneRingList>\n";

// The new document's view must be the active one, since Active() is cast without a check.
CPhonePreference* NewDocument(AppFixture& fixture) {
  fixture.app->OnFileNew();
  return static_cast<CPhonePreference*>(fixture.Active());
}

// findChild searches all descendants by object name. A missing name stops the whole run with
// qFatal, so callers can hold a plain reference.
template <typename T>
T& Child(QWidget& parent, const char* name) {
  T* child = parent.findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qFatal("no child %s", name);
  return *child;
}

// Types into a field as the user does: the focus in it, its text replaced.
void Type(QWidget& page, const char* field, const QString& text) {
  auto& edit = Child<CFilterEdit>(page, field);
  edit.setFocus();
  edit.selectAll();
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClicks(&edit, text);
}

// Chooses an item of a drop-down list with the keyboard.
void Choose(QWidget& page, const char* list, const QString& item) {
  auto& combo = Child<QComboBox>(page, list);
  combo.setFocus();
  QTest::keyClick(&combo, Qt::Key_Home);
  while (combo.currentText() != item && combo.currentIndex() + 1 < combo.count()) {
    QTest::keyClick(&combo, Qt::Key_Down);
  }
  QCOMPARE(combo.currentText(), item);
}

// One control of a tab and what it shows.
struct Control {
  const char* name;
  std::function<QString(QWidget&)> shows;
};

QString TextOf(QWidget& page, const char* name) { return Child<QLineEdit>(page, name).text(); }
QString ItemOf(QWidget& page, const char* name) {
  return Child<QComboBox>(page, name).currentText();
}
// QAbstractButton covers both the check boxes and the radio buttons of the tabs.
QString Checked(QWidget& page, const char* name) {
  return Child<QAbstractButton>(page, name).isChecked() ? "checked" : "unchecked";
}
QString Enabled(QWidget& page, const char* name) {
  return Child<QWidget>(page, name).isEnabled() ? "enabled" : "disabled";
}

// Pairs come out in table order, so a comparison with an expected list depends on order as well as
// values.
std::vector<std::pair<QString, QString>> Shown(QWidget& page, const std::vector<Control>& table) {
  std::vector<std::pair<QString, QString>> shown;
  for (const Control& control : table) shown.emplace_back(control.name, control.shows(page));
  return shown;
}

// The saved file of `fixture`'s document, opened in a new program's window.
struct Reopened {
  std::unique_ptr<AppFixture> fixture = std::make_unique<AppFixture>();
  CPhonePreference* document = nullptr;

  explicit Reopened(const std::string& path) {
    fixture->Startup();
    fixture->dialogs.messages.clear();
    fixture->app->OpenDocumentFile(path);
    document = static_cast<CPhonePreference*>(fixture->Active());
  }
};

}  // namespace

class PhoneSettingsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // QSettings built without arguments uses these names, so any stored settings stay apart from the
  // real program's.
  void initTestCase() {
    QApplication::setApplicationName("mivo-phone-settings-tests");
    QApplication::setOrganizationName("mivo-tests");
  }

  // Every control of the Phone Settings tab set through its widget, saved, and shown again
  // by a new window that opens the file.
  void phoneSettingsTabRoundTrip() {
    TempFolder files;
    const std::string ringList = files.Write("ringlist.xml", kRingList);
    std::filesystem::create_directories(files / "tones");
    files.Write("tones/chime.raw", "tone");
    const std::string saved = files.Path("PhoneCNF.txt");
    const std::vector<Control> table = {
        {"greetingEdit", [](QWidget& p) { return TextOf(p, "greetingEdit"); }},
        {"welcomeEdit", [](QWidget& p) { return TextOf(p, "welcomeEdit"); }},
        {"vdpCheck", [](QWidget& p) { return Checked(p, "vdpCheck"); }},
        {"vdpTtlEdit",
         [](QWidget& p) { return TextOf(p, "vdpTtlEdit") + " " + Enabled(p, "vdpTtlEdit"); }},
        {"vdpIntervalEdit",
         [](QWidget& p) {
           return TextOf(p, "vdpIntervalEdit") + " " + Enabled(p, "vdpIntervalEdit");
         }},
        {"softkeyIdleList", [](QWidget& p) { return ItemOf(p, "softkeyIdleList"); }},
        {"softkeyCallUpList", [](QWidget& p) { return ItemOf(p, "softkeyCallUpList"); }},
        {"keylockList", [](QWidget& p) { return ItemOf(p, "keylockList"); }},
        {"backLightOffRadio", [](QWidget& p) { return Checked(p, "backLightOffRadio"); }},
        {"outputList", [](QWidget& p) { return ItemOf(p, "outputList"); }},
        {"ringListEdit", [](QWidget& p) { return TextOf(p, "ringListEdit"); }},
        {"ringToneList", [](QWidget& p) { return ItemOf(p, "ringToneList"); }},
        {"currentRingToneEdit", [](QWidget& p) { return TextOf(p, "currentRingToneEdit"); }},
    };
    // Both VDP edits are expected disabled, which follows from vdpCheck ending up unchecked. "070"
    // is kept as typed until a reload turns it into the stored number.
    std::vector<std::pair<QString, QString>> expected = {
        {"greetingEdit", "Front *desk*"},    {"welcomeEdit", "Hi there"},
        {"vdpCheck", "unchecked"},           {"vdpTtlEdit", "120 disabled"},
        {"vdpIntervalEdit", "070 disabled"},  // the value 70; shown as 70 once reloaded
        {"softkeyIdleList", "Services"},     {"softkeyCallUpList", "Softkey from ZR"},
        {"keylockList", "Auto 30 sec"},      {"backLightOffRadio", "checked"},
        {"outputList", "Headset"},           {"ringListEdit", QString::fromStdString(ringList)},
        {"ringToneList", "Chime"},           {"currentRingToneEdit", "Chime"},
    };
    {
      AppFixture fixture;
      CPhonePreference* document = NewDocument(fixture);
      QVERIFY(document != nullptr);
      document->Pages().SelectTab(pages::PreferenceTab::kPhoneSettings);
      QWidget& page = document->Pages().PhoneSettingsTab();
      // The defaults must differ from every expected value, or the round trip could pass without
      // any control being set.
      QVERIFY(Shown(page, table) != expected);

      // The VDP edits are typed before vdpCheck is clicked. After the click they show as disabled,
      // and a disabled widget ignores key events.
      Type(page, "greetingEdit", "Front *desk*");
      Type(page, "welcomeEdit", "Hi there");
      Type(page, "vdpTtlEdit", "120");
      Type(page, "vdpIntervalEdit", "070");
      Child<QCheckBox>(page, "vdpCheck").click();
      Choose(page, "softkeyIdleList", "Services");
      Choose(page, "softkeyCallUpList", "Softkey from ZR");
      Choose(page, "keylockList", "Auto 30 sec");
      Child<QRadioButton>(page, "backLightOffRadio").click();
      Choose(page, "outputList", "Headset");
      // The fake dialogs return the queued path to the next file dialog. fileDialogs records each
      // dialog that was asked for.
      fixture.dialogs.files = {QString::fromStdString(ringList)};
      Child<QPushButton>(page, "ringListBrowseButton").click();
      QCOMPARE(fixture.dialogs.fileDialogs, QStringList{"open ringlist.xml"});
      // Chime can only be chosen after the browse has loaded the ring list into ringToneList.
      Choose(page, "ringToneList", "Chime");
      QCOMPARE(Shown(page, table), expected);
      QVERIFY(document->IsModified());

      // SaveAs takes its target from the same queue of dialog answers.
      fixture.dialogs.files = {QString::fromStdString(saved)};
      QVERIFY(document->SaveAs());
      QVERIFY(!document->IsModified());
    }
    const std::string text = testsupport::ReadFile(saved);
    // Lines are matched with CRLF endings, the form the saved file is expected to use.
    QVERIFY(text.find("RingToneIndex=4\r\n") != std::string::npos);
    QVERIFY(text.find("RingToneFile=" + files.Path("tones/chime.raw") + "\r\n") !=
            std::string::npos);

    Reopened reopened(saved);
    QVERIFY(reopened.document != nullptr);
    // expected[4] is vdpIntervalEdit: the typed "070" reloads as "70", because a value rather than
    // the typed text was saved.
    expected[4].second = "70 disabled";
    reopened.document->Pages().SelectTab(pages::PreferenceTab::kPhoneSettings);
    QCOMPARE(Shown(reopened.document->Pages().PhoneSettingsTab(), table), expected);
    // Opening a file must leave the document unmodified.
    QVERIFY(!reopened.document->IsModified());
  }

  // The Phone Lock Password tab: the lock box is saved; the password options and the
  // password are security settings, which no file holds, so a new window starts without them.
  void phoneLockTabRoundTrip() {
    TempFolder files;
    const std::string saved = files.Path("PhoneCNF.txt");
    const std::vector<Control> table = {
        {"lockEnableCheck", [](QWidget& p) { return Checked(p, "lockEnableCheck"); }},
        {"resetCheck", [](QWidget& p) { return Checked(p, "resetCheck"); }},
        {"changeCheck", [](QWidget& p) { return Checked(p, "changeCheck"); }},
        {"newPasswordEdit", [](QWidget& p) { return TextOf(p, "newPasswordEdit"); }},
        {"verifyPasswordEdit", [](QWidget& p) { return TextOf(p, "verifyPasswordEdit"); }},
    };
    {
      AppFixture fixture;
      CPhonePreference* document = NewDocument(fixture);
      document->Pages().SelectTab(pages::PreferenceTab::kPhoneLock);
      QWidget& page = document->Pages().PhoneLock();
      Child<QCheckBox>(page, "lockEnableCheck").click();
      Child<QCheckBox>(page, "changeCheck").click();
      Type(page, "newPasswordEdit", "12*#");
      Type(page, "verifyPasswordEdit", "12*#");
      QCOMPARE(Shown(page, table),
               (std::vector<std::pair<QString, QString>>{{"lockEnableCheck", "checked"},
                                                         {"resetCheck", "unchecked"},
                                                         {"changeCheck", "checked"},
                                                         {"newPasswordEdit", "12*#"},
                                                         {"verifyPasswordEdit", "12*#"}}));
      fixture.dialogs.files = {QString::fromStdString(saved)};
      QVERIFY(document->SaveAs());
      // After saving, the password is still held in the document's committed settings, even though
      // the file checked below must lack it.
      QCOMPARE(document->Settings().CommittedText(pages::kRowPhoneLockPw), "12*#");
    }
    const std::string text = testsupport::ReadFile(saved);
    QVERIFY(text.find("PhoneLock=Enable\r\n") != std::string::npos);
    // No line of any kind for the password, not just no value.
    QVERIFY(text.find("PhoneLockPW") == std::string::npos);

    Reopened reopened(saved);
    reopened.document->Pages().SelectTab(pages::PreferenceTab::kPhoneLock);
    // Only lockEnableCheck survives the reopen. changeCheck and both passwords come back at their
    // empty defaults.
    QCOMPARE(Shown(reopened.document->Pages().PhoneLock(), table),
             (std::vector<std::pair<QString, QString>>{{"lockEnableCheck", "checked"},
                                                       {"resetCheck", "unchecked"},
                                                       {"changeCheck", "unchecked"},
                                                       {"newPasswordEdit", ""},
                                                       {"verifyPasswordEdit", ""}}));
  }

  // With MIVO_SCREENSHOT_DIR set: the preference window at its normal size on each of the
  // two tabs, and the wizard on each of their pages.
  void screenshots() {
    const char* folder = std::getenv("MIVO_SCREENSHOT_DIR");
    // QSKIP ends the slot here and reports it as skipped, not failed.
    if (folder == nullptr) QSKIP("MIVO_SCREENSHOT_DIR not set");
    TempFolder files;
    const std::string ringList = files.Write("ringlist.xml", kRingList);
    AppFixture fixture;
    CPhonePreference* document = NewDocument(fixture);
    QWidget* frame = document->Frame();
    // sizeHint gives the window its normal size, so screenshots do not depend on the platform's
    // default geometry.
    frame->resize(frame->sizeHint());
    // The browse below returns the ring list, so the Phone Settings screenshot shows a loaded
    // list.
    fixture.dialogs.files = {QString::fromStdString(ringList)};
    document->Pages().SelectTab(pages::PreferenceTab::kPhoneSettings);
    Child<QPushButton>(document->Pages().PhoneSettingsTab(), "ringListBrowseButton").click();
    QVERIFY(frame->grab().save(QString(folder) + "/phone-settings-tab.png"));
    document->Pages().SelectTab(pages::PreferenceTab::kPhoneLock);
    Child<QCheckBox>(document->Pages().PhoneLock(), "changeCheck").click();
    QVERIFY(frame->grab().save(QString(folder) + "/phone-lock-tab.png"));

    // The wizard is built on the same pages and dialogs as the document, so its pages show the
    // values set above.
    editors::CConfigWizard wizard(document->Pages(), document->PageDialogs(), 1);
    wizard.show();
    // Each page number also names its image file, wizard-<page>.png. A page that ShowPage refuses
    // fails the test.
    for (int page : {pages::kWizardDisplayMessages, pages::kWizardRingTone,
                     pages::kWizardFirmwareImage, pages::kWizardVdp, pages::kWizardSoftkeys,
                     pages::kWizardBackLight, pages::kWizardPhoneLock}) {
      QVERIFY(wizard.ShowPage(page));
      QVERIFY(wizard.grab().save(QString(folder) + "/wizard-" + QString::number(page) + ".png"));
    }
    wizard.hide();
  }
};

}  // namespace mivo::app::testing

// QTEST_MAIN builds the QApplication the widgets need and runs the private slots in order. The moc
// include is required because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(mivo::app::testing::PhoneSettingsWindowTest)
#include "phone_settings_window_test.moc"
