// The Phone Settings and Phone Lock Password tabs and their wizard pages, offscreen, driven
// through their widgets.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "editors/config_wizard.h"
#include "editors/filter_edit.h"
#include "editors/phone_lock_page.h"
#include "editors/phone_settings_page.h"
#include "editors/preference_pages.h"
#include "editors/testing/user_input.h"
#include "editors/wizard_phone_lock_page.h"
#include "editors/wizard_phone_settings_pages.h"
#include "editors/wizard_ring_tone_page.h"
#include "fake_page_dialogs.h"
#include "pages/phone_options_rows.h"
#include "settings/phone_settings.h"

using namespace mivo;
using namespace mivo::editors;
using mivo::editors::testing::FakePageDialogs;

namespace {

using mivo::editors::testing::Type;

const QString kFolder =
    QDir::tempPath() + "/mivo-phone-pages-" + QString::number(QCoreApplication::applicationPid());

// Finds a descendant widget by object name, searching the whole tree below the parent. A missing
// name ends the whole run through qFatal with that name, rather than returning null for a later
// dereference, so a renamed widget shows up as a clear failure.
template <typename T>
T& Child(QWidget& parent, const char* name) {
  T* child = parent.findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qFatal("no child %s", name);
  return *child;
}

// Types one character that has no key of its own on the test's keyboard.
void TypeCharacter(QWidget& widget, const QString& character) {
  // Key_unknown carries the character only as the event text, so the widget's own character filter
  // decides whether it is accepted. Press and release are both sent, as a real keystroke would
  // send them.
  QTest::sendKeyEvent(QTest::Press, &widget, Qt::Key_unknown, character, Qt::NoModifier);
  QTest::sendKeyEvent(QTest::Release, &widget, Qt::Key_unknown, character, Qt::NoModifier);
}

// Looks the field up by object name and hands it to the imported testing Type, so page tests can
// name a field instead of holding a reference to it.
void Type(QWidget& page, const char* field, const QString& text) {
  Type(Child<CFilterEdit>(page, field), text);
}

// Chooses an item of a drop-down list with the keyboard.
void Choose(QComboBox& list, int index) {
  // Focus comes first so the key clicks reach the list. Home moves to item 0 and each Down moves
  // one item, so the page reacts as it would to a user. For example, index 3 sends Home and then
  // three Downs, and index 0 sends Home alone.
  list.setFocus();
  QTest::keyClick(&list, Qt::Key_Home);
  for (int i = 0; i < index; ++i) QTest::keyClick(&list, Qt::Key_Down);
}

// Reads every item text in list order, so a comparison also checks the order of the items.
QStringList Items(const QComboBox& list) {
  QStringList items;
  for (int i = 0; i < list.count(); ++i) items << list.itemText(i);
  return items;
}

// Reading also clears the recorded boxes. Each later check then sees only the boxes raised since
// the previous call, and a bare call, as in the phone lock wizard test, just throws away what is
// pending.
QStringList BoxTexts(FakePageDialogs& dialogs) {
  QStringList texts;
  for (const std::string& text : dialogs.messages.Texts()) texts << QString::fromStdString(text);
  dialogs.messages.shown.clear();
  return texts;
}

// Creates any missing parent folders first, so "rings/ringlist.xml" makes kFolder/rings. A file
// that cannot be opened ends the run. The QFile closes when it goes out of scope, so the bytes are
// on disk before the returned full path is used.
QString WriteFile(const QString& name, const QByteArray& bytes) {
  const QString path = kFolder + "/" + name;
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(bytes);
  return path;
}

// Two tones: one with a bare file name and one with an absolute path. The ring tone tests expect
// the bare name to be resolved against the list file's own folder, giving kFolder/rings/bell.raw.
const QByteArray kRingList =
    "<VeltoIPPhoneRingList>\n"
    "<Ring><DisplayName>Bell</DisplayName><FileName>bell.raw</FileName></Ring>\n"
    "<Ring><DisplayName>Chime</DisplayName><FileName>/opt/chime.raw</FileName></Ring>\n"
    "</VeltoIPPhoneRingList>\n";

}  // namespace

class PhonePagesWidgetsTest : public QObject {
  Q_OBJECT

 private slots:
  // Every file a test writes lies under kFolder, so the single recursive removal in
  // cleanupTestCase clears them all.
  void initTestCase() { QDir().mkpath(kFolder); }
  void cleanupTestCase() { QDir(kFolder).removeRecursively(); }

  // The VDP box enables its two number fields and keeps their values; numbers are stored by
  // value; refused characters never reach a field or the settings.
  void phoneSettingsTabFieldsAndVdpRule() {
    PhoneSettings settings;
    FakePageDialogs dialogs;
    PhoneSettingsPage page(settings, dialogs);
    page.show();
    // RefreshFromDocument fills the widgets from the default settings, which start with VDP
    // enabled, so both number fields begin enabled.
    page.RefreshFromDocument();
    auto& vdp = Child<QCheckBox>(page, "vdpCheck");
    CFilterEdit& interval = page.Field(pages::PhoneSettingsField::kVdpInterval);
    CFilterEdit& ttl = page.Field(pages::PhoneSettingsField::kVdpTtl);
    QVERIFY(vdp.isChecked() && interval.isEnabled() && ttl.isEnabled());

    // "07a0" arrives as "070". The field keeps the leading zero, but the setting holds the parsed
    // value 70.
    Type(interval, "07a0");  // the letter is refused as it is typed
    QCOMPARE(interval.text(), QString("070"));
    QCOMPARE(settings.WorkingNumber(pages::kRowVdpTransmitInterval), 70);
    // Unchecking VDP stores kDisable and disables both fields, but leaves their texts and stored
    // numbers as they were. The TTL still shows its unedited "180".
    vdp.click();
    QVERIFY(!interval.isEnabled() && !ttl.isEnabled());
    QCOMPARE(settings.WorkingNumber(pages::kRowVdpEnable), pages::kDisable);
    QCOMPARE(interval.text(), QString("070"));
    QCOMPARE(settings.WorkingNumber(pages::kRowVdpTransmitInterval), 70);
    QCOMPARE(ttl.text(), QString("180"));

    // A character outside the class shows the field's message; the field goes back.
    Type(page, "greetingEdit", "Hall");
    // Sent after "Hall" is typed. The box text names the field and repeats the refused character,
    // and the greeting text and setting stay "Hall".
    TypeCharacter(page.Field(pages::PhoneSettingsField::kGreeting), QString::fromUtf8("\xC3\xA9"));
    QCOMPARE(BoxTexts(dialogs),
             QStringList{QString::fromUtf8(
                 "Greeting Msg Edit : You Input the Invalidate character : \xC3\xA9")});
    QCOMPARE(page.Field(pages::PhoneSettingsField::kGreeting).text(), QString("Hall"));
    QCOMPARE(settings.WorkingText(pages::kRowDispGreetingMsg), "Hall");

    // Edit menu: Paste into the focused field, cut to its maximum.
    QApplication::clipboard()->setText("0123456789ABCDEF");
    page.Field(pages::PhoneSettingsField::kWelcome).setFocus();
    page.Field(pages::PhoneSettingsField::kWelcome).selectAll();
    page.OnEditPaste();
    QCOMPARE(settings.WorkingText(pages::kRowDispWelcomeMsg), "0123456789");

    // The choices and radios write their settings at once.
    Choose(Child<QComboBox>(page, "keylockList"), 3);
    Child<QRadioButton>(page, "backLightOffRadio").click();
    Choose(Child<QComboBox>(page, "outputList"), 0);
    QCOMPARE(settings.WorkingNumber(pages::kRowKeypadLockType), 3);
    QCOMPARE(settings.WorkingNumber(pages::kRowBackLightType), 1);
    QCOMPARE(settings.WorkingNumber(pages::kRowRingToneOutput), 0);
    // StoreIntoDocument succeeds with these values, and afterwards the page reports no changes.
    // Storing is what resets the change state.
    QVERIFY(page.HasChanges());
    QVERIFY(page.StoreIntoDocument());
    QVERIFY(!page.HasChanges());
  }

  // "..." reads the chosen ring list into "Ring Tone :"; choosing a tone shows it as the
  // current one and sets the ring tone settings.
  void phoneSettingsTabRingTones() {
    const QString list = WriteFile("rings/ringlist.xml", kRingList);
    PhoneSettings settings;
    FakePageDialogs dialogs;
    PhoneSettingsPage page(settings, dialogs);
    page.show();
    page.RefreshFromDocument();
    // Before any ring list is read, the list holds only the two built-in tones.
    QCOMPARE(Items(page.RingToneList()), (QStringList{"Ring 1", "Ring 2"}));

    // dialogs.files queues the path the fake open dialog returns. The next lines check the request
    // the page made: default name, filter and must-exist flag.
    dialogs.files = {list.toStdString()};
    Child<QPushButton>(page, "ringListBrowseButton").click();
    QCOMPARE(dialogs.dialogs.back().defaultName, std::string("ringlist.xml"));
    QCOMPARE(dialogs.dialogs.back().filter, std::string("Ring List Files (*.xml)"));
    QVERIFY(dialogs.dialogs.back().mustExist);
    QCOMPARE(page.Field(pages::PhoneSettingsField::kRingListPath).text(), list);
    // Tones read from the list file are appended after the built-ins, in file order.
    QCOMPARE(Items(page.RingToneList()), (QStringList{"Ring 1", "Ring 2", "Bell", "Chime"}));

    // List position 2 ("Bell") is stored as ring tone index 4, while position 1 below is stored as
    // 2. The file setting gets the bare name resolved against the list's folder.
    Choose(page.RingToneList(), 2);
    QCOMPARE(Child<QLineEdit>(page, "currentRingToneEdit").text(), QString("Bell"));
    QCOMPARE(settings.WorkingNumber(pages::kRowRingToneIndex), 4);
    QCOMPARE(QString::fromStdString(std::string(settings.WorkingText(pages::kRowRingToneFile))),
             kFolder + "/rings/bell.raw");
    // A built-in tone stores its display name and an empty file setting.
    Choose(page.RingToneList(), 1);
    QCOMPARE(settings.WorkingNumber(pages::kRowRingToneIndex), 2);
    QCOMPARE(settings.WorkingText(pages::kRowRingToneName), "Ring 2");
    QCOMPARE(settings.WorkingText(pages::kRowRingToneFile), "");

    // Typing a path stores it without reading it; Apply then finds it missing.
    Type(page, "ringListEdit", kFolder + "/none.xml");
    QCOMPARE(Items(page.RingToneList()).size(), 4);
    QVERIFY(!page.StoreIntoDocument());
    QVERIFY(BoxTexts(dialogs).first().startsWith("Ring list file \"" + kFolder + "/none.xml\""));
  }

  void phoneLockTabBoxesAndApply() {
    PhoneSettings settings;
    FakePageDialogs dialogs;
    PhoneLockPage page(settings, dialogs);
    page.show();
    page.RefreshFromDocument();
    CFilterEdit& password = page.Field(pages::PhoneLockField::kNewPassword);
    CFilterEdit& verify = page.Field(pages::PhoneLockField::kVerifyPassword);
    // The new password field echoes as a password and stays disabled until Change Password is
    // checked.
    QCOMPARE(password.echoMode(), QLineEdit::Password);
    QVERIFY(!password.isEnabled());

    page.ChangeBox().click();
    QVERIFY(password.isEnabled() && verify.isEnabled());
    // The letter is dropped, so both fields read "12*#". The working password then equals what was
    // typed, and the page reports changes.
    Type(password, "12a*#");  // the letter never reaches the field
    Type(verify, "12*#");
    QCOMPARE(settings.WorkingText(pages::kRowPhoneLockPw), "12*#");
    QVERIFY(page.HasChanges());

    // Reset to Default unchecks Change Password and empties and disables both fields.
    page.ResetBox().click();
    QVERIFY(!page.ChangeBox().isChecked());
    QVERIFY(!password.isEnabled() && !verify.isEnabled());
    QCOMPARE(password.text(), QString());
    QCOMPARE(verify.text(), QString());
    // After Reset, storing commits an empty password together with the reset flag set to kEnable.
    QVERIFY(page.StoreIntoDocument());
    QCOMPARE(settings.CommittedText(pages::kRowPhoneLockPw), "");
    QCOMPARE(settings.CommittedNumber(pages::kRowResetPhoneLockPw), pages::kEnable);

    // Checking Change Password again unchecks Reset, so the two boxes are never both checked here.
    page.ChangeBox().click();
    QVERIFY(!page.ResetBox().isChecked());
    Type(password, "1234");
    Type(verify, "1235");
    // Differing passwords are refused with the mismatch box. When both are empty, the
    // blank-password box is shown instead, so both checks must pass before a store succeeds.
    QVERIFY(!page.StoreIntoDocument());
    QCOMPARE(BoxTexts(dialogs), QStringList{"The phone lock passwords do not match!"});
    Type(password, "");
    Type(verify, "");
    QVERIFY(!page.StoreIntoDocument());
    QCOMPARE(BoxTexts(dialogs), QStringList{"The phone lock password can not be blank!"});
  }

  // The window: Apply stops on the phone lock tab and brings it forward; an import resets
  // the phone lock options and password in both copies.
  void windowApplyAndImportReset() {
    PhoneSettings settings;
    FakePageDialogs dialogs;
    CPreferencePages window(settings, dialogs);
    window.show();
    window.RefreshAll();
    // Only the new password is typed before the user moves to another tab, so the lock tab holds a
    // change whose verification is still empty.
    window.SelectTab(pages::PreferenceTab::kPhoneLock);
    PhoneLockPage& lock = window.PhoneLock();
    lock.ChangeBox().click();
    Type(lock.Field(pages::PhoneLockField::kNewPassword), "55");
    window.SelectTab(pages::PreferenceTab::kSpeedDial);
    QVERIFY(window.HasChanges());
    // ApplyAll fails on the lock tab's mismatch and makes that tab current again, so the user sees
    // where the refusal came from.
    QVERIFY(!window.ApplyAll());
    QCOMPARE(window.CurrentTab(), int(pages::PreferenceTab::kPhoneLock));
    QCOMPARE(BoxTexts(dialogs), QStringList{"The phone lock passwords do not match!"});
    Type(lock.Field(pages::PhoneLockField::kVerifyPassword), "55");
    QVERIFY(window.ApplyAll());
    QCOMPARE(settings.CommittedNumber(pages::kRowChangePhoneLockPw), pages::kEnable);

    // Simulates the end of an import. The lock tab is reset on screen, and the committed change
    // flag and password are reset as well, not just the working values.
    window.OnImportFinished();
    QVERIFY(!lock.ChangeBox().isChecked());
    QCOMPARE(lock.Field(pages::PhoneLockField::kNewPassword).text(), QString());
    QCOMPARE(settings.CommittedNumber(pages::kRowChangePhoneLockPw), pages::kDisable);
    QCOMPARE(settings.CommittedText(pages::kRowPhoneLockPw), "");
  }

  // The phone settings branch of the wizard, page by page: each stores what it shows.
  void wizardPhoneSettingsBranchStoresEachPage() {
    PhoneSettings settings;
    FakePageDialogs dialogs;
    CPreferencePages window(settings, dialogs);
    window.RefreshAll();
    // The wizard starts on its main menu with the phone settings choice preselected. The first
    // Next opens that branch at its display message page.
    CConfigWizard wizard(window, dialogs,
                         pages::MainMenuChoiceForTab(int(pages::PreferenceTab::kPhoneSettings)));
    wizard.show();
    wizard.Next();
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardDisplayMessages));
    QWidget& messages = *wizard.Page(pages::kWizardDisplayMessages);
    // The greeting field starts from the default settings, so the wizard page is filled before the
    // user types anything.
    QCOMPARE(Child<CFilterEdit>(messages, "greetingEdit").text(), QString("Velto Systems"));
    // "Sixteen chars!!!" has 16 characters. The field holds at most 15, so the last "!" never
    // arrives and "Sixteen chars!!" is stored.
    Type(messages, "greetingEdit", "Sixteen chars!!!");  // the 16th is dropped
    Type(messages, "welcomeEdit", "Welcome ");
    // The refused character never reaches the field, so Next stores "Welcome " with its trailing
    // space intact.
    TypeCharacter(Child<CFilterEdit>(messages, "welcomeEdit"), QString::fromUtf8("\xC3\xA9"));
    wizard.Next();
    QCOMPARE(settings.WorkingText(pages::kRowDispGreetingMsg), "Sixteen chars!!");
    QCOMPARE(settings.WorkingText(pages::kRowDispWelcomeMsg), "Welcome ");

    // Next passes the ring tone page unchanged and moves on to the firmware page.
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardRingTone));
    wizard.Next();
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardFirmwareImage));
    QWidget& firmware = *wizard.Page(pages::kWizardFirmwareImage);
    auto& image = Child<CFilterEdit>(firmware, "imageEdit");
    auto& browse = Child<QPushButton>(firmware, "imageBrowseButton");
    // The image path and Browse stay disabled until Upgrade is checked, so no file can be chosen
    // while the upgrade is off.
    QVERIFY(!image.isEnabled() && !browse.isEnabled());
    Child<QCheckBox>(firmware, "upgradeCheck").click();
    QVERIFY(image.isEnabled() && browse.isEnabled());
    dialogs.files = {"/images/p006.bin"};
    browse.click();
    QCOMPARE(dialogs.dialogs.back().filter, std::string("Firmware Image Files (*.bin)"));
    QVERIFY(dialogs.dialogs.back().mustExist);
    wizard.Next();
    QCOMPARE(settings.WorkingNumber(pages::kRowNewFirmwareUpgrade), pages::kEnable);
    QCOMPARE(settings.WorkingText(pages::kRowNewFirmwareFilename), "/images/p006.bin");

    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardVdp));
    QWidget& vdp = *wizard.Page(pages::kWizardVdp);
    // VDP starts enabled, so this click turns it off. The page still stores both numbers on Next.
    Child<QCheckBox>(vdp, "vdpCheck").click();
    // A value above 65535 is held at the maximum while it is typed. For TTL, "2x56" loses the x,
    // and the resulting 256 is held at 255.
    Type(vdp, "vdpIntervalEdit", "70000");  // above the maximum while typing
    QCOMPARE(Child<CFilterEdit>(vdp, "vdpIntervalEdit").text(), QString("65535"));
    Type(vdp, "vdpTtlEdit", "2x56");
    QCOMPARE(Child<CFilterEdit>(vdp, "vdpTtlEdit").text(), QString("255"));
    wizard.Next();
    QCOMPARE(settings.WorkingNumber(pages::kRowVdpEnable), pages::kDisable);
    QCOMPARE(settings.WorkingNumber(pages::kRowVdpTransmitInterval), 65535);
    QCOMPARE(settings.WorkingNumber(pages::kRowVdpTtl), 255);

    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardSoftkeys));
    QWidget& softkeys = *wizard.Page(pages::kWizardSoftkeys);
    Choose(Child<QComboBox>(softkeys, "softkeyIdleList"), 1);
    Choose(Child<QComboBox>(softkeys, "softkeyCallUpList"), 1);
    wizard.Next();
    QCOMPARE(settings.WorkingNumber(pages::kRowSoftKeyIdle), 1);
    QCOMPARE(settings.WorkingNumber(pages::kRowSoftkeyCallUp), 1);

    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardBackLight));
    // The back light page is the last page of this branch, so Next is labelled Finish, and
    // finishing returns to the main menu.
    QCOMPARE(wizard.Button("nextButton").text(), QString("&Finish"));
    QWidget& light = *wizard.Page(pages::kWizardBackLight);
    Child<QRadioButton>(light, "backLightOffRadio").click();
    Choose(Child<QComboBox>(light, "keylockList"), 2);
    wizard.Next();
    QCOMPARE(settings.WorkingNumber(pages::kRowBackLightType), 1);
    QCOMPARE(settings.WorkingNumber(pages::kRowKeypadLockType), 2);
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardMainMenu));

    // The tab shows what the wizard stored.
    QCOMPARE(window.PhoneSettingsTab().Field(pages::PhoneSettingsField::kVdpInterval).text(),
             QString("65535"));
    QVERIFY(window.PhoneSettingsTab().HasChanges());
  }

  // The ring tone page copies the tab's list the first time only; its path reads the list
  // into the window; a chosen tone changes the page alone until it is stored.
  void wizardRingTonePage() {
    const QString list = WriteFile("wizard/ringlist.xml", kRingList);
    PhoneSettings settings;
    FakePageDialogs dialogs;
    CPreferencePages window(settings, dialogs);
    window.RefreshAll();
    PhoneSettingsPage& tab = window.PhoneSettingsTab();
    dialogs.files = {list.toStdString()};
    // The tab reads the ring list and selects "Chime" before the wizard exists. The ring tone page
    // must copy that list and selection when it is first shown.
    Child<QPushButton>(tab, "ringListBrowseButton").click();
    Choose(tab.RingToneList(), 3);  // Chime

    CConfigWizard wizard(window, dialogs,
                         pages::MainMenuChoiceForTab(int(pages::PreferenceTab::kPhoneSettings)));
    wizard.show();
    // Two Nexts lead from the main menu, through the display message page, to the ring tone page.
    wizard.Next();
    wizard.Next();
    auto& page = static_cast<WizardRingTonePage&>(*wizard.Page(pages::kWizardRingTone));
    QCOMPARE(Items(page.RingToneList()), (QStringList{"Ring 1", "Ring 2", "Bell", "Chime"}));
    QCOMPARE(page.RingToneList().currentIndex(), 3);
    QCOMPARE(page.CurrentRingTone(), QString("Chime"));
    QCOMPARE(page.PathField().text(), list);
    QCOMPARE(Items(page.OutputList()), (QStringList{"Headset", "Speaker"}));
    QCOMPARE(page.OutputList().currentText(), QString("Speaker"));

    // Output is written at once; a chosen tone only changes the page.
    Choose(page.OutputList(), 0);
    QCOMPARE(settings.WorkingNumber(pages::kRowRingToneOutput), 0);
    Choose(page.RingToneList(), 2);
    QCOMPARE(page.CurrentRingTone(), QString("Bell"));
    // FilePath resolves the tone's bare file name against the folder of the page's list file.
    QCOMPARE(QString::fromStdString(page.FilePath()), kFolder + "/wizard/bell.raw");
    QCOMPARE(settings.WorkingText(pages::kRowRingToneName), "Chime");

    // Store: the name and path, the index at most 3, the tone file left alone.
    wizard.Next();
    QCOMPARE(settings.WorkingText(pages::kRowRingToneName), "Bell");
    QCOMPARE(settings.WorkingNumber(pages::kRowRingToneIndex), 4);  // the tab's refresh found it
    QCOMPARE(QString::fromStdString(std::string(settings.WorkingText(pages::kRowRingToneFile))),
             kFolder + "/wizard/bell.raw");
    QCOMPARE(tab.RingToneList().currentText(), QString("Bell"));

    // Back on the page it keeps its own list; a path that does not read leaves the
    // built-in tones and the current name.
    wizard.Back();
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardRingTone));
    QCOMPARE(page.RingToneList().currentText(), QString("Bell"));
    // A path that cannot be read is stored as the local list name without any box. The list falls
    // back to the built-in tones plus the current tone name.
    Type(page.PathField(), kFolder + "/none.xml");
    QCOMPARE(Items(page.RingToneList()), (QStringList{"Ring 1", "Ring 2", "Bell"}));
    QCOMPARE(
        QString::fromStdString(std::string(settings.WorkingText(pages::kRowLocalRingListFilename))),
        kFolder + "/none.xml");
    QVERIFY(dialogs.messages.shown.empty());
    // Choosing a built-in tone and storing it replaces both the index and the name.
    Choose(page.RingToneList(), 1);
    wizard.Next();
    QCOMPARE(settings.WorkingNumber(pages::kRowRingToneIndex), 2);
    QCOMPARE(settings.WorkingText(pages::kRowRingToneName), "Ring 2");
  }

  // The phone lock page refuses differing passwords and stays; once stored, the tab's
  // verification follows its new password so that Apply succeeds.
  void wizardPhoneLockPage() {
    PhoneSettings settings;
    FakePageDialogs dialogs;
    CPreferencePages window(settings, dialogs);
    window.RefreshAll();
    CConfigWizard wizard(window, dialogs,
                         pages::MainMenuChoiceForTab(int(pages::PreferenceTab::kPhoneLock)));
    wizard.show();
    wizard.Next();
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardPhoneLock));
    auto& page = static_cast<WizardPhoneLockPage&>(*wizard.Page(pages::kWizardPhoneLock));
    // Lock Enable and Change Password are both turned on, and then two different passwords are
    // typed.
    page.LockEnableBox().click();
    page.ChangeBox().click();
    Type(page.Field(pages::PhoneLockField::kNewPassword), "1234");
    Type(page.Field(pages::PhoneLockField::kVerifyPassword), "1243");
    // Next refuses the mismatch and stays on the page. Cancel refuses in the same way and leaves
    // the wizard open, and the bare BoxTexts call discards the second box.
    wizard.Next();
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardPhoneLock));
    QCOMPARE(BoxTexts(dialogs), QStringList{"The phone lock passwords do not match!"});
    wizard.reject();  // Cancel refuses alike
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardPhoneLock));
    QVERIFY(wizard.isVisible());
    BoxTexts(dialogs);

    // Once both passwords match, Next stores the page. The tab then mirrors both boxes and both
    // fields, so the window's own mismatch check passes on ApplyAll.
    Type(page.Field(pages::PhoneLockField::kVerifyPassword), "1234");
    wizard.Next();
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardMainMenu));
    PhoneLockPage& tab = window.PhoneLock();
    QVERIFY(tab.LockEnableBox().isChecked() && tab.ChangeBox().isChecked());
    QCOMPARE(tab.Field(pages::PhoneLockField::kNewPassword).text(), QString("1234"));
    QCOMPARE(tab.Field(pages::PhoneLockField::kVerifyPassword).text(), QString("1234"));
    QVERIFY(window.ApplyAll());
    QCOMPARE(settings.CommittedText(pages::kRowPhoneLockPw), "1234");
  }
};

// QTEST_MAIN builds the QApplication and runs each private slot in order. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(PhonePagesWidgetsTest)
#include "phone_pages_widgets_test.moc"
