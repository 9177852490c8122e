/*
 * Ties the application together. It owns the options, the message and settings ports, the
 * document, the admin password store, the safe-changes and automatic-import helpers, the main
 * frame and the link session. InitInstance builds and shows the main frame, opens the command-line
 * files and queues the start-up sequence. RunStartupSequence then makes sure the admin store
 * exists, opens the current-settings and log windows, creates the link session and runs the first
 * login. Until the session exists, LinkState gives Offline, PhoneMac gives an empty string and
 * ModelName gives the built-in name.
 */
#include "app/mivo_app.h"

#include <QCoreApplication>
#include <QScreen>
#include <QTimer>
#include <ctime>
#include <new>

#include "app/app_ports.h"
#include "app/app_texts.h"
#include "app/automatic_import.h"
#include "app/commands.h"
#include "app/connecting_dialog.h"
#include "app/dialog_provider.h"
#include "app/log_history_view.h"
#include "app/main_frame.h"
#include "app/phone_preference.h"
#include "app/preference_transfers.h"
#include "app/safe_changes.h"
#include "app/startup_report.h"
#include "link/link_texts.h"
#include "link/nl/netlink_config.h"
#include "link/qt/link_session.h"
#include "link/qt/qt_pause.h"
#include "link/replies.h"
#include "link/tftp_files.h"
#include "link/usb_link_address.h"
#include "operations/admin_password.h"
#include "operations/login_operation.h"

namespace mivo::app {
namespace {

// An admin store path given in the options wins; otherwise the path comes from the environment.
std::string StorePath(const AppOptions& options) {
  return options.adminStorePath.empty() ? operations::AdminStore::PathFromEnvironment()
                                        : options.adminStorePath;
}

}  // namespace

CMivoApp::CMivoApp(AppOptions options, DialogProvider& dialogs)
    : m_options(std::move(options)),
      m_dialogs(dialogs),
      m_ports(std::make_unique<AppPorts>(*this, static_cast<LogPort&>(*this))),
      m_document(*this),
      m_adminStore(StorePath(m_options)),
      m_safeChanges(std::make_unique<CSafeChanges>(*this)),
      m_automaticImport(std::make_unique<AutomaticImport>(*this)) {
  RegisterShellWindows(m_registry);
  m_safeChanges->SetStoreOption(m_options.store);
  // When no program path was passed in, it is taken from the running QCoreApplication.
  if (m_options.programPath.empty()) {
    m_options.programPath = QCoreApplication::applicationFilePath().toStdString();
  }
}

CMivoApp::~CMivoApp() {
  // The views detach from the document as they go: the automatic import's hidden
  // window, also one whose deferred deletion has not run yet, goes first. The link may
  // still notify the windows while it closes; the connecting dialog is a child of the
  // main frame.
  m_automaticImport->DeleteWindows();
  m_session.reset();
  m_connectingDialog.reset();
  m_mainFrame.reset();
}

MessagePort& CMivoApp::Messages() { return *m_ports; }

SettingsUi& CMivoApp::Ports() { return *m_ports; }

bool CMivoApp::InitInstance() {
  m_mainFrame = std::make_unique<CMainFrame>(*this, *this);
  m_ports->SetMainFrame(m_mainFrame.get());
  StartupReport::Install(*m_mainFrame);
  // Maximised at every start. Without a window manager a maximise request is ignored:
  // take the screen first.
  if (const QScreen* screen = m_mainFrame->screen()) {
    m_mainFrame->setGeometry(screen->availableGeometry());
  }
  m_mainFrame->showMaximized();
  // The command-line files open at once. The start-up sequence is only queued: singleShot with 0
  // runs it once the event loop starts, after the window has been shown.
  for (const QString& file : m_options.files) OpenDocumentFile(file.toStdString());
  if (m_options.runStartupSequence) {
    QTimer::singleShot(0, m_mainFrame.get(), [this] { m_mainFrame->OnStartup(); });
  }
  return true;
}

link::PhoneLinkState CMivoApp::LinkState() const {
  return m_session ? m_session->link().GetLinkState() : link::PhoneLinkState::Offline;
}

std::string CMivoApp::PhoneMac() const {
  return m_session ? m_session->link().status().GetMacAddress() : std::string();
}

std::string CMivoApp::ModelName() const {
  return m_session ? m_session->link().status().GetModelName() : std::string(texts::kModelName);
}

// An allocation failure in any of these steps drops the session, shows a warning and returns
// false, which fails start-up. Other exceptions are not caught here.
bool CMivoApp::CreateLinkSession() {
  try {
    m_pause = std::make_unique<link::EventLoopPause>();
    m_files = std::make_unique<link::DiskFilePort>();
    m_connectingDialog = std::make_unique<CConnectingDialog>(m_mainFrame.get());
    m_session = std::make_unique<link::LinkSession>(
        link::LinkSessionPorts{*m_ports, *m_ports, *m_pause, *m_connectingDialog, *m_files,
                               m_buffer.Bytes(), m_buffer.Hold()},
        m_options.endpoints);
  } catch (const std::bad_alloc&) {
    m_session.reset();
    m_ports->MessageBox(texts::kAsyncClientFailed, kWarningCaption, MessageIcon::kWarning);
    return false;
  }
  // A new session's status starts with the built-in model name.
  m_session->link().status().SetModelName(texts::kModelName);
  return true;
}

void CMivoApp::RunLoginCommand() {
  if (!m_session) return;
  // Off-line with the admin login flag set (Change Phone), the connect logs in by itself;
  // its confirmation then starts the automatic import as a login in the window does.
  const link::PhoneLink& link = m_session->link();
  m_automaticImport->ExpectAutomaticLogin(link.GetLinkState() == link::PhoneLinkState::Offline &&
                                          link.status().GetAdminLogin() == 1);
  // The USB address setup is passed as a callback, so it runs inside the session's login rather
  // than here.
  m_session->Login([this] {
    link::NetlinkConfig net;
    return link::SetupUsbLinkAddress(net, *m_ports);
  });
  if (m_mainFrame) m_mainFrame->RedrawStatusBar();
}

// Without a session, the user is told to log in first and 0 is returned; otherwise the link's own
// check decides.
int CMivoApp::CheckPhoneReady(int commandId) {
  if (!m_session) {
    m_ports->MessageBox(link::texts::kPleaseLoginFirst, kWarningCaption, MessageIcon::kWarning);
    return 0;
  }
  return m_session->link().CheckPhoneReady(commandId);
}

void CMivoApp::CloseLink() {
  // Disconnects only an open channel, so calling this with no session, or a second time, does
  // nothing.
  if (m_session && m_session->channel().IsOpen()) m_session->channel().Disconnect();
}

void CMivoApp::SetProgramFolder(const std::string& programPath) {
  // Keeps everything up to and including the last slash or backslash. For example,
  // "/opt/mivo/mivo" gives "/opt/mivo/", and a bare "mivo" gives an empty folder.
  const std::size_t last = programPath.find_last_of("/\\");
  m_programFolder = last == std::string::npos ? std::string() : programPath.substr(0, last + 1);
}

int CMivoApp::SetAdminPassword(std::string_view password) {
  const int set = operations::SetAdminPassword(m_adminStore, password, *m_ports);
  // The start-up's call with an empty password only makes sure the store exists.
  if (set == 1 && !password.empty()) m_safeChanges->OnAdminPasswordChanged();
  return set;
}

int CMivoApp::CheckAdminPassword(std::string_view password) {
  return operations::CheckAdminPassword(m_adminStore, password, *m_ports);
}

void CMivoApp::AddLogEntry(LogType type, std::string_view settingsPath, std::string_view imagePath,
                           std::string_view modelName) {
  // Each entry is stamped with the local time and the current phone MAC. If the log window is
  // open, it is refilled so it shows the new row.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  m_log.AddLogEntry(type, settingsPath, imagePath, modelName, PhoneMac(), local);
  m_safeChanges->OnLogEntry(type);
  if (auto* view = static_cast<CLogHistoryView*>(m_document.FindView(kCommandLogHistory))) {
    view->Fill();
  }
}

CPhonePreference* CMivoApp::ActiveDocument() const {
  CMivoFormView* view = ActiveView();
  // Only a phone preference view counts as a document; the static_cast relies on the command id to
  // tell the type.
  if (view == nullptr || view->CommandId() != kCommandPhonePreference) return nullptr;
  return static_cast<CPhonePreference*>(view);
}

CMivoFormView* CMivoApp::ActiveView() const {
  return m_mainFrame ? m_mainFrame->ActiveView() : nullptr;
}

QWidget* CMivoApp::MainWindow() const { return m_mainFrame.get(); }

QWidget* CMivoApp::ProgressPane() const {
  return m_mainFrame ? m_mainFrame->ProgressPane() : nullptr;
}

void CMivoApp::UpdateCommandUi() {
  if (m_mainFrame) m_mainFrame->UpdateCommandUi();
}

CMivoFormView* CMivoApp::OpenWindow(const CMivoObjectID& id, int commandId) {
  return m_mainFrame ? m_mainFrame->OpenWindow(id, commandId) : nullptr;
}

void CMivoApp::AddRecentFile(const std::string& path) {
  if (m_mainFrame) m_mainFrame->AddRecentFile(QString::fromStdString(path));
}

LinkListeners& CMivoApp::Listeners() { return m_ports->Listeners(); }

bool CMivoApp::RunStartupSequence() {
  // A result of 0 from the empty-password call means the admin store could not be set up. Start-up
  // then stops, and StartupFailed makes main exit with 1.
  if (SetAdminPassword("") == 0) {
    m_startupFailed = true;
    return false;
  }
  OpenWindow(CMivoObjectID::Window(), kCommandCurrentSettings);
  OpenWindow(CMivoObjectID::Window(), kCommandLogHistory);
  // A session that cannot be created also fails start-up, after the two standing windows have
  // already been opened.
  if (!CreateLinkSession()) {
    m_startupFailed = true;
    return false;
  }
  RunLoginCommand();
  SetProgramFolder(m_options.programPath);
  // The shared buffer is cleared only at the end of a successful start-up.
  m_buffer.Clear();
  return true;
}

}  // namespace mivo::app
