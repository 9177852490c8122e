/*
 * Widget tests for the phone book tab, the preferences window and the configuration wizard, run
 * against PhoneSettings and FakePageDialogs, which records message boxes and file dialog requests
 * and returns queued answers. Helpers write phone book records straight into the settings rows,
 * read names back from the panel's table or from the document, and type or click as a user would.
 * RecordingPage fills every tab of a window and writes each call into one shared log, so the order
 * in which ApplyAll, HasChanges, tab selection and the Edit menu reach pages can be compared. The
 * wizard tests walk the phone book branch and check that the wizard's copy comes back into the
 * window's tab and the settings.
 */
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include "editors/config_wizard.h"
#include "editors/filter_edit.h"
#include "editors/phone_book_page.h"
#include "editors/preference_pages.h"
#include "editors/wizard_menu_page.h"
#include "editors/wizard_phone_book_page.h"
#include "fake_page_dialogs.h"
#include "settings/phone_settings.h"

using namespace mivo;
using namespace mivo::editors;
using mivo::editors::testing::FakePageDialogs;

namespace {

// A per-process temp folder, named with the process id, that holds the CSV files. cleanupTestCase
// removes it together with its contents.
const QString kTestFolder = QDir::tempPath() + "/mivo-editors-widgets-" +
                            QString::number(QCoreApplication::applicationPid());

// A page that records what the window asks of it, into a log shared by all pages.
class RecordingPage final : public CPreferencePage {
 public:
  // m_log refers to a list owned by the test, so that list must outlive every page. refuse sets
  // what StoreIntoDocument returns, and changes sets what HasChanges returns.
  RecordingPage(QString name, QStringList& log, bool refuse = false, bool changes = false)
      : m_name(std::move(name)), m_log(log), m_refuse(refuse), m_changes(changes) {}
  void RefreshFromDocument() override { m_log << "refresh " + m_name; }
  bool StoreIntoDocument() override {
    m_log << "store " + m_name;
    return !m_refuse;
  }
  // The method is const yet still appends to the log. This works because m_log is a reference, and
  // const does not reach the list it refers to.
  bool HasChanges() const override {
    m_log << "changes " + m_name;
    return m_changes;
  }
  void OnDocumentSaved() override { m_log << "saved " + m_name; }
  void OnEditCut() override { m_log << "cut " + m_name; }
  void OnEditCopy() override { m_log << "copy " + m_name; }
  void OnEditPaste() override { m_log << "paste " + m_name; }

 private:
  QString m_name;
  QStringList& m_log;
  bool m_refuse;
  bool m_changes;
};

// Sets the record count, then writes each record at kRowPhBookFirst + kRowsPerRecord * i: the name
// in its first row and the number "100 + i" in the next. For example, the second name goes at
// kRowPhBookFirst + kRowsPerRecord with number "101". Rows past the new count are left untouched.
void PutEntries(PhoneSettings& settings, const QStringList& names) {
  settings.SetWorkingNumber(kRowPhBookCount, static_cast<int32_t>(names.size()));
  for (int i = 0; i < names.size(); ++i) {
    const int row = kRowPhBookFirst + kRowsPerRecord * i;
    settings.SetWorkingText(row, names[i].toStdString());
    settings.SetWorkingText(row + 1, std::to_string(100 + i));
  }
}

// Takes column 0 of each table row in display order, so comparisons also check sorting.
QStringList Names(const PhoneBookPanel& panel) {
  QStringList names;
  for (int row = 0; row < panel.List().rowCount(); ++row)
    names << panel.List().item(row, 0)->text();
  return names;
}

// Reads only the working count and the name row of each record, which is the layout PutEntries
// writes.
QStringList DocumentNames(const PhoneSettings& settings) {
  QStringList names;
  for (int i = 0; i < settings.WorkingNumber(kRowPhBookCount); ++i) {
    names << QString::fromStdString(
        std::string(settings.WorkingText(kRowPhBookFirst + kRowsPerRecord * i)));
  }
  return names;
}

// Types into a field as the user does: focus in it, its text replaced.
void Type(PhoneBookPanel& panel, pages::PhoneBookField field, const QString& text) {
  CFilterEdit& edit = panel.Field(field);
  edit.setFocus();
  edit.selectAll();
  // Backspace removes the selected text, so an empty string leaves the field empty. keyClicks then
  // passes every character through the field's filter.
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClicks(&edit, text);
}

// visualItemRect is in viewport coordinates, so the click goes to the viewport at the center of
// the row's first cell.
void ClickRow(PhoneBookPanel& panel, int row) {
  QTableWidget& list = panel.List();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                    list.visualItemRect(list.item(row, 0)).center());
}

QPushButton& Button(QWidget& parent, const char* name) {
  return *parent.findChild<QPushButton*>(name);
}

QString FieldText(const PhoneBookPanel& panel, pages::PhoneBookField field) {
  return panel.Field(field).text();
}

// Unlike a draining helper, this one leaves the recorded boxes in place. Each result includes
// every box shown so far, which is why later checks look at back().
QStringList BoxTexts(const FakePageDialogs& dialogs) {
  QStringList texts;
  for (const std::string& text : dialogs.messages.Texts()) texts << QString::fromStdString(text);
  return texts;
}

}  // namespace

class PreferenceWidgetsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QDir().mkpath(kTestFolder); }
  void cleanupTestCase() { QDir(kTestFolder).removeRecursively(); }

  void phoneBookTabEditsTheListThroughItsFields() {
    PhoneSettings settings;
    // One record, "doc", exists in the document before the page is refreshed.
    PutEntries(settings, {"doc"});
    FakePageDialogs dialogs;
    PhoneBookPage page(settings, dialogs);
    page.resize(800, 500);
    page.show();
    PhoneBookPanel& panel = page.Panel();
    page.RefreshFromDocument();
    QCOMPARE(Names(panel), QStringList{"doc"});
    QVERIFY(!page.HasChanges());

    // Add: typed characters outside the number set never reach the field; rows in name order.
    Type(panel, pages::PhoneBookField::kName, "Zed");
    Type(panel, pages::PhoneBookField::kOffice, "12a#");
    QCOMPARE(FieldText(panel, pages::PhoneBookField::kOffice), QString("12#"));
    QTest::mouseClick(&Button(page, "addButton"), Qt::LeftButton);
    QCOMPARE(Names(panel), (QStringList{"doc", "Zed"}));
    QCOMPARE(FieldText(panel, pages::PhoneBookField::kName), QString());
    QCOMPARE(page.window()->focusWidget(), &panel.Field(pages::PhoneBookField::kName));
    QVERIFY(page.HasChanges());

    // No number: refused, the fields keep their texts.
    Type(panel, pages::PhoneBookField::kName, "adam");
    QTest::mouseClick(&Button(page, "addButton"), Qt::LeftButton);
    QCOMPARE(BoxTexts(dialogs), QStringList{"Phone Number Required!"});
    QCOMPARE(FieldText(panel, pages::PhoneBookField::kName), QString("adam"));
    Type(panel, pages::PhoneBookField::kCell, "5");
    QTest::mouseClick(&Button(page, "addButton"), Qt::LeftButton);
    // "adam" sorts before "doc" and "Zed", so the order ignores case. A case-sensitive order would
    // put "Zed" first.
    QCOMPARE(Names(panel), (QStringList{"adam", "doc", "Zed"}));

    // Select a row, change it, Modify: trimmed, back in name order, "Item Saved!".
    ClickRow(panel, 2);
    QCOMPARE(FieldText(panel, pages::PhoneBookField::kOffice), QString("12#"));
    Type(panel, pages::PhoneBookField::kName, " Bea ");
    QTest::mouseClick(&Button(page, "modifyButton"), Qt::LeftButton);
    QCOMPARE(Names(panel), (QStringList{"adam", "Bea", "doc"}));
    QCOMPARE(dialogs.messages.shown.back().text, std::string("Item Saved!"));
    QCOMPARE(dialogs.messages.shown.back().icon, MessageIcon::kInformation);

    // Delete the selected row.
    ClickRow(panel, 0);
    QTest::mouseClick(&Button(page, "deleteButton"), Qt::LeftButton);
    QCOMPARE(Names(panel), (QStringList{"Bea", "doc"}));
    QCOMPARE(FieldText(panel, pages::PhoneBookField::kName), QString());

    // Store writes the list in its order; a refresh keeps the modified list; reload after
    // an import takes the document's list whatever the flag says.
    QVERIFY(page.StoreIntoDocument());
    QCOMPARE(DocumentNames(settings), (QStringList{"Bea", "doc"}));
    PutEntries(settings, {"phone"});
    page.RefreshFromDocument();
    QCOMPARE(Names(panel), (QStringList{"Bea", "doc"}));
    page.ReloadAfterImport();
    QCOMPARE(Names(panel), QStringList{"phone"});
  }

  // The page is never shown or refreshed, so it starts with an empty list.
  void phoneBookTabLoadsAndSavesThroughFileDialogs() {
    PhoneSettings settings;
    FakePageDialogs dialogs;
    PhoneBookPage page(settings, dialogs);
    PhoneBookPanel& panel = page.Panel();

    // Save on an empty list shows the box and opens no file dialog, so no dialog kind is recorded.
    QTest::mouseClick(&Button(page, "saveButton"), Qt::LeftButton);
    QCOMPARE(BoxTexts(dialogs), QStringList{"Phone Book is empty!"});
    QVERIFY(dialogs.kinds.empty());

    const QString csv = kTestFolder + "/book.csv";
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Name:b,O-Num:2,H-Num:,C_Num:,eMail:\r\nName:a,O-Num:,H-Num:1,C_Num:,eMail:x@y\r\n");
    file.close();
    // The first queued answer, nullopt, is a cancelled dialog that leaves the list empty and
    // unchanged. The second answer loads the file.
    dialogs.files = {std::nullopt, csv.toStdString()};
    QTest::mouseClick(&Button(page, "loadButton"), Qt::LeftButton);  // cancelled
    QVERIFY(Names(panel).isEmpty());
    QVERIFY(!page.HasChanges());
    QTest::mouseClick(&Button(page, "loadButton"), Qt::LeftButton);
    // Loaded rows are sorted by name and count as changes. The open dialog does not require an
    // existing file.
    QCOMPARE(Names(panel), (QStringList{"a", "b"}));
    QVERIFY(page.HasChanges());
    QCOMPARE(dialogs.kinds, (std::vector<std::string>{"open", "open"}));
    QCOMPARE(dialogs.dialogs.back().defaultName, std::string());
    QCOMPARE(dialogs.dialogs.back().filter, std::string("CSV Files(*.csv)"));
    QVERIFY(!dialogs.dialogs.back().mustExist);  // a new name is created and reported empty

    // A spreadsheet's table with a column the phone book lacks: the box says what was
    // expected and the list stays.
    const QString sheet = kTestFolder + "/sheet.csv";
    QFile sheetFile(sheet);
    QVERIFY(sheetFile.open(QIODevice::WriteOnly));
    sheetFile.write("Name,Company,Mobile\r\nAnn,Velto,1\r\n");
    sheetFile.close();
    dialogs.files = {sheet.toStdString()};
    QTest::mouseClick(&Button(page, "loadButton"), Qt::LeftButton);
    QVERIFY(BoxTexts(dialogs).back().endsWith(
        "\n\nThe first row names the columns, but \"Company\" is none of the phone book's: Name, "
        "Office, Home, Cell, Email."));
    QCOMPARE(Names(panel), (QStringList{"a", "b"}));

    // Save writes the rows in list order in the same labelled format, with CRLF line endings, and
    // offers "PhoneBook.csv" as the default name.
    const QString saved = kTestFolder + "/saved.csv";
    dialogs.files = {saved.toStdString()};
    QTest::mouseClick(&Button(page, "saveButton"), Qt::LeftButton);
    QCOMPARE(dialogs.dialogs.back().defaultName, std::string("PhoneBook.csv"));
    QFile written(saved);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("Name:a,O-Num:,H-Num:1,C_Num:,eMail:x@y\r\n"
                                           "Name:b,O-Num:2,H-Num:,C_Num:,eMail:\r\n"));
  }

  void editMenuActsOnTheFocusedField() {
    PhoneSettings settings;
    FakePageDialogs dialogs;
    PhoneBookPage page(settings, dialogs);
    PhoneBookPanel& panel = page.Panel();
    CFilterEdit& office = panel.Field(pages::PhoneBookField::kOffice);
    Type(panel, pages::PhoneBookField::kOffice, "123");

    QApplication::clipboard()->setText("unchanged");
    // Neither copy nor cut has a selection to act on, so the clipboard is untouched.
    page.OnEditCopy();  // no selection: nothing
    page.OnEditCut();
    QCOMPARE(QApplication::clipboard()->text(), QString("unchanged"));
    office.selectAll();
    page.OnEditCut();
    QCOMPARE(QApplication::clipboard()->text(), QString("123"));
    QCOMPARE(office.text(), QString());

    // Paste is cleaned to the field's characters and goes through the change check.
    QApplication::clipboard()->setText("9-8*7");
    page.OnEditPaste();
    QCOMPARE(office.text(), QString("98*7"));
    QVERIFY(dialogs.messages.shown.empty());

    // Without a focused field of the page nothing happens.
    panel.List().setFocus();
    page.OnEditPaste();
    QCOMPARE(office.text(), QString("98*7"));
  }

  void windowAppliesInOrderAndBringsTheRefusingTabForward() {
    PhoneSettings settings;
    FakePageDialogs dialogs;
    CPreferencePages window(settings, dialogs);
    QStringList log;
    // names is indexed by tab value. Only the network profile page refuses to store and reports
    // changes.
    const char* names[] = {"network", "phone", "user", "lock", "book", "speed"};
    for (int tab = 0; tab < pages::kPreferenceTabCount; ++tab) {
      window.SetPage(
          pages::PreferenceTab(tab),
          new RecordingPage(names[tab], log, tab == int(pages::PreferenceTab::kNetworkProfile),
                            tab == int(pages::PreferenceTab::kNetworkProfile)));
    }
    QCOMPARE(window.findChild<QTabWidget*>()->tabText(int(pages::PreferenceTab::kPhoneBook)),
             QString("Phone Book"));
    QCOMPARE(window.CurrentTab(), 0);
    window.SelectTab(pages::PreferenceTab::kSpeedDial);
    // SelectTab refreshes only the tab it shows. Tabs that are not shown receive nothing.
    QCOMPARE(log, QStringList{"refresh speed"});  // the tab shown is refreshed

    log.clear();
    QVERIFY(!window.ApplyAll());
    // ApplyAll stores pages in a fixed order and stops at the first refusal: phone, then lock,
    // then network. The refusing page is refreshed and brought forward, and user, book and speed
    // are never stored.
    QCOMPARE(log, (QStringList{"store phone", "store lock", "store network", "refresh network"}));
    QCOMPARE(window.CurrentTab(), int(pages::PreferenceTab::kNetworkProfile));

    log.clear();
    // HasChanges asks the pages in its own order, which differs from the order ApplyAll uses.
    QVERIFY(window.HasChanges());
    QCOMPARE(log, (QStringList{"changes phone", "changes lock", "changes book", "changes user",
                               "changes speed", "changes network"}));

    // The Edit menu goes to the current tab's page only.
    log.clear();
    window.SelectTab(pages::PreferenceTab::kUserProfile);
    window.OnEditCut();
    window.OnEditCopy();
    window.OnEditPaste();
    QCOMPARE(log, (QStringList{"refresh user", "cut user", "copy user", "paste user"}));

    // A window whose pages all accept applies every page.
    PhoneSettings other;
    CPreferencePages plain(other, dialogs);
    QVERIFY(plain.ApplyAll());
    QVERIFY(!plain.HasChanges());
    QSignalSpy closing(&plain, &CPreferencePages::closeRequested);
    QSignalSpy exporting(&plain, &CPreferencePages::exportRequested);
    QTest::mouseClick(&Button(plain, "closeButton"), Qt::LeftButton);
    QTest::mouseClick(&Button(plain, "exportButton"), Qt::LeftButton);
    QCOMPARE(closing.count(), 1);
    QCOMPARE(exporting.count(), 1);
    QVERIFY(Button(plain, "applyButton").isHidden());
  }

  void wizardWalksThePhoneBookBranch() {
    PhoneSettings settings;
    PutEntries(settings, {"doc"});
    FakePageDialogs dialogs;
    CPreferencePages window(settings, dialogs);
    window.RefreshAll();
    // An unsaved change on the tab goes into the wizard's copy.
    PhoneBookPanel& tab = window.PhoneBook().Panel();
    // Add puts a row on the tab without storing it. The wizard's copy below must still include
    // "tab".
    Type(tab, pages::PhoneBookField::kName, "tab");
    Type(tab, pages::PhoneBookField::kOffice, "1");
    tab.Add();

    CConfigWizard wizard(window, dialogs,
                         pages::MainMenuChoiceForTab(int(pages::PreferenceTab::kPhoneBook)));
    // The wizard opens on its main menu, with Back hidden and Import shown. The menu choice for
    // the phone book tab is 3.
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardMainMenu));
    QCOMPARE(wizard.Caption(), QString("Configuration Wizard "));
    QVERIFY(wizard.Button("backButton").isHidden());
    QVERIFY(!wizard.Button("importButton").isHidden());
    auto* menu = static_cast<CWizardMenuPage*>(wizard.Page(pages::kWizardMainMenu));
    QCOMPARE(menu->Choice(), 3);  // " Phone  Book"

    wizard.Next();
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardPhoneBook));
    QCOMPARE(wizard.Caption(), QString("Phone Book"));
    QCOMPARE(wizard.Button("nextButton").text(), QString("&Finish"));
    QVERIFY(!wizard.Button("backButton").isHidden());
    QVERIFY(wizard.Button("exportButton").isHidden());
    auto& page = static_cast<WizardPhoneBookPage&>(*wizard.Page(pages::kWizardPhoneBook));
    QCOMPARE(Names(page.Panel()), (QStringList{"doc", "tab"}));

    // The wizard's edits reach the tab even though the tab holds changes of its own, so
    // Apply writes them; emptying the list is kept too.
    Type(page.Panel(), pages::PhoneBookField::kName, "wiz");
    Type(page.Panel(), pages::PhoneBookField::kHome, "2");
    page.Panel().Add();
    wizard.Next();
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardMainMenu));
    QCOMPARE(menu->Choice(), 5);  // the choice below " Phone  Book" on screen
    QCOMPARE(Names(tab), (QStringList{"doc", "tab", "wiz"}));
    QCOMPARE(DocumentNames(settings), (QStringList{"doc", "tab", "wiz"}));

    menu->Preselect(3);
    wizard.Next();
    // Each pass selects the first row and deletes it, so three passes empty the three-row list.
    for (int i = 0; i < 3; ++i) {
      page.Panel().List().selectRow(0);
      page.Panel().Delete();
    }
    // Back stores the page as Next does. The emptied list reaches the tab, and ApplyAll writes a
    // count of 0.
    wizard.Back();
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardMainMenu));
    QCOMPARE(menu->Choice(), 3);
    QVERIFY(window.PhoneBook().IsEmpty());
    QVERIFY(window.ApplyAll());
    QCOMPARE(settings.WorkingNumber(kRowPhBookCount), 0);

    // Cancel on the phone book page stores it before the wizard closes.
    wizard.Next();
    Type(page.Panel(), pages::PhoneBookField::kName, "last");
    Type(page.Panel(), pages::PhoneBookField::kCell, "3");
    page.Panel().Add();
    // Cancel on this page stores its list before closing, so both the document and the tab hold
    // only "last".
    wizard.reject();
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
    QCOMPARE(DocumentNames(settings), QStringList{"last"});
    QCOMPARE(Names(tab), QStringList{"last"});
  }

  // A page shows under its caption; an identifier outside the table is refused; the main
  // menu's Import and Export reach the window.
  void wizardShowsPagesWithTheirCaptionAndRefusesUnknownOnes() {
    PhoneSettings settings;
    FakePageDialogs dialogs;
    CPreferencePages window(settings, dialogs);
    CConfigWizard wizard(window, dialogs,
                         pages::MainMenuChoiceForTab(int(pages::PreferenceTab::kPhoneSettings)));
    wizard.Next();
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardDisplayMessages));
    QCOMPARE(wizard.Caption(), QString("Phone Settings - Display Message Setup"));
    QCOMPARE(wizard.Button("nextButton").text(), QString("&Next >"));

    // An identifier outside the page table: a message and no page change.
    QVERIFY(!wizard.ShowPage(122));
    QCOMPARE(BoxTexts(dialogs), QStringList{"Error Show Data Format!!"});
    QCOMPARE(wizard.CurrentPageId(), int(pages::kWizardDisplayMessages));

    // Export runs the window's export and closes the wizard as Cancel does.
    QSignalSpy exporting(&window, &CPreferencePages::exportRequested);
    QSignalSpy importing(&window, &CPreferencePages::importRequested);
    wizard.show();
    // Back returns to the main menu, where Import and Export are offered. Import keeps the wizard
    // open, Export closes it, and each signal is emitted once.
    wizard.Back();
    wizard.Import();
    QVERIFY(wizard.isVisible());
    wizard.Export();
    QCOMPARE(importing.count(), 1);
    QCOMPARE(exporting.count(), 1);
    QVERIFY(!wizard.isVisible());
  }
};

// QTEST_MAIN creates the QApplication the widgets need. The .moc include provides the meta-object
// code for the test class declared in this file.
QTEST_MAIN(PreferenceWidgetsTest)
#include "preference_widgets_test.moc"
