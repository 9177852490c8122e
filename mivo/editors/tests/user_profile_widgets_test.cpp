// The User Profile tab and the wizard's user profile pages, offscreen.

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QtTest>

#include "answering_dialogs.h"
#include "editors/config_wizard.h"
#include "editors/preference_pages.h"
#include "editors/testing/user_input.h"
#include "editors/user_profile_page.h"
#include "editors/wizard_menu_page.h"
#include "editors/wizard_user_profile_pages.h"
#include "settings/phone_settings.h"

using namespace mivo;
using namespace mivo::editors;
using mivo::editors::testing::AnsweringDialogs;
using mivo::editors::testing::HandleCentre;
using V = pages::UserProfileValue;

namespace {

int Working(const PhoneSettings& settings, int mode, V value) {
  return settings.WorkingNumber(pages::UserProfileRow(mode, value));
}

// Drags the handle with the mouse to `x` (clamped to the slider).
void DragTo(QSlider& slider, int x) {
  QTest::mousePress(&slider, Qt::LeftButton, {}, HandleCentre(slider, slider.value()));
  QTest::mouseMove(&slider, {x, slider.height() / 2});
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, {x, slider.height() / 2});
}

// The values the page shows for its mode, in the order of UserProfileValue.
std::array<int, pages::kUserProfileValueCount> Shown(const UserProfilePage& page) {
  std::array<int, pages::kUserProfileValueCount> shown{};
  for (int i = 0; i < pages::kUserProfileValueCount; ++i) {
    const auto value = static_cast<V>(i);
    if (i < 2) {
      shown[size_t(i)] = page.VolumeSlider(value).value();
      continue;
    }
    shown[size_t(i)] = -1;
    for (int choice = 0; choice < (value == V::kWarningStyle ? 3 : 2); ++choice) {
      if (page.Radio(value, choice).isChecked()) shown[size_t(i)] = choice;
    }
  }
  return shown;
}

}  // namespace

class UserProfileWidgetsTest : public QObject {
  Q_OBJECT

 private slots:
  // The page shows the active mode; a mode button makes its mode active and shows it.
  void modeButtonsShowAndActivate() {
    PhoneSettings settings;
    settings.SetWorkingNumber(kRowUserProfActive, 3);
    settings.Commit(CommitGroup::kUserProfiles);
    UserProfilePage page(settings);
    page.show();
    page.RefreshFromDocument();
    QCOMPARE(page.ShownMode(), 3);
    QVERIFY(page.ModeButton(3).isChecked());
    QCOMPARE(Shown(page), (std::array<int, 6>{6, 7, 0, 0, 0, 0}));
    QVERIFY(!page.HasChanges());

    QTest::mouseClick(&page.ModeButton(2), Qt::LeftButton);
    QCOMPARE(settings.WorkingNumber(kRowUserProfActive), 2);
    QVERIFY(page.HasChanges());
    QVERIFY(page.ModeButton(2).isChecked());
    QVERIFY(!page.ModeButton(3).isChecked());
    QCOMPARE(Shown(page), (std::array<int, 6>{4, 2, 0, 1, 1, 2}));

    // A radio writes the shown mode's value at once.
    QTest::mouseClick(&page.Radio(V::kWarningStyle, 1), Qt::LeftButton);
    QTest::mouseClick(&page.Radio(V::kVibratingCallAlert, 0), Qt::LeftButton);
    QCOMPARE(Working(settings, 2, V::kWarningStyle), 1);
    QCOMPARE(Working(settings, 2, V::kVibratingCallAlert), 0);
    QCOMPARE(Working(settings, 3, V::kWarningStyle), 0);

    // Apply commits; Apply again with nothing changed still succeeds.
    QVERIFY(page.StoreIntoDocument());
    QVERIFY(!page.HasChanges());
    QCOMPARE(settings.CommittedNumber(kRowUserProfActive), 2);
    QVERIFY(page.StoreIntoDocument());
    QVERIFY(settings.WorkingEqualsCommitted());
  }

  // A slider is written when the mouse lets go of it: dragged to either end it stores 7 or
  // 1; moved with the keyboard alone it stores nothing until the mouse releases it.
  void slidersAreWrittenOnMouseRelease() {
    PhoneSettings settings;
    UserProfilePage page(settings);
    page.resize(760, 460);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.RefreshFromDocument();
    QSlider& speaker = page.VolumeSlider(V::kSpeakerVolume);
    QSlider& ring = page.VolumeSlider(V::kRingToneVolume);

    DragTo(speaker, speaker.width() + 40);
    QCOMPARE(speaker.value(), 7);
    QCOMPARE(Working(settings, 0, V::kSpeakerVolume), 7);
    DragTo(ring, -40);
    QCOMPARE(Working(settings, 0, V::kRingToneVolume), 1);

    ring.setFocus();
    QTest::keyClick(&ring, Qt::Key_End);
    QTest::keyClick(&ring, Qt::Key_Left);
    QCOMPARE(ring.value(), 6);
    QCOMPARE(Working(settings, 0, V::kRingToneVolume), 1);
    QTest::mouseClick(&ring, Qt::LeftButton, {}, HandleCentre(ring, ring.value()));
    QCOMPARE(Working(settings, 0, V::kRingToneVolume), 6);

    // The values belong to the mode shown.
    QTest::mouseClick(&page.ModeButton(1), Qt::LeftButton);
    QCOMPARE(speaker.value(), 4);
    QTest::mouseClick(&page.ModeButton(0), Qt::LeftButton);
    QCOMPARE(speaker.value(), 7);
    QCOMPARE(ring.value(), 6);
  }

  // The wizard's three pages: the active mode from the list, the mode to configure from
  // the radios (which leave the active mode alone), volumes and alerts stored with the page.
  void wizardPagesStoreTheirValues() {
    PhoneSettings settings;
    AnsweringDialogs dialogs;
    CPreferencePages window(settings, dialogs);
    CConfigWizard wizard(window, dialogs,
                         pages::MainMenuChoiceForTab(int(pages::PreferenceTab::kUserProfile)));
    wizard.Next();
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardActiveUserProfile));
    QCOMPARE(wizard.Caption(), QString("Configure User Profile"));
    auto& first =
        static_cast<WizardActiveUserProfilePage&>(*wizard.Page(pages::kWizardActiveUserProfile));
    QCOMPARE(first.ActiveList().count(), 4);
    QCOMPARE(first.ActiveList().item(3)->text(), QString("Outdoors"));
    QCOMPARE(first.ModeRadio(2).text(), QString("Meeting  "));
    QVERIFY(!first.ConfigureBox().isChecked());
    QVERIFY(first.ModeRadio(0).isChecked());
    QVERIFY(!first.ModeRadio(1).isEnabled());

    // Without the box Next stores the active mode and goes back to the main menu.
    first.ActiveList().setCurrentRow(1);
    wizard.Next();
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardMainMenu));
    auto* menu = static_cast<CWizardMenuPage*>(wizard.Page(pages::kWizardMainMenu));
    QCOMPARE(menu->Choice(), 4);
    QCOMPARE(settings.WorkingNumber(kRowUserProfActive), 1);

    menu->Preselect(2);
    wizard.Next();
    QCOMPARE(first.ActiveList().currentRow(), 1);
    first.ConfigureBox().setChecked(true);
    QVERIFY(first.ModeRadio(3).isEnabled());
    first.ModeRadio(3).click();
    wizard.Next();
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardVolumes));
    QCOMPARE(settings.WorkingNumber(kRowUserProfActive), 1);  // configuring is not activating

    // The volume page: the mode's name and sliders; keyboard moves count here.
    auto& volumes = static_cast<WizardVolumePage&>(*wizard.Page(pages::kWizardVolumes));
    QCOMPARE(volumes.ModeName(), QString("Outdoors"));
    QCOMPARE(volumes.VolumeSlider(V::kSpeakerVolume).value(), 6);
    QCOMPARE(volumes.VolumeSlider(V::kRingToneVolume).value(), 7);
    QTest::keyClick(&volumes.VolumeSlider(V::kSpeakerVolume), Qt::Key_Home);
    QTest::keyClick(&volumes.VolumeSlider(V::kRingToneVolume), Qt::Key_Left);
    wizard.Next();
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardAlerts));
    QCOMPARE(Working(settings, 3, V::kSpeakerVolume), 1);
    QCOMPARE(Working(settings, 3, V::kRingToneVolume), 6);

    // The alert page: stored as the radios stand; Finish goes back to the first page.
    auto& alerts = static_cast<WizardAlertPage&>(*wizard.Page(pages::kWizardAlerts));
    QCOMPARE(alerts.Radio(V::kWarningStyle, 0).text(), QString(" Tone"));
    QVERIFY(alerts.Radio(V::kKeypadTones, 0).isChecked());
    QCOMPARE(wizard.Button("nextButton").text(), QString("&Finish"));
    alerts.Radio(V::kKeypadTones, 1).click();
    alerts.Radio(V::kWarningStyle, 2).click();
    wizard.Next();
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardActiveUserProfile));
    QCOMPARE(Working(settings, 3, V::kKeypadTones), 1);
    QCOMPARE(Working(settings, 3, V::kWarningStyle), 2);
    QCOMPARE(Working(settings, 3, V::kIncomingCallAlert), 0);
    QVERIFY(window.Page(pages::PreferenceTab::kUserProfile).HasChanges());
    wizard.reject();

    // A new wizard starts with the box clear and "Normal  " chosen.
    CConfigWizard again(window, dialogs,
                        pages::MainMenuChoiceForTab(int(pages::PreferenceTab::kUserProfile)));
    again.Next();
    auto& restarted =
        static_cast<WizardActiveUserProfilePage&>(*again.Page(pages::kWizardActiveUserProfile));
    QVERIFY(!restarted.ConfigureBox().isChecked());
    QCOMPARE(restarted.EditedMode(), 0);
    QCOMPARE(restarted.ActiveList().currentRow(), 1);
  }
};

QTEST_MAIN(UserProfileWidgetsTest)
#include "user_profile_widgets_test.moc"
