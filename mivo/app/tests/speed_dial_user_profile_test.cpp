// The Speed Dial and User Profile tabs as the program hosts them: every control set through
// the widgets survives Save and opening the file in a new window; the picker fills a key
// from the window's phone book. With MIVO_SCREENSHOT_DIR set, also pictures of the tabs,
// the picker and the wizard's pages.

#include <QAbstractButton>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

#include "app/phone_preference.h"
#include "app/wizard_command.h"
#include "app_fixture.h"
#include "editors/config_wizard.h"
#include "editors/filter_edit.h"
#include "editors/phone_book_page.h"
#include "editors/preference_pages.h"
#include "editors/speed_dial_page.h"
#include "editors/testing/user_input.h"
#include "editors/user_profile_page.h"
#include "editors/wizard_speed_dial_page.h"
#include "editors/wizard_user_profile_pages.h"

namespace mivo::app::testing {
namespace {

using editors::testing::HandleCentre;
using editors::testing::Type;
using pages::PhoneBookField;
using pages::UserProfileValue;

// A new document in the fixture's program folder (the start-up sets it), so its file is
// written there.
CPhonePreference* NewDocument(AppFixture& fixture) {
  if (!fixture.Startup()) return nullptr;
  fixture.app->OnFileNew();
  // The start-up's connecting dialog took the activation with it; typing needs the focus.
  fixture.Frame().activateWindow();
  if (!QTest::qWaitForWindowActive(&fixture.Frame())) return nullptr;
  return static_cast<CPhonePreference*>(fixture.Active());
}

editors::SpeedDialPanel& SpeedDial(CPhonePreference& document) {
  return static_cast<editors::SpeedDialPage&>(
             document.Pages().Page(pages::PreferenceTab::kSpeedDial))
      .Panel();
}

editors::UserProfilePage& UserProfile(CPhonePreference& document) {
  return static_cast<editors::UserProfilePage&>(
      document.Pages().Page(pages::PreferenceTab::kUserProfile));
}

// Drags the slider's handle to `value` with the mouse.
void Drag(QSlider& slider, int value) {
  QTest::mousePress(&slider, Qt::LeftButton, {}, HandleCentre(slider, slider.value()));
  QTest::mouseMove(&slider, HandleCentre(slider, value));
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, HandleCentre(slider, value));
}

// One mode's values as the tab's controls set them: the two volumes, the three alerts
// (0 On, 1 Off) and the warning style (0 Tone, 1 Vibration, 2 Off).
struct ModeValues {
  int mode;
  std::array<int, pages::kUserProfileValueCount> values;
};

// Every mode differs from its defaults in every value.
constexpr std::array<ModeValues, 4> kModes = {{
    {0, {7, 1, 1, 0, 0, 1}},
    {1, {1, 7, 0, 0, 0, 0}},
    {2, {2, 6, 1, 0, 0, 1}},
    {3, {3, 4, 1, 1, 1, 2}},
}};

constexpr std::array<const char*, 8> kNumbers = {
    "2", "0123456789*#0123456789*", "#31#", "*", "44", "555", "6#6#", "0912*#"};

// The tabs' controls as the window shows them, in one text per control.
QStringList ShownControls(CPhonePreference& document) {
  QStringList shown;
  editors::SpeedDialPanel& dial = SpeedDial(document);
  for (int key = pages::kFirstSpeedDialKey; key <= pages::kLastSpeedDialKey; ++key) {
    shown << QString("key %1 = %2").arg(key).arg(dial.Field(key).text());
  }
  editors::UserProfilePage& profiles = UserProfile(document);
  shown << QString("active mode %1").arg(profiles.ShownMode());
  for (const ModeValues& mode : kModes) {
    QTest::mouseClick(&profiles.ModeButton(mode.mode), Qt::LeftButton);
    for (int i = 0; i < pages::kUserProfileValueCount; ++i) {
      const auto value = static_cast<UserProfileValue>(i);
      int shownValue = -1;
      if (i < 2) {
        shownValue = profiles.VolumeSlider(value).value();
      } else {
        for (int choice = 0; choice < (i == 5 ? 3 : 2); ++choice) {
          if (profiles.Radio(value, choice).isChecked()) shownValue = choice;
        }
      }
      shown << QString("mode %1 value %2 = %3").arg(mode.mode).arg(i).arg(shownValue);
    }
  }
  return shown;
}

}  // namespace

class SpeedDialUserProfileTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName("mivo-speed-dial-user-profile-tests");
    QApplication::setOrganizationName("mivo-tests");
  }

  // Every control of both tabs set through the widgets, Save, the file opened in a new
  // window: each control there shows what was set (and differs from a new window's).
  void roundTripThroughTheFile() {
    AppFixture fixture;
    CPhonePreference* document = NewDocument(fixture);
    QVERIFY(document != nullptr);
    const QStringList defaults = ShownControls(*document);

    // The speed dial numbers: typed, the last one taken from the phone book by the picker.
    document->Pages().SelectTab(pages::PreferenceTab::kPhoneBook);
    editors::PhoneBookPanel& book = document->Pages().PhoneBook().Panel();
    book.Field(PhoneBookField::kName).SetText("Front Desk");
    book.Field(PhoneBookField::kHome).SetText("0912*#");
    book.Add();
    document->Pages().SelectTab(pages::PreferenceTab::kSpeedDial);
    editors::SpeedDialPanel& dial = SpeedDial(*document);
    for (int key = pages::kFirstSpeedDialKey; key < pages::kLastSpeedDialKey; ++key) {
      Type(dial.Field(key), kNumbers[static_cast<size_t>(key - 2)]);
    }
    dial.Field(pages::kLastSpeedDialKey).setFocus();
    QTRY_COMPARE(dial.ImportButton().text(), QString("Set Speed Dial 9 Phone Number"));
    QTest::mouseClick(&dial.ImportButton(), Qt::LeftButton);
    QVERIFY(dial.Picker() != nullptr);
    fixture.dialogs.answers = {MessageAnswer::kOk};
    QTableWidget& list = dial.Picker()->List();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(0, 2)).center());
    QCOMPARE(dial.Field(9).text(), QString("0912*#"));

    // The user profiles: each mode's sliders dragged and radios clicked, Meeting active.
    document->Pages().SelectTab(pages::PreferenceTab::kUserProfile);
    editors::UserProfilePage& profiles = UserProfile(*document);
    for (const ModeValues& mode : kModes) {
      QTest::mouseClick(&profiles.ModeButton(mode.mode), Qt::LeftButton);
      for (int i = 0; i < pages::kUserProfileValueCount; ++i) {
        const auto value = static_cast<UserProfileValue>(i);
        const int number = mode.values[static_cast<size_t>(i)];
        if (i < 2) {
          Drag(profiles.VolumeSlider(value), number);
        } else {
          QTest::mouseClick(&profiles.Radio(value, number), Qt::LeftButton);
        }
      }
    }
    QTest::mouseClick(&profiles.ModeButton(2), Qt::LeftButton);
    const QStringList set = ShownControls(*document);
    QTest::mouseClick(&profiles.ModeButton(2), Qt::LeftButton);
    QVERIFY(document->Save(true));

    // Another file of the same text, opened in a window of its own.
    const std::string copy = fixture.folder.Path("Copy.txt");
    std::filesystem::copy_file(document->Id().path, copy);
    fixture.app->OpenDocumentFile(copy);
    auto* opened = static_cast<CPhonePreference*>(fixture.Active());
    QVERIFY(opened != document);
    QCOMPARE(opened->Id().path, copy);
    const QStringList reopened = ShownControls(*opened);
    for (int i = 0; i < set.size(); ++i) {
      QCOMPARE(reopened[i], set[i]);
      QVERIFY2(set[i] != defaults[i], qPrintable(set[i]));
    }
  }

  // Save commits the user profiles and clears the speed dial's flag: the title mark goes
  // after either change, and the values are in the file.
  void saveTakesTheMarkAway() {
    AppFixture fixture;
    CPhonePreference* document = NewDocument(fixture);
    QWidget* frame = document->Frame();
    document->Pages().SelectTab(pages::PreferenceTab::kUserProfile);
    QTest::mouseClick(&UserProfile(*document).ModeButton(2), Qt::LeftButton);
    document->UpdateTitle();
    QVERIFY(frame->windowTitle().endsWith(" *"));
    QVERIFY(document->Save(true));
    document->UpdateTitle();
    QVERIFY(frame->windowTitle().endsWith("  "));

    document->Pages().SelectTab(pages::PreferenceTab::kSpeedDial);
    Type(SpeedDial(*document).Field(5), "55");
    document->UpdateTitle();
    QVERIFY(frame->windowTitle().endsWith(" *"));
    QVERIFY(document->Save(true));
    document->UpdateTitle();
    QVERIFY(frame->windowTitle().endsWith("  "));
    const std::string text = testsupport::ReadFile(document->Id().path);
    QVERIFY(text.find("SpeedDial_Num5=55\r\n") != std::string::npos);
    QVERIFY(text.find("UserProf_Active=Meeting\r\n") != std::string::npos);
  }

  // With MIVO_SCREENSHOT_DIR set: the preference window on each tab of its normal size,
  // the picker over it, and the wizard on its user profile and speed dial pages.
  void screenshots() {
    const char* folder = std::getenv("MIVO_SCREENSHOT_DIR");
    if (folder == nullptr) QSKIP("MIVO_SCREENSHOT_DIR not set");
    const QString dir(folder);
    AppFixture fixture;
    fixture.Frame().resize(1024, 768);
    CPhonePreference* document = NewDocument(fixture);
    QWidget* frame = document->Frame();
    editors::PhoneBookPanel& book = document->Pages().PhoneBook().Panel();
    const std::array<std::array<const char*, 4>, 3> entries = {
        {{"Front Desk", "1234", "", "0912*#"},
         {"Maintenance", "2200", "5551234", ""},
         {"Night Porter", "", "88#1", "0933123456"}}};
    for (const auto& entry : entries) {
      for (int i = 0; i < 4; ++i) book.Field(PhoneBookField(i)).SetText(entry[size_t(i)]);
      book.Add();
    }
    Settle();

    document->Pages().SelectTab(pages::PreferenceTab::kUserProfile);
    QTest::mouseClick(&UserProfile(*document).ModeButton(1), Qt::LeftButton);
    document->UpdateTitle();
    Settle();
    QVERIFY(frame->grab().save(dir + "/user-profile-tab.png"));

    document->Pages().SelectTab(pages::PreferenceTab::kSpeedDial);
    editors::SpeedDialPanel& dial = SpeedDial(*document);
    Type(dial.Field(2), "1234");
    Type(dial.Field(3), "0123456789*#0123456789*");
    QTRY_COMPARE(dial.ImportButton().text(), QString("Set Speed Dial 3 Phone Number"));
    document->UpdateTitle();
    Settle();
    QVERIFY(frame->grab().save(dir + "/speed-dial-tab.png"));

    dial.Import();
    QVERIFY(dial.Picker() != nullptr);
    QTRY_COMPARE(dial.Picker()->size(), QSize(700, 380));  // opened
    QVERIFY(dial.Picker()->grab().save(dir + "/speed-dial-picker.png"));
    dial.ClosePicker();

    // The wizard, walked from inside its modal loop.
    bool walked = false;
    QTimer::singleShot(0, [&] {
      auto* wizard = qobject_cast<editors::CConfigWizard*>(QApplication::activeModalWidget());
      if (wizard == nullptr) return;
      const auto shoot = [&](const char* name) {
        Settle();
        QVERIFY(wizard->grab().save(dir + "/" + name));
      };
      wizard->Next();  // the Speed Dial tab is current: " Speed  Dial" is preselected
      shoot("wizard-161-speed-dial.png");
      wizard->Back();
      static_cast<editors::CWizardPage*>(wizard->Page(pages::kWizardMainMenu))->Preselect(2);
      wizard->Next();
      auto* first = static_cast<editors::WizardActiveUserProfilePage*>(
          wizard->Page(pages::kWizardActiveUserProfile));
      first->ConfigureBox().setChecked(true);
      first->ModeRadio(2).setChecked(true);
      shoot("wizard-127-active-user-profile.png");
      wizard->Next();
      shoot("wizard-132-volumes.png");
      wizard->Next();
      shoot("wizard-133-alerts.png");
      walked = true;
      wizard->reject();
    });
    fixture.Frame().ExecuteCommand(kCommandWizard);
    QVERIFY(walked);
  }
};

}  // namespace mivo::app::testing

QTEST_MAIN(mivo::app::testing::SpeedDialUserProfileTest)
#include "speed_dial_user_profile_test.moc"
