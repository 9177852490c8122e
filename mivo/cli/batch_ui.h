#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console_ui.h"
#include "link/phone_link_status.h"
#include "operations/current_settings.h"
#include "operations/operation_hooks.h"
#include "operations/operation_ports.h"
#include "settings/settings_buffer.h"
#include "settings/settings_ui.h"

namespace mivo::cli {

// What a batch command's operation hears of the link: the window notifications and
// the timers of the session.
class BatchHandler : public operations::OperationHooks {
 public:
  // A message posted to the windows of a command (2029 to the firmware upload).
  virtual void OnPosted(int commandId, int message) = 0;
};

// The user and the windows of a batch command, on a terminal. Messages and error dialogs
// go to `err` as "mivo-cli: ..." lines (peer texts escaped); a question is answered OK
// (Yes) with `yes`, else Cancel (No), and the first question so refused is kept; the
// setting error dialog reports the bad line as `check` does and answers Close. Progress
// bars go to `err` only when `showProgress` (a terminal). The Current Phone Settings
// window is kept here as its fields; its refresh cuts the settings buffer as the window
// does.
class BatchUi final : public SettingsUi,
                      public operations::TransferProgressPort,
                      public operations::UnknownSettingsPort,
                      public operations::FirmwareProgressPort {
 public:
  BatchUi(std::ostream& out, std::ostream& err, std::string file, bool yes, bool showProgress);

  void Attach(const link::PhoneLinkStatus* status, SettingsBuffer* buffer) {
    m_status = status;
    m_buffer = buffer;
  }
  void SetHandler(BatchHandler* handler) { m_handler = handler; }
  // Called for OpenOrActivateWindow (the login and firmware windows the mode asks for).
  void SetWindowOpener(std::function<void(int)> opener) { m_opener = std::move(opener); }
  // Told the percent of every transfer or firmware bar as it moves, terminal or not.
  void SetProgressListener(std::function<void(int)> listener) {
    m_onProgress = std::move(listener);
  }
  // Marks an automatic import: the load in import mode only refreshes the fields.
  void SetAutomaticImport(bool running) { m_automaticImport = running; }

  // MessagePort.
  void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override;
  MessageAnswer Ask(std::string_view text, std::string_view caption, MessageIcon icon,
                    MessageButtons buttons) override;
  void ErrorDialog(int code, std::string_view captionSuffix, std::string_view extra) override;
  // SettingsUi.
  SettingDialogAnswer ShowSettingError(const ParsedSettingLine& line,
                                       const SettingErrorContext& context) override;
  bool AutomaticImportRunning() override { return m_automaticImport; }
  void PullPhoneBookAndSpeedDial(PhoneSettings&) override {}
  // Nobody waits on a message here: after the first few, the phone's bad lines are
  // listed once, one per line, when its settings have been read.
  bool SkipFurtherImportErrors() override { return true; }
  void ShowSkippedImportLines(std::string_view lines) override;
  // LogPort: a batch run keeps no log history.
  void AddLogEntry(LogType, std::string_view, std::string_view, std::string_view) override {}
  // WindowPort.
  bool ViewListExists() const override { return true; }
  void NotifyAllViews(UpdateHint hint, const HintArgument& argument) override;
  void PostToWindows(int commandId, int message) override;
  void OpenOrActivateWindow(int commandId) override;
  int ActiveWindowCommand() const override { return 0; }
  // Prints what the program waits for once the phone is late (a probe unanswered, a
  // confirmation overdue), each new text once.
  void RedrawStatusBar() override;
  void RefreshCurrentSettingsWindow() override;
  // Progress ports.
  void ShowProgress(std::uint64_t total) override;
  void MoveProgress(std::uint64_t position) override;
  void RemoveProgress() override;
  void ShowUnknownSettings(std::string_view text) override;
  void ShowFirmwareProgress(std::uint64_t total) override;
  void MoveFirmwareProgress(std::uint64_t position, std::string_view statusText) override;
  void SetFirmwareStatus(std::string_view statusText) override;
  void HideFirmwareProgress() override;

  // The first question answered Cancel or No for want of --yes; empty when none.
  const std::string& refusedQuestion() const { return m_refusedQuestion; }
  const std::vector<BadLine>& badLines() const { return m_badLines; }
  const operations::CurrentSettings& currentSettings() const { return m_current; }
  int errorDialogs() const { return m_errorDialogs; }

 private:
  void DrawBar(std::uint64_t position, std::string_view label);
  void EndBar();

  std::ostream& m_out;
  std::ostream& m_err;
  std::string m_file;
  bool m_yes;
  bool m_showProgress;
  const link::PhoneLinkStatus* m_status = nullptr;
  SettingsBuffer* m_buffer = nullptr;
  BatchHandler* m_handler = nullptr;
  std::function<void(int)> m_opener;
  std::function<void(int)> m_onProgress;
  bool m_automaticImport = false;
  std::string m_refusedQuestion;
  std::vector<BadLine> m_badLines;
  operations::CurrentSettings m_current;
  bool m_currentRefreshed = false;
  int m_errorDialogs = 0;
  std::string m_waitPrompt;
  std::uint64_t m_barTotal = 0;
  bool m_barDrawn = false;
  QObject m_postContext;  // posted messages die with the windows
};

}  // namespace mivo::cli
