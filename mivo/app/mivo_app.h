#pragma once

#include <QObject>
#include <QStringList>
#include <memory>
#include <string>

#include "app/app_services.h"
#include "app/main_frame.h"
#include "app/mivo_doc.h"
#include "app/view_registry.h"
#include "link/link_endpoints.h"
#include "link/phone_link_status.h"
#include "operations/admin_store.h"
#include "operations/log_history.h"
#include "ports/log_port.h"
#include "ports/message_port.h"
#include "settings/phone_settings.h"
#include "settings/settings_buffer.h"

namespace mivo::link {
class DiskFilePort;
class EventLoopPause;
class LinkSession;
}  // namespace mivo::link

namespace mivo::app {

class AppPorts;
class AutomaticImport;
class CConnectingDialog;
class CMainFrame;
class CPhonePreference;
class CSafeChanges;
class DialogProvider;

struct AppOptions {
  link::LinkEndpoints endpoints;
  QStringList files;               // opened after start-up as Open opens them
  std::string adminStorePath;      // empty: MIVO_ADMIN_STORE or the machine-wide default
  std::string programPath;         // the running executable (empty: from Qt)
  std::string store;               // --store: the shared store (empty: MIVO_STORE, else SQLite)
  bool runStartupSequence = true;  // tests that only need the windows leave it out
};

// The application: owns the phone link (its status record and the application-wide
// settings), the log history, the settings buffer, the one document, the admin password
// store, the automatic import and the main frame, and gives the windows what they need
// (AppServices). Runs on the GUI thread. Its file commands and window openers may open
// modal dialogs, so events can re-enter while they run. Only the program's start-up (main
// and the tests' fixture) uses this class; windows take AppServices.
class CMivoApp : public QObject, public AppServices, public MainFrameHost, private LogPort {
  Q_OBJECT

 public:
  CMivoApp(AppOptions options, DialogProvider& dialogs);
  ~CMivoApp() override;

  // Creates and shows the main frame (maximised unless the profile remembers its
  // geometry) and posts the start-up sequence. False when the main frame cannot be made.
  bool InitInstance();

  CMainFrame* MainFrame() const { return m_mainFrame.get(); }
  const AppOptions& Options() const { return m_options; }
  // Set when the start-up sequence failed and closed the program.
  bool StartupFailed() const { return m_startupFailed; }
  // Creates the link session (the command channel and what it owns). False after "Failed
  // to create Async Client!" when it cannot be made.
  bool CreateLinkSession();

  // The folder of the program file with its trailing '/', or empty.
  const std::string& ProgramFolder() const { return m_programFolder; }
  // Everything up to and including the last '/' or '\' of path (at most 128 characters
  // are looked at); empty when there is none.
  void SetProgramFolder(const std::string& programPath);
  // The first free "Untitled n.txt" in the program folder (or the current folder) when
  // that folder is writable, else in the user's documents folder (or home folder).
  std::string BuildUntitledName() const;

  // AppServices
  SettingsUi& Ports() override;
  MessagePort& Messages() override;
  DialogProvider& Provider() override { return m_dialogs; }
  CMivoDoc& Document() override { return m_document; }
  const ViewRegistry& Registry() const override { return m_registry; }
  operations::LogHistory& Log() override { return m_log; }
  SettingsBuffer& Buffer() override { return m_buffer; }
  PhoneSettings& AppSettings() override { return m_appSettings; }
  link::LinkSession* Session() const override { return m_session.get(); }
  link::DiskFilePort* Files() const override { return m_files.get(); }
  link::PhoneLinkState LinkState() const override;
  std::string ModelName() const override;
  void RunLoginCommand() override;
  int CheckPhoneReady(int commandId) override;
  QWidget* MainWindow() const override;
  QWidget* ProgressPane() const override;
  void UpdateCommandUi() override;
  CPhonePreference* ActiveDocument() const override;
  void AddRecentFile(const std::string& path) override;
  void OnFileNew() override;
  CPhonePreference* NewDocument(const std::string& path) override;
  std::string DocumentName(std::string_view stem) const override;
  void OnFileOpen() override;
  void OpenDocumentFile(const std::string& path) override;
  AutomaticImport& AutoImport() override { return *m_automaticImport; }
  LinkListeners& Listeners() override;
  int SetAdminPassword(std::string_view password) override;
  int CheckAdminPassword(std::string_view password) override;
  CSafeChanges& SafeChanges() override { return *m_safeChanges; }

  // MainFrameHost
  bool RunStartupSequence() override;
  void CloseLink() override;

  // Opens the child window of the command with that identity, or activates the open one;
  // nullptr after a message. The view of the active child window, or nullptr.
  CMivoFormView* OpenWindow(const CMivoObjectID& id, int commandId);
  CMivoFormView* ActiveView() const;

 private:
  // The MAC address of the phone connected now, as the phone sent it; empty when unknown.
  std::string PhoneMac() const;
  // LogPort: adds a log entry stamped now with the phone's MAC (the audit row of safe
  // changes too) and refills the Log History window.
  void AddLogEntry(LogType type, std::string_view settingsPath, std::string_view imagePath,
                   std::string_view modelName) override;
  // Open's steps after the dialog: check the file, open or reuse its window, load it.
  void LoadDocumentFile(const std::string& path);

  AppOptions m_options;
  DialogProvider& m_dialogs;
  std::unique_ptr<AppPorts> m_ports;
  ViewRegistry m_registry;
  CMivoDoc m_document;
  operations::LogHistory m_log;
  operations::AdminStore m_adminStore;
  SettingsBuffer m_buffer;
  PhoneSettings m_appSettings;
  std::string m_programFolder;
  bool m_startupFailed = false;
  std::unique_ptr<CMainFrame> m_mainFrame;
  std::unique_ptr<link::EventLoopPause> m_pause;
  std::unique_ptr<link::DiskFilePort> m_files;
  std::unique_ptr<CConnectingDialog> m_connectingDialog;
  std::unique_ptr<link::LinkSession> m_session;
  // Listeners of the link from the start, in this order: the safe changes' record hears
  // a reply before the automatic import acts on it.
  std::unique_ptr<CSafeChanges> m_safeChanges;
  std::unique_ptr<AutomaticImport> m_automaticImport;
};

}  // namespace mivo::app
