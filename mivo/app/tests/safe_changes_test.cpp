// Safe changes in the windows: the Changes on the Phone window's model, the Options, and
// against phonesim on loopback Compare with Phone, the export with its backup, read-back
// and security question, Phone History and a restore through Open as Document.

#include "app/safe_changes.h"

#include <sqlite3.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <set>

#include "app/changes_window.h"
#include "app/phone_history_view.h"
#include "app/phone_preference.h"
#include "app/preference_transfers.h"
#include "app/safe_changes_options.h"
#include "app/safe_changes_texts.h"
#include "app/safe_transfers.h"
#include "app/upload_image_view.h"
#include "changes/settings_text.h"
#include "editors/filter_edit.h"
#include "editors/preference_page.h"
#include "editors/preference_pages.h"
#include "history/store_location.h"
#include "operations/operation_texts.h"
#include "phone_fixture.h"
#include "testsupport/temp_folder.h"

namespace mivo::app::testing {
namespace {

constexpr int kLimitMs = kPhoneLimitMs;
using operations::GuardedOutcome;

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The captions of the tree's top-level items, and of the children of one.
QStringList TopLevel(const QTreeWidget& tree) {
  QStringList captions;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) captions << tree.topLevelItem(i)->text(0);
  return captions;
}
QStringList Rows(const QTreeWidgetItem& group) {
  QStringList rows;
  for (int i = 0; i < group.childCount(); ++i) {
    const QTreeWidgetItem* item = group.child(i);
    rows << (item->text(0) + "|" + item->text(1) + "|" + item->text(2));
  }
  return rows;
}

// A top-level window's picture in a frame like a window manager's: its caption in a title
// bar drawn by the style, as the preference windows' title bars are, and a border. An
// offscreen grab has neither.
QPixmap Framed(QWidget& top, const QIcon& icon) {
  const QPixmap inside = top.grab();
  QStyle& style = *top.style();
  QStyleOptionTitleBar bar;
  bar.initFrom(&top);
  bar.text = top.windowTitle();
  bar.icon = icon;
  bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
  bar.subControls = QStyle::SC_TitleBarLabel | QStyle::SC_TitleBarSysMenu;
  bar.titleBarState = QStyle::State_Active;  // the style reads the state here
  bar.state |= QStyle::State_Active;
  const int height = style.pixelMetric(QStyle::PM_TitleBarHeight, &bar, &top);
  const int border =
      std::max(1, style.pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &top));
  QPixmap shot(inside.width() + 2 * border, inside.height() + height + border);
  shot.fill(top.palette().color(QPalette::Window));
  QPainter painter(&shot);
  bar.rect = QRect(0, 0, shot.width(), height);
  style.drawComplexControl(QStyle::CC_TitleBar, &bar, &painter, &top);
  painter.drawPixmap(border, height, inside);
  QStyleOptionFrame frame;
  frame.initFrom(&top);
  frame.rect = shot.rect();
  frame.lineWidth = border;
  frame.state |= QStyle::State_Active;
  style.drawPrimitive(QStyle::PE_FrameWindow, &frame, &painter, &top);
  return shot;
}

// phonesim's state file for settings: every row, security ones included.
std::string StateText(const PhoneSettings& settings) {
  std::string text;
  for (int row = 0; row < settings.RowCount(); ++row) settings.FormatLine(row, text);
  return text;
}

// A phone with profile 1 on WPA with a key, its welcome message "VELTO".
constexpr std::string_view kSecured =
    "Prof1_Authentication=AKM\r\nProf1_PresharedKey=ASCII\r\n"
    "Prof1_KeyASCIIpassword=correct horse\r\nDispWelcomeMsg=VELTO\r\n";

// phonesim holding kSecured in its state file, which it rewrites on every change.
struct SecuredPhone {
  explicit SecuredPhone(std::string_view lines = kSecured)
      : seed(StateText(changes::SettingsFromText(lines))) {
    state.Write("phone.state", seed);
    phone.emplace(std::vector<std::string>{"--state", StatePath()});
  }
  std::string StatePath() const { return state.Path("phone.state"); }
  std::string State() const { return testsupport::ReadFile(StatePath()); }

  TempFolder state;
  std::string seed;  // the state at the start
  std::optional<Phone> phone;
};

struct Fixture : PhoneFixture {
  using PhoneFixture::PhoneFixture;

  // Waits until the window's transfers (a comparison, an export and its read-back) ended.
  static bool Ended(const CPhonePreference& window) {
    if (!QTest::qWaitFor([&] { return !window.Transfers().Running(); }, kLimitMs)) return false;
    Settle();  // what the run shows at its end comes from the event loop
    return true;
  }
  // A new window filled by an import from the phone and saved, so that it holds the phone's
  // settings, security ones included.
  CPhonePreference* ImportedWindow() {
    app->OnFileNew();
    CPhonePreference* window = app->ActiveDocument();
    if (window == nullptr || !window->Save(true)) return nullptr;
    window->RunImport();
    if (!Ended(*window) || !window->Save(true)) return nullptr;
    dialogs.messages.clear();
    return window;
  }
  void Set(CPhonePreference& window, const std::string& name, const std::string& value) {
    PhoneSettings& settings = window.Settings();
    const int row = settings.FindParameter(name);
    QVERIFY(row >= 0);
    QVERIFY(settings.StoreValue(row, value, settings.CheckValue(row, value).itemIndex));
    settings.CommitAll();
    window.OnSettingsReplaced();
  }
  std::vector<history::RevisionInfo> Revisions() {
    history::HistoryStore* store = app->SafeChanges().Store();
    return store != nullptr ? *store->Revisions(app->SafeChanges().PhoneMac())
                            : std::vector<history::RevisionInfo>{};
  }
};

}  // namespace

class SafeChangesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName("mivo-safe-changes-tests");
    QApplication::setOrganizationName("mivo-tests");
    UseSettingsOfThisProcess();
  }

  // Lowering of security first and marked, then the tabs in their order, settings in table
  // order, phone book entries as lines; "No changes" when there is none.
  void changesWindowGroupsByTabWithSecurityFirst() {
    changes::ChangeSet set;
    set.settings = {
        {"Prof1_SSID", false, "velto", "Caf\xE9", ""},
        {"Prof1_Authentication", true, "", "",
         "Profile 1 becomes Open: the phone then joins the network without authentication"},
        {"DispWelcomeMsg", false, "VELTO", "HELLO", ""},
    };
    set.phoneBook = {{changes::RecordChange::kAdded, {}, {{"Ann", "100", "", "", ""}}}};
    CChangesWindow window(set, "02:00:00:00:58:37");
    QTreeWidget& tree = window.Tree();
    QCOMPARE(TopLevel(tree),
             (QStringList{"Lowers security", "Network Profile", "Phone Settings", "Phone Book"}));
    QCOMPARE(tree.topLevelItem(0)->child(0)->text(0), Q(set.settings[1].lowers));
    QCOMPARE(Rows(*tree.topLevelItem(1)),
             (QStringList{QString::fromUtf8("Profile 1 / SSID (Prof1_SSID)|velto|Caf\xC3\xA9"),
                          "Profile 1 / Authentication Type (Prof1_Authentication)|"
                          "(security setting, value not shown)|changes"}));
    QCOMPARE(Rows(*tree.topLevelItem(2)),
             QStringList{"Welcome Message (DispWelcomeMsg)|VELTO|HELLO"});
    QCOMPARE(tree.topLevelItem(3)->child(0)->text(0),
             QString("added \"Ann\": Office Number \"100\""));
    // The lowering is marked where it stands in its tab too.
    QVERIFY(tree.topLevelItem(1)->child(1)->foreground(0) !=
            tree.topLevelItem(1)->child(0)->foreground(0));
    QVERIFY(window.Summary().text().contains("4 changes"));
    QVERIFY(window.ExportButton().isDefault());

    CChangesWindow none({}, "02:00:00:00:58:37");
    QVERIFY(none.Summary().text().endsWith(Q(texts::kNoChanges)));
    QCOMPARE(none.Tree().topLevelItemCount(), 0);
    QVERIFY(none.CloseButton().isDefault());
    // Esc closes it.
    none.show();
    QVERIFY(QTest::qWaitForWindowExposed(&none));
    QTest::keyClick(&none, Qt::Key_Escape);
    QVERIFY(!none.isVisible());
  }

  // On by default; the dialog shows and keeps each switch; Cancel keeps nothing.
  void optionsSwitches() {
    QSettings().clear();
    QCOMPARE(SafeChangesOptions::Load(), (SafeChangesOptions{true, true, true}));
    CSafeChangesOptionsDialog dialog(SafeChangesOptions{true, false, true});
    auto boxes = dialog.findChildren<QCheckBox*>();
    QCOMPARE(boxes.size(), 3);
    QVERIFY(boxes[0]->isChecked() && !boxes[1]->isChecked() && boxes[2]->isChecked());
    boxes[0]->setChecked(false);
    QCOMPARE(dialog.Options(), (SafeChangesOptions{false, false, true}));
    QVERIFY(!dialog.Options().backup && dialog.Options().AnyOn());
    dialog.Options().Save();
    QCOMPARE(SafeChangesOptions::Load(), (SafeChangesOptions{false, false, true}));
    QVERIFY(!(SafeChangesOptions{false, false, false}.AnyOn()));
    QSettings().clear();
  }

  // The store chosen in the dialog: this PC's file or a shared store, never a location with
  // a password (the dialog stays open and says why); Phone History and the audit rows then
  // use it, from the next use on; mivo --store wins over it.
  void optionsChooseTheStore() {
    QSettings().clear();
    unsetenv("MIVO_STORE");
    QCOMPARE(QString::fromStdString(SavedStoreLocation()), QString());
    CSafeChangesOptionsDialog dialog(SafeChangesOptions{}, "");
    auto* file = dialog.findChild<QRadioButton*>("storeFile");
    auto* shared = dialog.findChild<QRadioButton*>("storeShared");
    auto* location = dialog.findChild<QLineEdit*>("storeLocation");
    auto* problem = dialog.findChild<QLabel*>("storeProblem");
    QVERIFY(file && shared && location && problem);
    QVERIFY(file->isChecked() && !location->isEnabled());
    dialog.show();
    shared->setChecked(true);
    QVERIFY(location->isEnabled());
    struct Refused {
      const char* location;
      std::string_view says;
    };
    for (const Refused& refused : {Refused{"", texts::kOptionStoreMissing},
                                   Refused{"postgresql://bench:s3cret@db/mivo", "holds a password"},
                                   Refused{"host=db port", "cannot be read"}}) {
      location->setText(refused.location);
      dialog.accept();
      QVERIFY2(dialog.isVisible(), refused.location);
      QVERIFY2(problem->isVisibleTo(&dialog) && problem->text().contains(Q(refused.says)),
               qPrintable(problem->text()));
      QVERIFY(!problem->text().contains("s3cret"));
    }
    location->setText(" service=mivo ");
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(QString::fromStdString(dialog.StoreLocation()), QString("service=mivo"));
    CSafeChangesOptionsDialog again(SafeChangesOptions{}, "service=mivo");
    QVERIFY(again.findChild<QRadioButton*>("storeShared")->isChecked());
    QCOMPARE(again.findChild<QLineEdit*>("storeLocation")->text(), QString("service=mivo"));

    // The saved choice is where the program's store is: a server that is not there (a
    // Unix socket folder that does not exist) is tried and named; --store wins over it.
    AppFixture fixture;
    CSafeChanges& safe = fixture.app->SafeChanges();
    QVERIFY2(safe.Store() != nullptr, safe.StoreProblem().c_str());
    SaveStoreLocation("host=" + fixture.folder.Path("no-server") + " dbname=mivo");
    QVERIFY(safe.Store() == nullptr);
    QVERIFY2(safe.StoreProblem().find("cannot connect to the store") != std::string::npos,
             safe.StoreProblem().c_str());
    safe.SetStoreOption("postgresql://bench:s3cret@localhost/mivo");
    QVERIFY(safe.Store() == nullptr);
    QVERIFY2(safe.StoreProblem().find("holds a password") != std::string::npos,
             safe.StoreProblem().c_str());
    safe.SetStoreOption("");
    SaveStoreLocation("");
    QVERIFY2(safe.Store() != nullptr, safe.StoreProblem().c_str());
    QSettings().clear();
  }

  // mivo --store: Phone History and the audit rows use the store it names, not the file.
  void storeOptionNamesTheStore() {
    AppFixture fixture;
    CSafeChanges& safe = fixture.app->SafeChanges();
    safe.SetStoreOption("postgresql://bench:s3cret@localhost/mivo");
    QVERIFY(safe.Store() == nullptr);
    QVERIFY2(safe.StoreProblem().find("holds a password") != std::string::npos,
             safe.StoreProblem().c_str());
    safe.SetStoreOption("");
    QVERIFY2(safe.Store() != nullptr, safe.StoreProblem().c_str());
  }

  // Compare shows exactly the edited setting; Export from the window keeps a backup, sends,
  // reads back; Phone History shows both revisions and their difference; the backup opened
  // as a document and exported brings the phone back to its state file.
  void compareExportHistoryRestore() {
    if (std::getenv("PHONESIM") == nullptr) QSKIP("PHONESIM not set");
    SecuredPhone secured;
    const Phone& phone = *secured.phone;
    Fixture fixture(phone);
    QVERIFY(fixture.ConnectAsAdmin());
    CPhonePreference* window = fixture.ImportedWindow();
    QVERIFY(window != nullptr);
    fixture.Set(*window, "DispWelcomeMsg", "HELLO");
    QVERIFY(window->Save(true));

    const int imports = phone.Count("-> CNF import");
    window->RunCompare();
    QVERIFY(Fixture::Ended(*window));
    QCOMPARE(phone.Count("-> CNF import"), imports + 1);
    QCOMPARE(phone.Count("<- REQ upload"), 0);
    CChangesWindow* changes = window->Transfers().Safe()->ChangesWindow();
    QVERIFY(changes != nullptr);
    QCOMPARE(TopLevel(changes->Tree()), QStringList{"Phone Settings"});
    QCOMPARE(Rows(*changes->Tree().topLevelItem(0)),
             QStringList{"Welcome Message (DispWelcomeMsg)|VELTO|HELLO"});

    // Export from it: the window's export; the phone's settings the comparison imported are
    // the backup; one import afterwards reads back.
    fixture.dialogs.answers = {MessageAnswer::kOk};  // the empty phone book
    QTest::mouseClick(&changes->ExportButton(), Qt::LeftButton);
    QVERIFY(Fixture::Ended(*window));
    QCOMPARE(window->Transfers().Safe()->LastRun()->outcome(), GuardedOutcome::kVerified);
    QVERIFY(fixture.dialogs.MessageTexts().contains(Q(operations::texts::kUploadSucceeded)));
    QCOMPARE(phone.Count("<- REQ upload"), 1);
    QCOMPARE(phone.Count("-> CNF import"), imports + 2);
    {
      const std::string now = secured.State();
      const auto at = now.find("DispWelcomeMsg");
      QVERIFY2(now.find("DispWelcomeMsg=HELLO") != std::string::npos,
               now.substr(at == std::string::npos ? 0 : at, 60).c_str());
    }
    std::vector<history::RevisionInfo> revisions = fixture.Revisions();
    QCOMPARE(revisions.size(), std::size_t{2});
    QCOMPARE(QString::fromStdString(revisions[0].operation), QString("backup"));
    QCOMPARE(QString::fromStdString(revisions[1].operation), QString("export"));
    QCOMPARE(QString::fromStdString(revisions[1].result), QString("ok"));
    const auto audit = *fixture.app->SafeChanges().Store()->Audit({});
    QStringList operations;
    for (const history::AuditEntry& entry : audit)
      operations << QString::fromStdString(entry.operation);
    QVERIFY(operations.contains("login") && operations.contains("import"));
    QVERIFY(operations.contains("plan") && operations.contains("export"));
    QCOMPARE(audit.back().changed, std::vector<std::string>{"DispWelcomeMsg"});

    // Phone History: the phone, its two revisions newest first, their difference.
    fixture.Frame().ExecuteCommand(kCommandPhoneHistory);
    auto* history =
        static_cast<CPhoneHistoryView*>(fixture.app->Document().FindView(kCommandPhoneHistory));
    QVERIFY(history != nullptr);
    QCOMPARE(history->Phones().count(), 1);
    QCOMPARE(history->Revisions().topLevelItemCount(), 2);
    QCOMPARE(history->Revisions().topLevelItem(0)->text(2), QString("export"));
    history->Revisions().topLevelItem(0)->setSelected(true);
    history->Revisions().topLevelItem(1)->setSelected(true);
    QCOMPARE(TopLevel(history->Differences()), QStringList{"Phone Settings"});
    QCOMPARE(Rows(*history->Differences().topLevelItem(0)),
             QStringList{"Welcome Message (DispWelcomeMsg)|VELTO|HELLO"});
    QVERIFY(!history->OpenButton().isEnabled());

    // The restore: the backup as a document, exported; no question about security, whose
    // values come back from their digests. The document is named in the user's documents
    // folder after the phone and the revision, never in the program's folder (writable
    // here, where New would name it); a second one of the same revision gets a name of its
    // own.
    TempFolder home;
    std::filesystem::create_directory(home / "Documents");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });
    const auto programFolderFiles = [&] {
      std::set<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(fixture.folder.path())) {
        names.insert(entry.path().filename().string());
      }
      return names;
    };
    const std::set<std::string> before = programFolderFiles();
    history->Revisions().clearSelection();
    history->Revisions().topLevelItem(1)->setSelected(true);
    QVERIFY(history->SettingsText().toPlainText().contains("DispWelcomeMsg=VELTO"));
    history->OpenAsDocument();
    CPhonePreference* restored = fixture.app->ActiveDocument();
    QVERIFY(restored != nullptr && restored != window);
    std::string mac = revisions[0].mac;
    std::replace(mac.begin(), mac.end(), ':', '-');
    const std::string named = home.Path("Documents") + "/Phone " + mac + " revision 1";
    QCOMPARE(QString::fromStdString(restored->Id().path), QString::fromStdString(named + ".txt"));
    QVERIFY(std::filesystem::is_regular_file(named + ".txt"));
    QVERIFY(programFolderFiles() == before);
    history->OpenAsDocument();
    CPhonePreference* again = fixture.app->ActiveDocument();
    QVERIFY(again != nullptr && again != restored);
    QCOMPARE(QString::fromStdString(again->Id().path), QString::fromStdString(named + " (2).txt"));
    again->Frame()->close();
    Settle();
    fixture.app->MainFrame()->findChild<QMdiArea*>()->setActiveSubWindow(restored->Frame());
    QCOMPARE(restored->NewFlag(), 0);
    QVERIFY(!restored->IsModified());
    fixture.dialogs.messages.clear();
    fixture.dialogs.answers = {MessageAnswer::kOk};  // the empty phone book
    restored->RunExport();
    QVERIFY(Fixture::Ended(*restored));
    QCOMPARE(restored->Transfers().Safe()->LastRun()->outcome(), GuardedOutcome::kVerified);
    QVERIFY(!fixture.dialogs.MessageTexts().join("\n").contains("Open"));
    QCOMPARE(secured.State(), secured.seed);
    QCOMPARE(fixture.Revisions().size(), std::size_t{4});
  }

  // Compare shows what the Export sends. An edit not yet saved is compared as the export
  // sends it (it saves the window first, asking), and the window stays marked until then.
  // Exported from Changes on the Phone while that window is the active one, a file with a
  // bad line goes through the setting error dialog.
  void compareShowsWhatTheExportSends() {
    if (std::getenv("PHONESIM") == nullptr) QSKIP("PHONESIM not set");
    SecuredPhone secured;
    const Phone& phone = *secured.phone;
    Fixture fixture(phone);
    QVERIFY(fixture.ConnectAsAdmin());
    CPhonePreference* window = fixture.ImportedWindow();
    QVERIFY(window != nullptr);
    const std::string path = window->Id().path;
    window->Pages().SelectTab(pages::PreferenceTab::kPhoneSettings);
    auto* welcome = window->Pages()
                        .Page(pages::PreferenceTab::kPhoneSettings)
                        .findChild<editors::CFilterEdit*>("welcomeEdit");
    QVERIFY(welcome != nullptr);
    welcome->setFocus();
    welcome->selectAll();
    QTest::keyClick(welcome, Qt::Key_Backspace);
    QTest::keyClicks(welcome, "HELLO");
    QVERIFY(window->IsModified());

    window->RunCompare();
    QVERIFY(Fixture::Ended(*window));
    CChangesWindow* changes = window->Transfers().Safe()->ChangesWindow();
    QVERIFY(changes != nullptr);
    QCOMPARE(Rows(*changes->Tree().topLevelItem(0)),
             QStringList{"Welcome Message (DispWelcomeMsg)|VELTO|HELLO"});
    QVERIFY(window->IsModified());
    QVERIFY(testsupport::ReadFile(path).find("DispWelcomeMsg=VELTO") != std::string::npos);

    changes->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(changes));
    fixture.dialogs.answers = {MessageAnswer::kOk, MessageAnswer::kOk};  // phone book, save
    QTest::mouseClick(&changes->ExportButton(), Qt::LeftButton);
    QVERIFY(Fixture::Ended(*window));
    QCOMPARE(window->Transfers().Safe()->LastRun()->outcome(), GuardedOutcome::kVerified);
    QCOMPARE(fixture.dialogs.MessageTexts().value(1), Q(operations::texts::kSaveBeforeExport));
    QVERIFY(!window->IsModified());
    QVERIFY(secured.State().find("DispWelcomeMsg=HELLO\r\n") != std::string::npos);

    // The file changed outside: the export reads it and asks about its bad line.
    testsupport::WriteFile(path, testsupport::ReadFile(path) + "Bogus=1\r\n");
    window->RunCompare();
    QVERIFY(Fixture::Ended(*window));
    changes = window->Transfers().Safe()->ChangesWindow();
    QVERIFY(changes != nullptr);
    changes->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(changes));
    fixture.dialogs.answers = {MessageAnswer::kOk};  // the empty phone book
    fixture.dialogs.settingAnswers = {{SettingDialogResult::kClose, {}}};
    const int errors = static_cast<int>(fixture.dialogs.settingErrors.size());
    QTest::mouseClick(&changes->ExportButton(), Qt::LeftButton);
    QVERIFY(Fixture::Ended(*window));
    QCOMPARE(static_cast<int>(fixture.dialogs.settingErrors.size()), errors + 1);
    QCOMPARE(window->Transfers().Safe()->LastRun()->outcome(), GuardedOutcome::kStopped);
    QCOMPARE(phone.Count("<- REQ upload"), 1);
  }

  // A saved file never holds security settings: exporting it to a secured phone asks,
  // naming the profile; No sends nothing and keeps no backup. With the question switched
  // off in the Options, the export goes without asking and without a backup when that is
  // off too.
  void securityLoweringExportAsks() {
    if (std::getenv("PHONESIM") == nullptr) QSKIP("PHONESIM not set");
    SecuredPhone secured;
    const Phone& phone = *secured.phone;
    Fixture fixture(phone);
    QVERIFY(fixture.ConnectAsAdmin());
    fixture.app->OnFileNew();
    CPhonePreference* window = fixture.app->ActiveDocument();
    QVERIFY(window != nullptr && window->Save(true));
    fixture.dialogs.messages.clear();
    fixture.dialogs.answers = {MessageAnswer::kOk, MessageAnswer::kNo};  // phone book, Open?
    window->RunExport();
    QVERIFY(Fixture::Ended(*window));
    QCOMPARE(window->Transfers().Safe()->LastRun()->outcome(), GuardedOutcome::kSecurityRefused);
    const QStringList texts = fixture.dialogs.MessageTexts();
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts[1].startsWith("This export would leave network profile 1 of the phone Open"));
    QCOMPARE(fixture.dialogs.messages[1].buttons, MessageButtons::kYesNoDefaultNo);
    QCOMPARE(phone.Count("<- REQ upload"), 0);
    QVERIFY(fixture.Revisions().empty());

    SafeChangesOptions{false, true, false}.Save();
    fixture.dialogs.messages.clear();
    fixture.dialogs.answers = {MessageAnswer::kOk};
    window->RunExport();
    QVERIFY(Fixture::Ended(*window));
    QCOMPARE(window->Transfers().Safe()->LastRun()->outcome(), GuardedOutcome::kVerified);
    QCOMPARE(phone.Count("<- REQ upload"), 1);
    QCOMPARE(fixture.Revisions().size(), std::size_t{1});  // the read-back, no backup
    QCOMPARE(QString::fromStdString(fixture.Revisions()[0].operation), QString("export"));
    QSettings().clear();
  }

  // The phone lock password is guarded as a profile's keys are: a window that never held
  // it asks before its export sends the default; a revision whose lock password the history
  // cannot restore says so when opened as a document, and its export asks as well.
  void lockPasswordIsGuarded() {
    if (std::getenv("PHONESIM") == nullptr) QSKIP("PHONESIM not set");
    SecuredPhone secured(std::string(kSecured) + "PhoneLockPW=1357\r\n");
    const Phone& phone = *secured.phone;
    Fixture fixture(phone);
    QVERIFY(fixture.ConnectAsAdmin());
    fixture.app->OnFileNew();
    CPhonePreference* fresh = fixture.app->ActiveDocument();
    QVERIFY(fresh != nullptr && fresh->Save(true));
    fixture.dialogs.messages.clear();
    fixture.dialogs.answers = {MessageAnswer::kOk, MessageAnswer::kNo};  // phone book, Open?
    fresh->RunExport();
    QVERIFY(Fixture::Ended(*fresh));
    QCOMPARE(fresh->Transfers().Safe()->LastRun()->outcome(), GuardedOutcome::kSecurityRefused);
    QStringList texts = fixture.dialogs.MessageTexts();
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts[1].startsWith("This export would leave network profile 1 and the phone lock "
                                 "password of the phone Open"),
             qPrintable(texts[1]));
    QCOMPARE(phone.Count("<- REQ upload"), 0);

    // Revision 1 is the backup of the phone with 1357, taken by an export that sets 2468
    // (the lock page sends a password only with "Change Password" checked).
    CPhonePreference* window = fixture.ImportedWindow();
    QVERIFY(window != nullptr);
    window->Pages().SelectTab(pages::PreferenceTab::kPhoneLock);
    QWidget& lockPage = window->Pages().Page(pages::PreferenceTab::kPhoneLock);
    lockPage.findChild<QCheckBox*>("changeCheck")->click();
    for (const char* field : {"newPasswordEdit", "verifyPasswordEdit"}) {
      auto* edit = lockPage.findChild<editors::CFilterEdit*>(field);
      QVERIFY(edit != nullptr);
      edit->setFocus();
      QTest::keyClicks(edit, "2468");
    }
    QVERIFY(window->Save(true));
    fixture.dialogs.answers = {MessageAnswer::kOk};  // the empty phone book
    window->RunExport();
    QVERIFY(Fixture::Ended(*window));
    QCOMPARE(window->Transfers().Safe()->LastRun()->outcome(), GuardedOutcome::kVerified);
    QVERIFY(secured.State().find("PhoneLockPW=2468") != std::string::npos);

    fixture.Frame().ExecuteCommand(kCommandPhoneHistory);
    auto* history =
        static_cast<CPhoneHistoryView*>(fixture.app->Document().FindView(kCommandPhoneHistory));
    QVERIFY(history != nullptr);
    QCOMPARE(history->Revisions().topLevelItemCount(), 2);
    history->Revisions().clearSelection();
    history->Revisions().topLevelItem(1)->setSelected(true);
    fixture.dialogs.messages.clear();
    history->OpenAsDocument();
    CPhonePreference* restored = fixture.app->ActiveDocument();
    QVERIFY(restored != nullptr && restored != window);
    texts = fixture.dialogs.MessageTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].startsWith("These security settings of revision 1 could not be restored"),
             qPrintable(texts[0]));
    QVERIFY(texts[0].contains("(PhoneLockPW)"));
    QVERIFY(!texts[0].contains("Prof1_"));

    fixture.dialogs.messages.clear();
    fixture.dialogs.answers = {MessageAnswer::kOk, MessageAnswer::kNo};  // phone book, Open?
    restored->RunExport();
    QVERIFY(Fixture::Ended(*restored));
    QCOMPARE(restored->Transfers().Safe()->LastRun()->outcome(), GuardedOutcome::kSecurityRefused);
    texts = fixture.dialogs.MessageTexts();
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts[1].startsWith("This export would leave the phone lock password of the phone "
                                 "Open"),
             qPrintable(texts[1]));
    QCOMPARE(phone.Count("<- REQ upload"), 1);
    QVERIFY(secured.State().find("PhoneLockPW=2468") != std::string::npos);
  }

  // An audit row the history cannot keep (here no history can be made: its folder's name
  // is taken by a file) is lost, but a warning says which, once the login has ended.
  void lostAuditRowsAreTold() {
    if (std::getenv("PHONESIM") == nullptr) QSKIP("PHONESIM not set");
    const Phone phone;
    Fixture fixture(phone);
    fixture.folder.Write("state", "not a folder");
    QVERIFY(fixture.ConnectAsAdmin());
    QVERIFY(QTest::qWaitFor([&] { return !fixture.dialogs.MessageTexts().isEmpty(); }, kLimitMs));
    const QStringList texts = fixture.dialogs.MessageTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].startsWith("The audit log did not keep:\nlogin, ok: "), qPrintable(texts[0]));
    QCOMPARE(fixture.dialogs.messages[0].icon, MessageIcon::kWarning);
  }

  // A history another process is writing holds no audit row up and stops no event loop:
  // the login's row waits for it and is written once it is free, with no warning.
  void auditRowsWaitForABusyHistory() {
    if (std::getenv("PHONESIM") == nullptr) QSKIP("PHONESIM not set");
    const Phone phone;
    Fixture fixture(phone);
    history::HistoryStore* store = fixture.app->SafeChanges().Store();
    QVERIFY(store != nullptr);
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(fixture.folder.Path("state/history.sqlite").c_str(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QVERIFY(fixture.ConnectAsAdmin());
    QVERIFY(store->Audit({})->empty());
    QCOMPARE(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(other);
    QVERIFY(QTest::qWaitFor([&] { return !store->Audit({})->empty(); }, kLimitMs));
    QCOMPARE(QString::fromStdString(store->Audit({})->front().operation), QString("login"));
    QVERIFY(fixture.dialogs.MessageTexts().isEmpty());
  }

  // Rows still waiting for a busy history when the program closes are not dropped with it:
  // the history is free by then, though no retry has run since, and the close writes them.
  void waitingAuditRowsAreWrittenAtClose() {
    if (std::getenv("PHONESIM") == nullptr) QSKIP("PHONESIM not set");
    const Phone phone;
    Fixture fixture(phone);
    QVERIFY(fixture.app->SafeChanges().Store() != nullptr);
    const std::string path = fixture.folder.Path("state/history.sqlite");
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QVERIFY(fixture.ConnectAsAdmin());
    QVERIFY(fixture.app->SafeChanges().Store()->Audit({})->empty());
    QCOMPARE(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(other);
    fixture.app.reset();
    auto store = history::OpenHistoryStore("");  // this user's history, as the program had it
    QVERIFY2(store, store ? "" : store.error().c_str());
    const auto audit = *(*store)->Audit({});
    QVERIFY(!audit.empty());
    QCOMPARE(QString::fromStdString(audit.front().operation), QString("login"));
    QCOMPARE(QString::fromStdString(audit.front().result), QString("ok"));
    QCOMPARE(QString::fromStdString(audit.front().mac), QString("02:00:00:00:58:37"));
  }

  // An import or a firmware upload that the phone ends with a failure is an audit row with
  // the result mivo-cli writes for it.
  void failedTransfersAreAuditRows() {
    if (std::getenv("PHONESIM") == nullptr) QSKIP("PHONESIM not set");
    for (const bool firmware : {false, true}) {
      const Phone phone(firmware ? std::vector<std::string>{"--fwupgrade-status", "1"}
                                 : std::vector<std::string>{"--import-status", "1"});
      Fixture fixture(phone);
      QVERIFY(fixture.ConnectAsAdmin());
      if (firmware) {
        const std::string image = fixture.folder.Path("P006_NEW.BIN");
        testsupport::WriteFile(image, std::string(600, 'i'));
        fixture.Frame().ExecuteCommand(kCommandUploadFirmware);
        auto* upload =
            qobject_cast<CUploadImage*>(fixture.app->Document().FindView(kCommandUploadFirmware));
        QVERIFY(upload != nullptr);
        upload->findChild<QLineEdit*>("path")->setText(QString::fromStdString(image));
        fixture.dialogs.answers = {MessageAnswer::kOk};  // the reboot question
        upload->findChild<QPushButton*>("ok")->click();
        QVERIFY(QTest::qWaitFor(
            [&] {
              return upload->Upload()->outcome() != operations::FirmwareUpload::Outcome::kRunning;
            },
            kLimitMs));
      } else {
        fixture.app->OnFileNew();
        CPhonePreference* window = fixture.app->ActiveDocument();
        QVERIFY(window != nullptr);
        window->RunImport();
        QVERIFY(Fixture::Ended(*window));
      }
      Settle();
      const auto audit = *fixture.app->SafeChanges().Store()->Audit({});
      QVERIFY(!audit.empty());
      QCOMPARE(QString::fromStdString(audit.back().operation),
               QString(firmware ? "firmware" : "import"));
      QCOMPARE(QString::fromStdString(audit.back().result), QString("phone error"));
      QCOMPARE(QString::fromStdString(audit.back().mac), QString("02:00:00:00:58:37"));
      // The login's row names the phone too, though the phone says its MAC after the login.
      const auto login = std::find_if(audit.begin(), audit.end(),
                                      [](const auto& entry) { return entry.operation == "login"; });
      QVERIFY(login != audit.end());
      QCOMPARE(QString::fromStdString(login->result), QString("ok"));
      QCOMPARE(QString::fromStdString(login->mac), QString("02:00:00:00:58:37"));
    }
  }

  // With MIVO_SCREENSHOT_DIR: Changes on the Phone with a security change, Phone History
  // with a difference and the Options dialog, each on a screen of 1024x768 and 1920x1080.
  void screenshots() {
    const char* folder = std::getenv("MIVO_SCREENSHOT_DIR");
    if (folder == nullptr) QSKIP("MIVO_SCREENSHOT_DIR not set");
    if (std::getenv("PHONESIM") == nullptr) QSKIP("PHONESIM not set");
    SecuredPhone secured;
    const Phone& phone = *secured.phone;
    Fixture fixture(phone);
    QVERIFY(fixture.ConnectAsAdmin());
    // A saved file: no security settings, a greeting of its own.
    fixture.app->OnFileNew();
    CPhonePreference* window = fixture.app->ActiveDocument();
    QVERIFY(window != nullptr);
    fixture.Set(*window, "DispWelcomeMsg", "FRONT DESK");
    fixture.Set(*window, "Prof1_SSID", "office-net");
    QVERIFY(window->Save(true));
    window->RunCompare();
    QVERIFY(Fixture::Ended(*window));
    CChangesWindow* changes = window->Transfers().Safe()->ChangesWindow();
    QVERIFY(changes != nullptr);
    fixture.dialogs.answers = {MessageAnswer::kOk, MessageAnswer::kYes};  // phone book, Open
    window->RunExport();
    QVERIFY(Fixture::Ended(*window));
    fixture.Frame().ExecuteCommand(kCommandPhoneHistory);
    auto* history =
        static_cast<CPhoneHistoryView*>(fixture.app->Document().FindView(kCommandPhoneHistory));
    QVERIFY(history != nullptr && history->Revisions().topLevelItemCount() == 2);
    history->Revisions().topLevelItem(0)->setSelected(true);
    history->Revisions().topLevelItem(1)->setSelected(true);
    CSafeChangesOptionsDialog options(SafeChangesOptions{}, "postgresql://bench1@db.example/mivo");

    for (const QSize screen : {QSize(1024, 768), QSize(1920, 1080)}) {
      const QString size = QString("-%1x%2.png").arg(screen.width()).arg(screen.height());
      fixture.Frame().showNormal();
      fixture.Frame().setGeometry(QRect(QPoint(0, 0), screen));
      history->Frame()->showNormal();
      history->Frame()->setGeometry(
          QRect(QPoint(0, 0), fixture.Frame().Client().viewport()->size()));
      Settle();
      QVERIFY(fixture.Frame().grab().save(folder + QString("/phone-history") + size));
      history->Frame()->showMinimized();
      // A top-level window as it stands over the main window, in its frame.
      const auto over = [&](QWidget& top, const QString& name) {
        Settle();
        QPixmap shot = fixture.Frame().grab();
        const QPixmap framed = Framed(top, window->Frame()->windowIcon());
        QPainter painter(&shot);
        painter.drawPixmap((screen.width() - framed.width()) / 2,
                           (screen.height() - framed.height()) / 2, framed);
        painter.end();
        return shot.save(folder + name + size);
      };
      changes->resize(std::min(screen.width() - 80, 1000), screen.height() * 2 / 3);
      QVERIFY(over(*changes, "/changes-on-the-phone"));
      options.adjustSize();
      QVERIFY(over(options, "/safe-changes-options"));
    }
  }
};

}  // namespace mivo::app::testing

QTEST_MAIN(mivo::app::testing::SafeChangesTest)
#include "safe_changes_test.moc"
