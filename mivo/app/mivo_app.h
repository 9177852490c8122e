#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/mivo_doc.h"
#include "app/view_registry.h"
#include "link/link_endpoints.h"
#include "operations/admin_store.h"
#include "operations/log_history.h"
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
  bool runStartupSequence = true;  // tests that only need the windows leave it out
};

// The application: owns the phone link (its status record and the application-wide
// settings), the log history, the settings buffer, the one document, the admin password
// store and the main frame. Runs on the GUI thread. Its file commands and window openers
// may open modal dialogs, so events can re-enter while they run.
class CMivoApp : public QObject {
  Q_OBJECT

 public:
  CMivoApp(AppOptions options, DialogProvider& dialogs);
  ~CMivoApp() override;

  // Creates and shows the main frame (maximised unless the profile remembers its
  // geometry) and posts the start-up sequence. False when the main frame cannot be made.
  bool InitInstance();

  CMainFrame* MainFrame() const { return m_mainFrame.get(); }
  CMivoDoc& Document() { return m_document; }
  ViewRegistry& Registry() { return m_registry; }
  AppPorts& Ports() { return *m_ports; }
  MessagePort& Messages();
  DialogProvider& Dialogs() { return m_dialogs; }
  operations::LogHistory& Log() { return m_log; }
  SettingsBuffer& Buffer() { return m_buffer; }
  const AppOptions& Options() const { return m_options; }

  // The files the TFTP server may send; nullptr before the link session exists.
  link::DiskFilePort* Files() const { return m_files.get(); }
  // The phone link, created by the start-up sequence; nullptr before.
  link::LinkSession* Session() const { return m_session.get(); }
  // The link state record (Offline until the session exists).
  int LinkState() const;
  std::string PhoneMac() const;

  // Creates the link session (the command channel and what it owns). False after "Failed
  // to create Async Client!" when it cannot be made.
  bool CreateLinkSession();
  // The Login command: reaches the phone when off-line (the USB link address setup unless
  // the phone address is overridden, connect, the connecting dialog), else asks its mode.
  void RunLoginCommand();
  // A reply line after every view has seen it: the confirmation of the automatic login of
  // a reconnect starts the automatic import.
  void OnPhoneReplyToViews(const std::string& line);
  // The busy rule for a command (0: none in particular); 0 after its refusal.
  int CheckPhoneReady(int commandId);
  // The automatic import of the phone's current settings that follows every login: a
  // hidden, frameless phone preference window runs the import and refreshes the Current
  // Phone Settings window. That window is none of the user's: it does not count toward
  // their limit of five, and it never acts on or closes one of theirs. Ignored while one
  // runs or before the link session exists.
  void StartAutomaticImport();
  // Ends the automatic import: its window is deleted later, never inside the caller.
  void EndAutomaticImport();
  // The hidden window of the automatic import while it runs, else nullptr.
  CPhonePreference* AutomaticImportWindow() const;
  // Closes the command channel at exit.
  void CloseLink();
  std::string ModelName() const;

  // Handlers of the commands whose windows come with later parts of the program
  // (Configuration Wizard, Change Admin Password, Reset To Factory Default). A command
  // without a handler is disabled.
  std::map<int, std::function<void()>>& CommandHandlers() { return m_handlers; }

  // Set when the start-up sequence failed and closed the program.
  bool StartupFailed() const { return m_startupFailed; }
  void SetStartupFailed() { m_startupFailed = true; }

  // The history, the phone's known settings and the audit rows of safe changes.
  CSafeChanges& SafeChanges() { return *m_safeChanges; }

  // The application-wide set holding the settings last imported from the phone.
  PhoneSettings& AppSettings() { return m_appSettings; }

  int SaveMessageFlag() const { return m_saveMessageFlag; }
  void SetSaveMessageFlag(int flag) { m_saveMessageFlag = flag; }
  int AutomaticImportFlag() const { return m_automaticImport; }
  void SetAutomaticImportFlag(int flag) { m_automaticImport = flag; }

  // The folder of the program file with its trailing '/', or empty.
  const std::string& ProgramFolder() const { return m_programFolder; }
  // Everything up to and including the last '/' or '\' of path (at most 128 characters
  // are looked at); empty when there is none.
  void SetProgramFolder(const std::string& programPath);

  // The administrator password over the machine-wide store (1 success, 0 after a message).
  int SetAdminPassword(std::string_view password);
  int CheckAdminPassword(std::string_view password);

  // Adds a log entry stamped now with the phone's MAC; refills the Log History window.
  void AddLogEntry(int type, std::string_view settingsPath, std::string_view imagePath,
                   std::string_view modelName);

  // The file commands.
  void OnFileNew();
  void OnFileOpen();
  void OnFileSave();
  void OnFileSaveAs();
  // Open without the dialog (command line, recent files): limit, check, window, load.
  void OpenDocumentFile(const std::string& path);

  // The phone preference view of the active child window, or nullptr.
  CPhonePreference* ActiveDocument() const;

  // Save and Save As of one document; true when the file was written.
  bool SaveDocument(CPhonePreference& document);
  bool SaveDocumentAs(CPhonePreference& document);

  // The first free "Untitled n.txt" in the program folder (or the current folder) when
  // that folder is writable, else in the user's documents folder (or home folder).
  std::string BuildUntitledName() const;

 private:
  // Open's steps after the dialog: check the file, open or reuse its window, load it.
  void LoadDocumentFile(const std::string& path);
  // false after error 200 when fewer than 30720 bytes are free in the path's folder.
  bool HasFreeSpace(const std::string& path);
  bool WriteDocument(CPhonePreference& document, const std::string& path, bool showMessage);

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
  int m_saveMessageFlag = 1;
  int m_automaticImport = 0;
  bool m_startupFailed = false;
  std::map<int, std::function<void()>> m_handlers;
  std::unique_ptr<CMainFrame> m_mainFrame;
  std::unique_ptr<link::EventLoopPause> m_pause;
  std::unique_ptr<link::DiskFilePort> m_files;
  std::unique_ptr<CConnectingDialog> m_connectingDialog;
  std::unique_ptr<link::LinkSession> m_session;
  QPointer<CPhonePreference> m_automaticImportWindow;
  bool m_awaitingAutomaticLogin = false;
  // An ended import's window until its deferred deletion ran (or the application ends).
  QPointer<CPhonePreference> m_endedImportWindow;
  // Last, so it goes first: its view leaves the document before the document goes.
  std::unique_ptr<CSafeChanges> m_safeChanges;
};

}  // namespace mivo::app
