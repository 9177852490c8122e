#pragma once

#include <string>
#include <string_view>

#include "link/phone_link_status.h"
#include "settings/settings_ui.h"

class QWidget;

namespace mivo {
class SettingsBuffer;
}  // namespace mivo
namespace mivo::link {
class DiskFilePort;
class LinkSession;
}  // namespace mivo::link
namespace mivo::operations {
class LogHistory;
}  // namespace mivo::operations

namespace mivo::app {

class CMivoDoc;
class CMivoFormView;
class CMivoObjectID;
class CPhonePreference;
class CSafeChanges;
class DialogProvider;
class ViewRegistry;

// The application as its windows see it: the ports and dialogs, the one document, the
// phone link, the main window's few services, the automatic import's state, the admin
// password and the log. The windows take this, never the application class, so a new
// window needs nothing but this header. Implemented by CMivoApp; every call runs on the GUI
// thread, and the ones that may open dialogs say so (events re-enter while they run).
class AppServices {
 public:
  virtual ~AppServices() = default;

  // The cores' ports (message boxes, window notifications, the log, the setting error
  // dialog); Messages() is the message part of them.
  virtual SettingsUi& Ports() = 0;
  virtual MessagePort& Messages() = 0;
  virtual DialogProvider& Dialogs() = 0;
  // The document every window's view is attached to.
  virtual CMivoDoc& Document() = 0;
  virtual const ViewRegistry& Registry() const = 0;
  virtual operations::LogHistory& Log() = 0;
  virtual SettingsBuffer& Buffer() = 0;
  // The application-wide set holding the settings last imported from the phone.
  virtual PhoneSettings& AppSettings() = 0;

  // The phone link, created by the start-up sequence; nullptr before.
  virtual link::LinkSession* Session() const = 0;
  // The files the TFTP server may send; nullptr before the link session exists.
  virtual link::DiskFilePort* Files() const = 0;
  // Offline until the session exists.
  virtual link::PhoneLinkState LinkState() const = 0;
  virtual std::string ModelName() const = 0;
  // The Login command: reaches the phone when off-line, else asks its mode. May open
  // dialogs.
  virtual void RunLoginCommand() = 0;
  // The busy rule for a command (0: none in particular); 0 after its refusal.
  virtual int CheckPhoneReady(int commandId) = 0;

  // The main window: the parent of dialogs (nullptr before it exists), the status bar
  // pane of the progress bars, the enabled state of the commands.
  virtual QWidget* MainWindow() const = 0;
  virtual QWidget* ProgressPane() const = 0;
  virtual void UpdateCommandUi() = 0;
  // Opens the child window of the command with that identity, or activates the open one;
  // nullptr after a message.
  virtual CMivoFormView* OpenWindow(const CMivoObjectID& id, int commandId) = 0;
  // The view of the active child window, or nullptr; the phone preference view of it.
  virtual CMivoFormView* ActiveView() const = 0;
  virtual CPhonePreference* ActiveDocument() const = 0;
  // Puts a saved or opened file at the top of the recent files.
  virtual void AddRecentFile(const std::string& path) = 0;
  // The file commands New and Open, and Open without the dialog (recent files): limit,
  // check, window, load. May open dialogs.
  virtual void OnFileNew() = 0;
  // New with the document named `path` (marked new, as New marks it); nullptr when the
  // window limit was reached (after its message).
  virtual CPhonePreference* NewDocument(const std::string& path) = 0;
  // The first free "<stem>.txt", then "<stem> (2).txt", ... in the user's documents folder
  // (or home folder), whatever the program folder.
  virtual std::string DocumentName(std::string_view stem) const = 0;
  virtual void OnFileOpen() = 0;
  virtual void OpenDocumentFile(const std::string& path) = 0;

  // The automatic import that follows every login (automatic_import.h).
  virtual void StartAutomaticImport() = 0;
  virtual void EndAutomaticImport() = 0;
  // Its hidden window while it runs, else nullptr.
  virtual CMivoFormView* AutomaticImportWindow() const = 0;
  // Set while windows are opened hidden for the import: they ask nothing when closed.
  virtual int AutomaticImportFlag() const = 0;

  // The administrator password over the machine-wide store (1 success, 0 after a message).
  virtual int SetAdminPassword(std::string_view password) = 0;
  virtual int CheckAdminPassword(std::string_view password) = 0;
  // Adds a log entry stamped now with the phone's MAC; refills the Log History window.
  virtual void AddLogEntry(int type, std::string_view settingsPath, std::string_view imagePath,
                           std::string_view modelName) = 0;
  // The MAC address of the phone connected now, as the phone sent it; empty when unknown.
  virtual std::string PhoneMac() const = 0;

  // The history, the phone's known settings and the audit rows of safe changes.
  virtual CSafeChanges& SafeChanges() = 0;
};

}  // namespace mivo::app
