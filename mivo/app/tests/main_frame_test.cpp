// The main window: menus, toolbar, status bar, enabling rules, View toggles, and what the
// Log History and Current Phone Settings windows do when closed.

#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QToolBar>
#include <set>

#include "app/link_listeners.h"
#include "app/log_history_view.h"
#include "app/phone_preference.h"
#include "app/safe_changes.h"
#include "app/status_panes.h"
#include "app_fixture.h"
#include "editors/preference_pages.h"
#include "link/phone_link_status.h"
#include "link/qt/link_session.h"

namespace mivo::app::testing {

class MainFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName("mivo-main-frame-tests");
    QApplication::setOrganizationName("mivo-tests");
  }

  // Maximised over the screen at every start, also when the profile holds the geometry an
  // earlier version saved (here a window below the screen's bottom edge).
  void theWindowStartsMaximisedWhateverTheProfileHolds() {
    QWidget earlier;
    earlier.setGeometry(40, 900, 640, 480);
    QSettings().setValue("Settings/MainFrameGeometry", earlier.saveGeometry());
    TempFolder folder;
    ScriptedDialogs dialogs;
    AppOptions options;
    options.endpoints.phoneAddress = "127.0.0.1";
    options.endpoints.phonePort = ClosedLoopbackPort();
    options.endpoints.addressOverridden = true;
    options.adminStorePath = (folder / "admin-password").string();
    options.runStartupSequence = false;
    CMivoApp app(std::move(options), dialogs);
    QVERIFY(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    QVERIFY(frame.isMaximized());
    QCOMPARE(frame.size(), frame.screen()->availableGeometry().size());
    QSettings().clear();
  }

  void menusFollowTheTable() {
    AppFixture fixture;
    QStringList titles;
    for (QAction* menu : fixture.Frame().menuBar()->actions()) titles << menu->text();
    QCOMPARE(titles, (QStringList{"&File", "&Edit", "&View", "&Connection", "&Window", "&Help"}));
    const QMenu* file = fixture.Frame().menuBar()->actions().first()->menu();
    QStringList entries;
    for (QAction* action : file->actions()) {
      if (!action->isSeparator() && action->isVisible()) entries << action->text();
    }
    QCOMPARE(entries, (QStringList{"&New", "&Open...", "&Save", "Save &As...", "E&xit"}));
    QCOMPARE(fixture.Action(kCommandFileNew)->shortcut(), QKeySequence("Ctrl+N"));
    QCOMPARE(fixture.Action(kCommandWizard)->shortcut(), QKeySequence("Ctrl+W"));
    QCOMPARE(fixture.Action(kCommandEditPaste)->shortcuts(),
             (QList<QKeySequence>{QKeySequence("Ctrl+V"), QKeySequence("Shift+Ins")}));
    QCOMPARE(fixture.Action(kCommandFileNew)->statusTip(), QString("New Phone Preference Window"));
    QCOMPARE(fixture.Action(kCommandFileNew)->toolTip(), QString("New"));
  }

  // New, Open, Save | Cut, Copy, Paste, Wizard | Login, Logout, Upload | About; every
  // button has a picture and a tool tip.
  void toolbarHasItsButtonsWithPictures() {
    AppFixture fixture;
    const auto* toolBar = fixture.Frame().findChild<QToolBar*>("ToolBar128");
    QVERIFY(toolBar != nullptr);
    QStringList buttons;
    for (QAction* action : toolBar->actions()) {
      if (action->isSeparator()) {
        buttons << "|";
        continue;
      }
      buttons << action->toolTip();
      QVERIFY2(!action->icon().isNull(), qPrintable(action->text()));
      QVERIFY(!action->icon().pixmap(24, 24).toImage().isNull());
    }
    QCOMPARE(buttons.join(' '), QString("New Open Save | Cut Copy Paste Wizard | Login Logout "
                                        "Upload Firmware Image | About"));
  }

  void statusBarShowsStateAndClock() {
    AppFixture fixture;
    const auto* line = fixture.Frame().findChild<CLineStatusPane*>("LineStatus");
    QVERIFY(line != nullptr);
    QCOMPARE(line->Text(), QString("Off-Line"));
    QCOMPARE(line->CircleColour(), QColor(255, 0, 0));
    QVERIFY(fixture.Frame().findChild<QWidget*>("ProgressBarPane") != nullptr);
    QCOMPARE(fixture.Frame().findChild<QWidget*>("ClockPane")->width(), 400);
    QVERIFY(QRegularExpression(R"(^Local Time : \d\d/\d\d/\d{4}   \d\d:\d\d:\d\d$)")
                .match(fixture.Frame().ClockText())
                .hasMatch());
  }

  // What the program waits for from the phone stands in the blank pane; a command's tip
  // takes the pane while it shows and gives it back.
  void statusBarTellsWhatThePhoneIsAwaitedFor() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    auto* pane = fixture.Frame().findChild<QLabel*>("MessagePane");
    QVERIFY(pane != nullptr);
    QCOMPARE(pane->text(), QString());
    link::PhoneLink& link = fixture.app->Session()->link();
    link.SetWaitPrompt(link::WaitSource::kOperation, "Waiting for the phone...");
    QCOMPARE(pane->text(), QString("Waiting for the phone..."));
    QCOMPARE(pane->toolTip(), QString("Waiting for the phone..."));
    QStatusTipEvent tip("Open an existing document");
    QApplication::sendEvent(&fixture.Frame(), &tip);
    QCOMPARE(pane->text(), QString("Open an existing document"));
    QStatusTipEvent gone("");
    QApplication::sendEvent(&fixture.Frame(), &gone);
    QCOMPARE(pane->text(), QString("Waiting for the phone..."));
    link.SetWaitPrompt(link::WaitSource::kOperation, "");
    QCOMPARE(pane->text(), QString());
  }

  // Login and Logout by link state; Save, Save As, Cut, Copy and Paste by the active
  // window (after start-up).
  void enablingRulesByStateAndActiveWindow() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    QVERIFY(!fixture.Action(kCommandFileSave)->isEnabled());  // Log History or none active
    fixture.app->OnFileNew();
    QCOMPARE(fixture.Active()->CommandId(), kCommandPhonePreference);
    CChildFrame* preference = fixture.Active()->Frame();
    CChildFrame* log = fixture.FrameOf(kCommandLogHistory);
    link::PhoneLink& phone = fixture.app->Session()->link();
    const std::vector<std::pair<bool, bool>> expected = {
        {true, false}, {false, false}, {true, false}, {true, false}, {false, true}, {true, false},
        {false, true}, {false, true},  {false, true}, {false, true}, {false, true}};
    for (int state = 0; state <= 10; ++state) {
      phone.SetLinkState(static_cast<link::PhoneLinkState>(state));
      const auto [login, logout] = expected[static_cast<std::size_t>(state)];
      QCOMPARE(fixture.Action(kCommandLogin)->isEnabled(), login);
      QCOMPARE(fixture.Action(kCommandLogout)->isEnabled(), logout);
      for (CChildFrame* active : {preference, log}) {
        fixture.Frame().Client().setActiveSubWindow(active);
        const bool document = active == preference;
        for (int id : {kCommandFileSave, kCommandFileSaveAs, kCommandEditCut, kCommandEditCopy,
                       kCommandEditPaste}) {
          QVERIFY2(fixture.Action(id)->isEnabled() == document,
                   qPrintable(QString("state %1 command %2").arg(state).arg(id)));
        }
        QVERIFY(fixture.Action(kCommandFileNew)->isEnabled());
        QVERIFY(fixture.Action(kCommandAppAbout)->isEnabled());
      }
    }
  }

  // What hears the link besides the windows is on the program's one list of listeners: no
  // view of the document poses as a window without a frame to hear it.
  void theLinkIsHeardThroughOneList() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    fixture.app->OnFileNew();
    QVERIFY(!fixture.app->Document().Views().empty());
    for (CMivoFormView* view : fixture.app->Document().Views()) {
      QVERIFY2(view->Frame() != nullptr, qPrintable(QString::number(view->CommandId())));
      QVERIFY(fixture.app->Listeners().Contains(*view));
    }
    QVERIFY(fixture.app->Listeners().Contains(fixture.app->SafeChanges()));
    QVERIFY(fixture.app->Listeners().Contains(fixture.app->AutoImport()));
    // A closed window leaves the list at once, though it is deleted only later.
    CChildFrame* frame = fixture.FrameOf(kCommandPhonePreference);
    QVERIFY(frame != nullptr);
    CMivoFormView* closed = frame->View();
    fixture.dialogs.answers = {MessageAnswer::kNo};  // not saved
    QVERIFY(frame->close());
    QVERIFY(!fixture.app->Listeners().Contains(*closed));
    Settle();
  }

  // Every command of the menus, the toolbar and the keyboard has exactly one handler, and
  // no handler waits for a command that has no entry in the table.
  void everyCommandHasOneHandler() {
    AppFixture fixture;
    const CommandRegistry& commands = fixture.Frame().Commands();
    std::set<int> table;
    for (const CommandInfo& command : CommandTable()) {
      table.insert(command.id);
      QVERIFY2(commands.Registrations(command.id) == 1, qPrintable(QString::number(command.id)));
    }
    for (const MenuInfo& menu : MenuTable()) {
      for (int id : menu.commands) QVERIFY(id <= 0 || table.contains(id));
    }
    for (int id : ToolbarTable()) QVERIFY(id == 0 || table.contains(id));
    const std::vector<int> registered = commands.Ids();
    QCOMPARE(std::set<int>(registered.begin(), registered.end()), table);
  }

  // The rules of the commands that need the phone or a preference window: Compare with
  // Phone only On-Line on an active preference window; the commands whose handler checks
  // for themselves stay enabled off-line.
  void enablingRulesOfThePhoneCommands() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    fixture.app->OnFileNew();
    CChildFrame* preference = fixture.Active()->Frame();
    CChildFrame* log = fixture.FrameOf(kCommandLogHistory);
    using enum link::PhoneLinkState;
    struct Case {
      link::PhoneLinkState state;
      CChildFrame* active;
      int command;
      bool enabled;
    };
    const Case cases[] = {
        {Offline, preference, kCommandCompareWithPhone, false},
        {Online, preference, kCommandCompareWithPhone, true},
        {Online, log, kCommandCompareWithPhone, false},
        {ExportSending, preference, kCommandCompareWithPhone, false},
        {Offline, log, kCommandWizard, true},
        {Offline, log, kCommandChangeAdminPassword, true},
        {Offline, log, kCommandResetFactory, true},
        {Offline, log, kCommandUploadFirmware, true},
        {Offline, log, kCommandSafeChangesOptions, true},
    };
    for (const Case& check : cases) {
      fixture.app->Session()->link().SetLinkState(check.state);
      fixture.Frame().Client().setActiveSubWindow(check.active);
      QVERIFY2(fixture.Action(check.command)->isEnabled() == check.enabled,
               qPrintable(QString("state %1 command %2")
                              .arg(static_cast<int>(check.state))
                              .arg(check.command)));
    }
  }

  // A window that comes forward over a maximised preference window (the Login window of a
  // reconnect) leaves it maximised, and once that window has gone the first click on the
  // preference window reaches its control instead of maximising it again.
  void aMaximisedWindowStaysSoUnderTheLoginWindow() {
    AppFixture fixture;
    fixture.Frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&fixture.Frame()));
    fixture.app->OnFileNew();
    auto* document = static_cast<CPhonePreference*>(fixture.Active());
    CChildFrame* preference = document->Frame();
    preference->showMaximized();
    const QRect maximised = preference->geometry();
    CMivoFormView* login = fixture.Frame().OpenWindow(CMivoObjectID::Window(), kCommandLogin);
    QVERIFY(login != nullptr);
    QVERIFY(preference->isMaximized());
    CChildFrame* loginFrame = login->Frame();
    loginFrame->hide();  // as a successful login does: hidden, then closed
    loginFrame->close();
    Settle();
    QVERIFY(preference->isMaximized());
    auto* tabs = document->findChild<QTabBar*>();
    QTest::mouseClick(tabs, Qt::LeftButton, {},
                      tabs->tabRect(int(pages::PreferenceTab::kPhoneBook)).center());
    QCOMPARE(document->Pages().CurrentTab(), int(pages::PreferenceTab::kPhoneBook));
    QCOMPARE(preference->geometry().topLeft(), maximised.topLeft());
  }

  // New preference windows are cascaded in a main window of 1024x768: each one a title
  // bar's height down and right of the one before, the whole window in the area.
  void newPreferenceWindowsAreCascaded() {
    AppFixture fixture;
    fixture.Frame().showNormal();
    fixture.Frame().setGeometry(0, 0, 1024, 768);
    QList<QPoint> places;
    for (int window = 0; window < 3; ++window) {
      fixture.app->OnFileNew();
      CChildFrame* frame = fixture.Active()->Frame();
      QVERIFY(fixture.Frame().Client().viewport()->rect().contains(frame->geometry()));
      places << frame->pos();
    }
    const QPoint step = places[1] - places[0];
    QVERIFY(step.x() > 10 && step.x() == step.y());
    QCOMPARE(places[2] - places[1], step);
  }

  // Start-up opens both windows (Log History minimised); the View entries hide a visible
  // window and show, restore and activate a hidden one; closing either only minimises it.
  void viewTogglesAndCloseOnlyMinimises() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    CChildFrame* log = fixture.FrameOf(kCommandLogHistory);
    CChildFrame* current = fixture.FrameOf(kCommandCurrentSettings);
    QVERIFY(log != nullptr && current != nullptr);
    QVERIFY(log->isMinimized());
    QVERIFY(fixture.Action(kCommandLogHistory)->isChecked());

    fixture.Frame().ExecuteCommand(kCommandLogHistory);
    QVERIFY(log->isHidden());
    QVERIFY(!fixture.Action(kCommandLogHistory)->isChecked());
    fixture.Frame().ExecuteCommand(kCommandLogHistory);
    QVERIFY(!log->isHidden());
    QVERIFY(!log->isMinimized());
    QCOMPARE(fixture.Frame().Client().activeSubWindow(), log);
    QVERIFY(fixture.Action(kCommandLogHistory)->isChecked());

    for (CChildFrame* frame : {log, current}) {
      frame->close();
      Settle();
      QVERIFY(frame->isMinimized());
    }
    QCOMPARE(fixture.Count(kCommandLogHistory), 1);
    QCOMPARE(fixture.Count(kCommandCurrentSettings), 1);
  }

  // The list's four columns, their widths and the margins that follow a resize; rows newest
  // first, refilled on every entry.
  void logHistoryWindowLayoutAndRows() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    auto* view =
        static_cast<CLogHistoryView*>(fixture.app->Document().FindView(kCommandLogHistory));
    fixture.app->Ports().AddLogEntry(LogType::kFileOpened, "/a/PhoneCNF.txt", "", "Velto 5837");
    fixture.app->Ports().AddLogEntry(LogType::kImport, "", "", "Velto 5837");
    QTreeWidget& list = view->List();
    QCOMPARE(list.headerItem()->text(1), QString("Phone MAC"));
    for (int column = 0; column < 4; ++column) {
      QCOMPARE(list.columnWidth(column), CLogHistoryView::kColumnWidths[column]);
    }
    QCOMPARE(list.topLevelItemCount(), 2);
    QCOMPARE(list.topLevelItem(0)->text(3), QString("Import settings"));
    QCOMPARE(list.topLevelItem(1)->text(1), QString("(Off-Line)"));
    QCOMPARE(list.topLevelItem(1)->text(2), QString("Configuration"));
    fixture.Frame().OpenWindow(CMivoObjectID::Window(), kCommandLogHistory);
    view->Frame()->resize(720, 460);
    Settle();
    QCOMPARE(list.geometry(), QRect(10, 50, view->width() - 40, view->height() - 80));
  }
};

}  // namespace mivo::app::testing

QTEST_MAIN(mivo::app::testing::MainFrameTest)
#include "main_frame_test.moc"
