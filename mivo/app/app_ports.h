#pragma once

#include <QPointer>

#include "app/link_listeners.h"
#include "settings/settings_ui.h"

namespace mivo::app {

class AppServices;
class CMainFrame;

// The program's side of the ports that the settings core, the link and the operations
// call: message boxes and the error dialog through the dialog provider, the link's
// notifications to the listeners of its list, the windows' own hints through the
// document, the log through the application. GUI thread only; every dialog call is modal
// (events re-enter).
class AppPorts final : public SettingsUi {
 public:
  AppPorts(AppServices& app, LogPort& log) : m_app(app), m_log(log) {}

  // Everything that hears the link: replies, transfer kinds and link states go there.
  LinkListeners& Listeners() { return m_listeners; }

  // The main frame, once it exists: the parent of the dialogs, the status bar, the
  // windows.
  void SetMainFrame(CMainFrame* frame) { m_frame = frame; }

  // MessagePort
  void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override;
  MessageAnswer Ask(std::string_view text, std::string_view caption, MessageIcon icon,
                    MessageButtons buttons) override;
  void ErrorDialog(int code, std::string_view captionSuffix, std::string_view extraText) override;

  // WindowPort. NotifyAllViews passes the link's hints to the listeners and the windows'
  // own hints (settings replaced or refreshed, initial update) to the document's views.
  bool ViewListExists() const override;
  void NotifyAllViews(UpdateHint hint, const HintArgument& argument) override;
  void PostToWindows(int commandId, int message) override;
  void OpenOrActivateWindow(int commandId) override;
  int ActiveWindowCommand() const override;
  void RedrawStatusBar() override;
  void RefreshCurrentSettingsWindow() override;

  // LogPort
  void AddLogEntry(LogType type, std::string_view settingsPath, std::string_view imagePath,
                   std::string_view modelName) override;

  // SettingsUi
  SettingDialogAnswer ShowSettingError(const ParsedSettingLine& line,
                                       const SettingErrorContext& context) override;
  bool AutomaticImportRunning() override;
  void PullPhoneBookAndSpeedDial(PhoneSettings& settings) override;
  // In the read-only list of "Phone Unknown Settings", which scrolls.
  void ShowSkippedImportLines(std::string_view lines) override;

 private:
  AppServices& m_app;
  LogPort& m_log;
  LinkListeners m_listeners;
  QPointer<CMainFrame> m_frame;
};

}  // namespace mivo::app
