/*
 * Builds the main window from the command, menu and toolbar tables and keeps one QAction per
 * command id. Every action's enabled and checked state is re-derived from the CommandRegistry when
 * a sub-window activates, a menu opens, the toolbar's visibility changes or the link state
 * changes. The status bar holds the link pane, a disabled progress placeholder, a stretching
 * message pane shared by command tips and the wait prompt, and a clock refreshed each second.
 * Recent files are kept in QSettings under one key and mirrored into four actions.
 */
#include "app/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <ctime>

#include "app/app_services.h"
#include "app/app_texts.h"
#include "app/child_frame.h"
#include "app/client_frame.h"
#include "app/command_icons.h"
#include "app/commands.h"
#include "app/link_listeners.h"
#include "app/mivo_doc.h"
#include "app/mivo_form_view.h"
#include "app/phone_preference.h"
#include "app/status_panes.h"
#include "link/phone_link_status.h"
#include "link/qt/link_session.h"
#include "operations/log_history.h"

namespace mivo::app {
namespace {

// Both the stored list and the fixed set of recent-file actions are cut to this size.
constexpr int kMaxRecentFiles = 4;
constexpr int kProgressPaneExtra = 100;
constexpr int kClockPaneWidth = 400;
constexpr const char* kRecentFilesKey = "Recent File List";

// Converts by the view's explicit length, so a view that is not null-terminated still converts
// correctly.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CMainFrame::CMainFrame(AppServices& app, MainFrameHost& host)
    : m_app(app), m_host(host), m_client(new CClientFrame(this)) {
  setObjectName("MainFrame");
  setWindowTitle(Text(texts::kAppName));
  setWindowIcon(ProgramIcon());
  // Child windows larger than the client area scroll it instead of growing the main
  // window past the screen (a window's minimum size would otherwise push the status bar
  // out of sight).
  m_client->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_client->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A window that comes forward (the Login window after a reconnect) keeps its own state; a
  // maximised one behind it stays maximised, so a click on it later is not spent on
  // maximising it again.
  m_client->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
  setCentralWidget(m_client);
  connect(m_client, &QMdiArea::subWindowActivated, this, [this] { UpdateCommandUi(); });

  CreateActions();
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();
  // Handlers and rules are registered once every action exists, and the UpdateCommandUi call below
  // sets each action from them.
  RegisterCommands();

  m_clock.setObjectName("Timer16");
  connect(&m_clock, &QTimer::timeout, this, [this] { OnTimerClock(); });
  m_clock.start(kClockPeriodMs);
  // Called once straight away, so the clock pane is not blank during the first second.
  OnTimerClock();
  UpdateCommandUi();
  // Registered last, so link notifications only reach a fully built window. The destructor removes
  // it first.
  m_app.Listeners().Add(*this);
}

CMainFrame::~CMainFrame() {
  m_app.Listeners().Remove(*this);
  // The child windows go with the client area; nothing is to be refreshed meanwhile.
  m_client->disconnect(this);
  // Disconnecting stops subWindowActivated and visibilityChanged from calling UpdateCommandUi
  // while the child windows are torn down.
  m_toolBar->disconnect(this);
  m_clock.stop();
}

QAction* CMainFrame::Action(int commandId) const {
  const auto found = m_actions.find(commandId);
  return found == m_actions.end() ? nullptr : found->second;
}

void CMainFrame::CreateActions() {
  for (const CommandInfo& command : CommandTable()) {
    // Only the part of the menu text before a tab is kept. The status text's first line becomes
    // the status tip and its second line the tool tip. For example, "Open a file\nOpen" gives the
    // status tip "Open a file" and the tool tip "Open".
    const QString menuText = Text(command.menuText).section('\t', 0, 0);
    auto* action = new QAction(CommandIconFor(command.icon), menuText, this);
    action->setObjectName(QString("Command%1").arg(command.id));
    const QString status = Text(command.statusText);
    action->setStatusTip(status.section('\n', 0, 0));
    action->setToolTip(status.section('\n', 1, 1));
    QList<QKeySequence> shortcuts;
    // Shortcuts are separated by "; " and each one is parsed by QKeySequence; empty pieces are
    // skipped.
    for (const QString& keys : Text(command.shortcuts).split("; ", Qt::SkipEmptyParts)) {
      shortcuts << QKeySequence(keys);
    }
    action->setShortcuts(shortcuts);
    action->setCheckable(command.checkable);
    connect(action, &QAction::triggered, this, [this, id = command.id] { ExecuteCommand(id); });
    addAction(action);  // shortcuts work also for commands in no menu
    m_actions[command.id] = action;
  }
  // Each recent-file action carries its path in its data, and triggering it opens that path
  // through the application.
  for (int i = 0; i < kMaxRecentFiles; ++i) {
    auto* action = new QAction(this);
    action->setObjectName(QString("RecentFile%1").arg(i + 1));
    action->setVisible(false);
    connect(action, &QAction::triggered, this,
            [this, action] { m_app.OpenDocumentFile(action->data().toString().toStdString()); });
    m_recentActions.push_back(action);
  }
}

void CMainFrame::CreateMenus() {
  for (const MenuInfo& info : MenuTable()) {
    QMenu* menu = menuBar()->addMenu(Text(info.title));
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandUi(); });
    // The Window menu is recognised by Cascade being its first command. Its list of open windows
    // is rebuilt each time it opens.
    if (info.commands.front() == kCommandWindowCascade) m_windowMenu = menu;
    for (int id : info.commands) {
      // Id 0 adds a separator. kRecentFilesSlot is where the recent-file actions and their own
      // separator go, and the menu holding that slot becomes m_fileMenu.
      if (id == 0) {
        menu->addSeparator();
      } else if (id == kRecentFilesSlot) {
        for (QAction* action : m_recentActions) menu->addAction(action);
        m_recentSeparator = menu->addSeparator();
        m_fileMenu = menu;
      } else {
        menu->addAction(Action(id));
      }
    }
  }
  // Runs once the menus exist, so the recent-file separator already exists when its visibility is
  // set.
  UpdateRecentFileActions();
  connect(m_windowMenu, &QMenu::aboutToShow, this, [this] { UpdateWindowMenu(); });
}

// The previous list, its separator included, is deleted first, so entries never pile up. Hidden
// sub-windows, such as a Login window that is closing, are left out. Windows 1 to 9 get an
// &-accelerator, and titles are elided in the middle to 480 pixels.
void CMainFrame::UpdateWindowMenu() {
  for (QAction* action : m_windowActions) {
    m_windowMenu->removeAction(action);
    delete action;
  }
  m_windowActions.clear();
  const QList<QMdiSubWindow*> windows = m_client->subWindowList();
  int number = 0;
  for (QMdiSubWindow* window : windows) {
    if (window->isHidden()) continue;
    if (number == 0) m_windowActions.push_back(m_windowMenu->addSeparator());
    ++number;
    const QString title = fontMetrics().elidedText(window->windowTitle(), Qt::ElideMiddle, 480);
    QAction* action =
        m_windowMenu->addAction(number < 10 ? QString("&%1 %2").arg(number).arg(title) : title);
    action->setCheckable(true);
    action->setChecked(window == m_client->activeSubWindow());
    // The QPointer makes the entry do nothing if its window has been destroyed since the menu was
    // built. A minimised window is restored before it is activated.
    connect(action, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(window)] {
      if (window == nullptr) return;
      if (window->isMinimized()) window->showNormal();
      m_client->setActiveSubWindow(window);
    });
    m_windowActions.push_back(action);
  }
}

void CMainFrame::CreateToolBar() {
  m_toolBar = addToolBar("Standard");
  m_toolBar->setObjectName("ToolBar128");
  m_toolBar->setMovable(false);
  m_toolBar->setIconSize(QSize(24, 24));
  for (int id : ToolbarTable()) {
    if (id == 0)
      m_toolBar->addSeparator();
    else
      m_toolBar->addAction(Action(id));
  }
  connect(m_toolBar, &QToolBar::visibilityChanged, this, [this] { UpdateCommandUi(); });
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(true);
  // The link pane asks for the current state through this callback rather than holding a copy.
  m_lineStatus = new CLineStatusPane([this] { return m_app.LinkState(); }, bar);
  m_progressPane = new QWidget(bar);
  m_progressPane->setObjectName("ProgressBarPane");
  m_progressPane->setEnabled(false);
  // The width is the link pane's width, plus the progress label's text width, plus 100 pixels. For
  // example, 120 + 80 + 100 gives 300.
  m_progressPane->setFixedWidth(m_lineStatus->width() +
                                fontMetrics().horizontalAdvance(Text(texts::kPaneProgressBar)) +
                                kProgressPaneExtra);
  m_messagePane = new QLabel(bar);
  m_messagePane->setObjectName("MessagePane");
  m_messagePane->setMinimumWidth(0);
  m_clockPane = new QLabel(bar);
  m_clockPane->setObjectName("ClockPane");
  m_clockPane->setFixedWidth(kClockPaneWidth);
  bar->addWidget(m_lineStatus);
  bar->addWidget(m_progressPane);
  bar->addWidget(m_messagePane, 1);
  bar->addWidget(m_clockPane);
}

bool CMainFrame::event(QEvent* event) {
  // Command prompts go to the blank pane, so the link state and the clock stay in view.
  if (event->type() == QEvent::StatusTip) {
    // A tip that goes gives the pane back to what the program waits for, if anything.
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    m_messagePane->setText(tip.isEmpty() ? m_waitPrompt : tip);
    // Returning true keeps QMainWindow from putting the tip in the status bar's temporary message,
    // which would hide the panes.
    return true;
  }
  return QMainWindow::event(event);
}

// For example, a 1600-pixel frame with a 300-pixel progress pane lets the message pane grow to 901
// pixels, and any frame narrower than 699 pixels gives 0.
void CMainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The blank pane takes what is left: the frame's width less the progress pane's and
  // 399 pixels, never below 0; the layout gives it exactly that share.
  m_messagePane->setMaximumWidth(std::max(0, width() - m_progressPane->width() - 399));
}

void CMainFrame::OnTimerClock() { m_clockPane->setText(ClockText()); }

// Formats the local time with the program's clock format into a 96-byte buffer. strftime returns 0
// when the text does not fit, which leaves the pane empty.
QString CMainFrame::ClockText() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[96];
  const std::size_t length = std::strftime(text, sizeof text, texts::kClockFormat.data(), &local);
  return QString::fromLocal8Bit(text, static_cast<qsizetype>(length));
}

void CMainFrame::RedrawStatusBar() {
  m_lineStatus->update();
  ShowWaitPrompt();
  UpdateCommandUi();
}

// What the program waits for from the phone goes to the blank pane, unless a command's
// tip is being shown there; the whole text is the pane's tool tip.
void CMainFrame::ShowWaitPrompt() {
  QString prompt;
  if (link::LinkSession* session = m_app.Session()) {
    const std::string_view text = session->link().status().GetStatusBarPrompt();
    prompt = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  // The pane is overwritten only while it still shows the old prompt. A command tip shown there
  // stays until its status tip ends, and event() then puts back the new m_waitPrompt.
  if (prompt == m_waitPrompt) return;
  if (m_messagePane->text() == m_waitPrompt) m_messagePane->setText(prompt);
  m_messagePane->setToolTip(prompt);
  m_waitPrompt = prompt;
}

CMivoFormView* CMainFrame::ActiveView() const {
  // qobject_cast gives nullptr both when no sub-window is active and when the active one is not a
  // CChildFrame.
  auto* frame = qobject_cast<CChildFrame*>(m_client->activeSubWindow());
  return frame != nullptr ? frame->View() : nullptr;
}

// The checked state is taken from the registry only for checkable actions; every action gets its
// enabled state.
void CMainFrame::UpdateCommandUi() {
  for (const auto& [id, action] : m_actions) {
    action->setEnabled(m_commands.IsEnabled(id));
    if (action->isCheckable()) action->setChecked(m_commands.IsChecked(id));
  }
}

// The path is stored absolute and moved to the front, so the same file is never listed twice. For
// example, with A,B,C,D stored, adding C gives C,A,B,D and adding E gives E,A,B,C.
void CMainFrame::AddRecentFile(const QString& path) {
  QSettings profile;
  QStringList files = profile.value(kRecentFilesKey).toStringList();
  const QString absolute = QFileInfo(path).absoluteFilePath();
  files.removeAll(absolute);
  files.prepend(absolute);
  while (files.size() > kMaxRecentFiles) files.removeLast();
  profile.setValue(kRecentFilesKey, files);
  UpdateRecentFileActions();
}

// Slots beyond the stored list are hidden. The separator shows only while at least one file is
// listed.
void CMainFrame::UpdateRecentFileActions() {
  const QStringList files = QSettings().value(kRecentFilesKey).toStringList();
  for (int i = 0; i < kMaxRecentFiles; ++i) {
    QAction* action = m_recentActions[static_cast<std::size_t>(i)];
    if (i < files.size()) {
      const QString shown = fontMetrics().elidedText(files[i], Qt::ElideMiddle, 480);
      action->setText(QString("&%1 %2").arg(i + 1).arg(shown));
      action->setData(files[i]);
      action->setStatusTip(files[i]);
      action->setVisible(true);
    } else {
      action->setVisible(false);
    }
  }
  if (m_recentSeparator != nullptr) m_recentSeparator->setVisible(!files.isEmpty());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Once m_closing is set, a later close event skips the prompts. A refused QueryClose ignores the
  // event and the window stays open.
  if (!m_closing && !QueryClose()) {
    event->ignore();
    return;
  }
  m_closing = true;
  for (QMdiSubWindow* window : m_client->subWindowList()) {
    // The child frames close without their own prompts because QueryClose has already asked about
    // each new or modified preference window.
    if (auto* frame = qobject_cast<CChildFrame*>(window)) frame->CloseWithoutPrompt();
  }
  m_clock.stop();
  m_host.CloseLink();
  event->accept();
}

bool CMainFrame::QueryClose() {
  // The log question is asked only after start-up has finished and while the log has entries. The
  // log window is opened or brought forward first. Cancel, or Yes followed by a failed save, keeps
  // the program running.
  if (!m_app.Log().IsEmpty() && m_startupDone != 0) {
    OpenWindow(CMivoObjectID::Window(), kCommandLogHistory);
    const MessageAnswer answer = m_app.Messages().Ask(
        texts::kSaveLogQuestion, "", MessageIcon::kQuestion, MessageButtons::kYesNoCancel);
    if (answer == MessageAnswer::kCancel) return false;
    if (answer == MessageAnswer::kYes && !SaveLogHistory()) return false;
  }
  // The loop runs over a copy of the view list, not over the document's own list.
  const std::vector<CMivoFormView*> views = m_app.Document().Views();
  for (CMivoFormView* view : views) {
    if (view->CommandId() != kCommandPhonePreference) continue;
    auto& document = static_cast<CPhonePreference&>(*view);
    // Only a preference window that is new (NewFlag 1) or modified is restored, activated and
    // asked about. The first MaybeSave that returns false stops the exit.
    if (document.NewFlag() != 1 && !document.IsModified()) continue;
    if (CChildFrame* frame = view->Frame()) {
      if (frame->isMinimized()) frame->showNormal();
      m_client->setActiveSubWindow(frame);
    }
    if (!document.MaybeSave()) return false;
  }
  return true;
}

}  // namespace mivo::app
