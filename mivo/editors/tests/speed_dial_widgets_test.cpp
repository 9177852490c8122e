// The Speed Dial tab, its picker window and the wizard's speed dial page, offscreen.

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "answering_dialogs.h"
#include "editors/config_wizard.h"
#include "editors/filter_edit.h"
#include "editors/phone_book_page.h"
#include "editors/preference_pages.h"
#include "editors/speed_dial_page.h"
#include "editors/speed_dial_picker.h"
#include "editors/wizard_menu_page.h"
#include "editors/wizard_speed_dial_page.h"
#include "settings/phone_settings.h"

using namespace mivo;
using namespace mivo::editors;
using mivo::editors::testing::AnsweringDialogs;

namespace {

QStringList BoxTexts(const AnsweringDialogs& dialogs) {
  QStringList texts;
  for (const std::string& text : dialogs.messages.Texts()) texts << QString::fromStdString(text);
  return texts;
}

QString Working(const PhoneSettings& settings, int key) {
  return QString::fromStdString(std::string(settings.WorkingText(pages::SpeedDialRow(key))));
}

SpeedDialPanel& SpeedDialTab(CPreferencePages& window) {
  return static_cast<SpeedDialPage&>(window.Page(pages::PreferenceTab::kSpeedDial)).Panel();
}

// The phone book tab's entries: Ann without an office number, Bob with one only.
void AddEntries(CPreferencePages& window) {
  PhoneBookPanel& book = window.PhoneBook().Panel();
  const std::array<std::array<const char*, 4>, 2> entries = {
      {{"Bob", "22", "", ""}, {"Ann", "", "5551", "0912*#"}}};
  for (const auto& entry : entries) {
    for (int i = 0; i < 4; ++i) book.Field(pages::PhoneBookField(i)).SetText(entry[size_t(i)]);
    book.Add();
  }
}

// Gives a key's field the focus and waits until the page has selected the key.
void SelectKey(SpeedDialPanel& panel, int key) {
  panel.Field(key).setFocus();
  QTRY_COMPARE(panel.ImportButton().text(), QString("Set Speed Dial %1 Phone Number").arg(key));
}

void ClickCell(SpeedDialPicker& picker, int row, int column) {
  QTableWidget& list = picker.List();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                    list.visualItemRect(list.item(row, column)).center());
}

int PickerCount(const QWidget& parent) {
  return static_cast<int>(parent.findChildren<SpeedDialPicker*>().size());
}

// A shown, active preference window on its Speed Dial tab.
struct Window {
  explicit Window(PhoneSettings& settings) : pages(settings, dialogs) {
    pages.resize(800, 540);
    pages.show();
    pages.activateWindow();
    pages.SelectTab(pages::PreferenceTab::kSpeedDial);
  }
  AnsweringDialogs dialogs;
  CPreferencePages pages;
};

}  // namespace

class SpeedDialWidgetsTest : public QObject {
  Q_OBJECT

 private slots:
  // The key is selected 50 ms after its field got the focus; typing goes through the
  // field's filter and reaches the working value at once.
  void tabSelectsTheFocusedKeyAndTakesTypedNumbers() {
    PhoneSettings settings;
    settings.SetWorkingText(pages::SpeedDialRow(5), "55");
    Window window(settings);
    QVERIFY(QTest::qWaitForWindowActive(&window.pages));
    SpeedDialPanel& panel = SpeedDialTab(window.pages);
    QCOMPARE(panel.Field(5).text(), QString("55"));
    QCOMPARE(panel.Label(5).text(), QString("5"));
    QPushButton& button = panel.ImportButton();
    QCOMPARE(button.text(), QString("Import from Phone Book"));
    QCOMPARE(button.toolTip(),
             QString("Please first move your cursor on a dail number column, then click this "
                     "button"));

    QElapsedTimer clock;
    clock.start();
    panel.Field(4).setFocus();
    QVERIFY(!panel.Logic().SelectedKey());
    QTRY_COMPARE(button.text(), QString("Set Speed Dial 4 Phone Number"));
    QVERIFY(clock.elapsed() >= SpeedDialPanel::kSelectDelayMs - 5);

    // A letter beeps and changes nothing; dial characters go to the working value.
    QTest::keyClicks(&panel.Field(4), "4a*#");
    QCOMPARE(panel.Field(4).text(), QString("4*#"));
    QCOMPARE(Working(settings, 4), QString("4*#"));
    QVERIFY(window.pages.HasChanges());

    // At 23 characters: typing at the end does nothing, elsewhere it overwrites.
    const QString longest = "0123456789*#0123456789*";
    panel.Field(6).setFocus();
    QTest::keyClicks(&panel.Field(6), longest + "5");
    QCOMPARE(Working(settings, 6), longest);
    panel.Field(6).setCursorPosition(3);
    QTest::keyClick(&panel.Field(6), Qt::Key_7);
    QCOMPARE(Working(settings, 6), QString("0127456789*#0123456789*"));
    QTest::keyClick(&panel.Field(6), Qt::Key_Backspace);
    QCOMPARE(Working(settings, 6), QString("012456789*#0123456789*"));

    // The Edit menu on the focused field: a paste is cleaned to the dial characters.
    QApplication::clipboard()->setText("9-8*7");
    panel.Field(7).setFocus();
    window.pages.OnEditPaste();
    QCOMPARE(Working(settings, 7), QString("98*7"));
    panel.Field(7).selectAll();
    window.pages.OnEditCut();
    QCOMPARE(QApplication::clipboard()->text(), QString("98*7"));
    QCOMPARE(Working(settings, 7), QString());
    QVERIFY(window.dialogs.messages.shown.empty());

    // Store writes nothing new; a refresh shows the working values.
    QVERIFY(window.pages.ApplyAll());
    settings.SetWorkingText(pages::SpeedDialRow(9), "9");
    window.pages.RefreshAll();
    QCOMPARE(panel.Field(9).text(), QString("9"));
  }

  // The picker opens only with a phone book and a selected key; it comes up centred,
  // expanding over 500 ms; a second import leaves exactly one.
  void importOpensOnePicker() {
    PhoneSettings settings;
    Window window(settings);
    QVERIFY(QTest::qWaitForWindowActive(&window.pages));
    SpeedDialPanel& panel = SpeedDialTab(window.pages);
    SelectKey(panel, 3);
    QTest::mouseClick(&panel.ImportButton(), Qt::LeftButton);
    QCOMPARE(BoxTexts(window.dialogs), QStringList{"Phone Book is empty!"});
    QCOMPARE(PickerCount(panel), 0);

    AddEntries(window.pages);
    PhoneSettings fresh;
    Window other(fresh);  // no key selected there yet
    AddEntries(other.pages);
    QTest::mouseClick(&SpeedDialTab(other.pages).ImportButton(), Qt::LeftButton);
    QCOMPARE(BoxTexts(other.dialogs), QStringList{"Please select a Speed Dial number."});
    QCOMPARE(PickerCount(other.pages), 0);

    QTest::mouseClick(&panel.ImportButton(), Qt::LeftButton);
    QPointer<SpeedDialPicker> first = panel.Picker();
    QVERIFY(first != nullptr);
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowTitle(), QString("Select Speed Dial Num"));
    QVERIFY(first->width() < 700);  // still expanding
    QTRY_COMPARE(first->size(), QSize(700, 380));
    QVERIFY(
        (first->geometry().center() - window.pages.frameGeometry().center()).manhattanLength() <=
        2);

    // The list: four columns, the phone book tab's rows in its order.
    QTableWidget& list = first->List();
    QCOMPARE(list.columnCount(), 4);
    QCOMPARE(list.horizontalHeaderItem(3)->text(), QString("Cell Number"));
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(list.item(0, 0)->text(), QString("Ann"));
    QCOMPARE(list.item(1, 1)->text(), QString("22"));
    // The middle four fifths of the window.
    QCOMPARE(list.geometry(), QRect(70, 38, 560, 304));

    QTest::mouseClick(&panel.ImportButton(), Qt::LeftButton);
    QVERIFY(panel.Picker() != first);
    QTRY_VERIFY(first == nullptr);
    QCOMPARE(PickerCount(panel), 1);
  }

  void pickerCellsAndConfirmation() {
    PhoneSettings settings;
    Window window(settings);
    QVERIFY(QTest::qWaitForWindowActive(&window.pages));
    AddEntries(window.pages);
    SpeedDialPanel& panel = SpeedDialTab(window.pages);
    SelectKey(panel, 2);
    panel.Import();
    QPointer<SpeedDialPicker> picker = panel.Picker();
    auto& messages = window.dialogs.messages;

    // The Name column asks for a number column; an empty number does nothing.
    ClickCell(*picker, 0, 0);
    QCOMPARE(BoxTexts(window.dialogs),
             QStringList{"Please Click Any Item of \"Office Number\" , \"Home Number\", or "
                         "\"Cell Number\""});
    ClickCell(*picker, 0, 1);
    QCOMPARE(messages.shown.size(), 1u);
    QVERIFY(picker->isVisible());

    // Cancel keeps the picker open and the field as it was.
    ClickCell(*picker, 0, 2);
    QCOMPARE(messages.shown.back().text,
             std::string("Do you want to add Name : Ann , Num : 5551 to Speed Dial ?"));
    QCOMPARE(messages.shown.back().icon, MessageIcon::kWarning);
    QCOMPARE(messages.asked.back(), MessageButtons::kOkCancel);
    QVERIFY(picker->isVisible());
    QCOMPARE(panel.Field(2).text(), QString());

    // The key selected when the number arrives takes it; OK fades the picker out.
    SelectKey(panel, 8);
    messages.answers = {MessageAnswer::kOk};
    QWidget* cells = picker->List().viewport();
    const QPoint cell = picker->List().visualItemRect(picker->List().item(0, 3)).center();
    QTest::mouseClick(cells, Qt::LeftButton, {}, cell);  // a double click: click, double click
    QTest::mouseDClick(cells, Qt::LeftButton, {}, cell);
    QTest::mouseRelease(cells, Qt::LeftButton, {}, cell);
    QCOMPARE(panel.Field(8).text(), QString("0912*#"));
    QCOMPARE(Working(settings, 8), QString("0912*#"));
    QCOMPARE(panel.Field(2).text(), QString());
    QVERIFY(window.pages.HasChanges());
    QCOMPARE(messages.asked.size(), 2u);  // the double click asked once
    QVERIFY(picker->IsClosing());
    QTRY_VERIFY(picker != nullptr && picker->windowOpacity() < 0.5);
    QTRY_VERIFY(picker == nullptr);

    // Closing the page closes the picker.
    panel.Import();
    picker = panel.Picker();
    QVERIFY(picker != nullptr);
    window.pages.SetPage(
        pages::PreferenceTab::kSpeedDial,
        new SpeedDialPage(window.pages.Settings(), window.dialogs, window.pages.PhoneBookSource()));
    QVERIFY(picker == nullptr);
  }

  void wizardPage() {
    PhoneSettings settings;
    settings.SetWorkingText(pages::SpeedDialRow(2), "2");
    Window window(settings);
    CConfigWizard wizard(window.pages, window.dialogs,
                         pages::MainMenuChoiceForTab(int(pages::PreferenceTab::kSpeedDial)));
    wizard.show();
    QVERIFY(QTest::qWaitForWindowActive(&wizard));
    wizard.Next();
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardSpeedDial));
    QCOMPARE(wizard.Caption(), QString("Speed Dial Setup"));
    QCOMPARE(wizard.Button("nextButton").text(), QString("&Finish"));
    auto& page = static_cast<WizardSpeedDialPage&>(*wizard.Page(pages::kWizardSpeedDial));
    SpeedDialPanel& panel = page.Panel();
    QCOMPARE(panel.Label(2).text(), QString("Speed  Dial 2 :"));
    QCOMPARE(panel.Label(9).text(), QString("Speed  Dial 9 :"));
    QCOMPARE(panel.Field(2).text(), QString("2"));
    QCOMPARE(panel.ImportButton().toolTip(),
             QString("Please first move your cursor on a dail number column, then click......"));

    // The key is asked for before the phone book.
    panel.Import();
    SelectKey(panel, 3);
    panel.Import();
    QCOMPARE(BoxTexts(window.dialogs),
             (QStringList{"Please select a Speed Dial number.", "Phone Book is empty!"}));

    // The page looks at the phone book as it was when it was shown.
    AddEntries(window.pages);
    panel.Import();
    QCOMPARE(PickerCount(panel), 0);
    wizard.Back();
    wizard.Next();
    panel.Import();
    QVERIFY(panel.Picker() != nullptr);
    QCOMPARE(panel.Picker()->Form(), PickerForm::kWizard);
    QCOMPARE(panel.Picker()->size(), QSize(700, 380));  // no opening animation
    window.dialogs.messages.answers = {MessageAnswer::kOk};
    ClickCell(*panel.Picker(), 1, 1);
    QCOMPARE(panel.Field(3).text(), QString("22"));
    QCOMPARE(Working(settings, 3), QString());  // until the page is stored

    // No change check: typing is the only filter; Ctrl+V pastes.
    panel.Field(4).setFocus();
    QTest::keyClicks(&panel.Field(4), "4x4");
    QApplication::clipboard()->setText("#1");
    QTest::keyClick(&panel.Field(4), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(panel.Field(4).text(), QString("44#1"));
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardSpeedDial));
    QVERIFY(wizard.isVisible());
    const size_t shown = window.dialogs.messages.shown.size();

    // Finish stores all eight numbers; the tab shows them and knows of the change. A picker
    // still open closes as the wizard leaves the page.
    panel.Field(2).selectAll();
    QTest::keyClick(&panel.Field(2), Qt::Key_Backspace);
    panel.Import();
    QPointer<SpeedDialPicker> open = panel.Picker();
    QVERIFY(open != nullptr);
    wizard.Next();
    QTRY_VERIFY(open == nullptr);
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardMainMenu));
    QCOMPARE(static_cast<CWizardMenuPage*>(wizard.Page(pages::kWizardMainMenu))->Choice(), 0);
    QCOMPARE(Working(settings, 2), QString());
    QCOMPARE(Working(settings, 3), QString("22"));
    QCOMPARE(Working(settings, 4), QString("44#1"));
    QCOMPARE(SpeedDialTab(window.pages).Field(4).text(), QString("44#1"));
    QVERIFY(window.pages.Page(pages::PreferenceTab::kSpeedDial).HasChanges());
    QCOMPARE(window.dialogs.messages.shown.size(), shown);
    wizard.reject();
  }
};

QTEST_MAIN(SpeedDialWidgetsTest)
#include "speed_dial_widgets_test.moc"
