#pragma once

#include <QPointer>

#include "settings/settings_ui.h"

namespace mivo::app {

class AppServices;
class AutomaticImport;
class CMainFrame;

// The program's side of the ports that the settings core, the link and the operations
// call: message boxes and the error dialog through the dialog provider, window
// notification through the document and the main frame, the log through the
// application, the replies also to the automatic import. GUI thread only; every dialog call is
// modal (events re-enter).
class AppPorts final : public SettingsUi {
 public:
  AppPorts(AppServices& app, AutomaticImport& automaticImport)
      : m_app(app), m_automaticImport(automaticImport) {}

  // The main frame, once it exists: the parent of the dialogs, the status bar, the
  // windows.
  void SetMainFrame(CMainFrame* frame) { m_frame = frame; }

  // MessagePort
  void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override;
  MessageAnswer Ask(std::string_view text, std::string_view caption, MessageIcon icon,
                    MessageButtons buttons) override;
  void ErrorDialog(int code, std::string_view captionSuffix, std::string_view extraText) override;

  // WindowPort
  bool ViewListExists() const override;
  void NotifyAllViews(UpdateHint hint, const HintArgument& argument) override;
  void PostToWindows(int commandId, int message) override;
  void OpenOrActivateWindow(int commandId) override;
  int ActiveWindowCommand() const override;
  void RedrawStatusBar() override;
  void RefreshCurrentSettingsWindow() override;

  // LogPort
  void AddLogEntry(int type, std::string_view settingsPath, std::string_view imagePath,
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
  AutomaticImport& m_automaticImport;
  QPointer<CMainFrame> m_frame;
};

}  // namespace mivo::app
