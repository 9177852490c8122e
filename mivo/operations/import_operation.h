#pragma once

#include <cstdint>
#include <string>

#include "link/command_channel.h"
#include "link/phone_link_status.h"
#include "operations/answer_watch.h"
#include "operations/export_operation.h"
#include "operations/operation_hooks.h"
#include "operations/operation_ports.h"
#include "operations/transfer_progress.h"
#include "settings/phone_settings.h"
#include "settings/settings_buffer.h"
#include "settings/settings_ui.h"

namespace mivo::operations {

// The phone preference window an import fills, as the operation sees it.
class ImportDocument {
 public:
  virtual ~ImportDocument() = default;
  // The window's settings; the phone's settings are loaded into them in import mode.
  virtual PhoneSettings& Settings() = 0;
  // After a manual import: the pages show the new values.
  virtual void RefreshPages() = 0;
  // After every successful import: the phone lock page starts over.
  virtual void ResetPhoneLockPage() = 0;
  // After a manual import: the phone book page reloads its list (message 2028).
  virtual void ReloadPhoneBook() = 0;
  // After a manual import loaded the phone's settings into the window: the paths among
  // them came from the phone (see ExportDocument::UnconfirmedPhonePaths).
  virtual void TookPhoneSettings() {}
  // The automatic import's hidden window closes (after it ended, either way). Must not
  // destroy the operation from inside this call.
  virtual void CloseHiddenWindow() = 0;
};

struct ImportPorts {
  link::CAsyncClientWnd& channel;
  link::PhoneLink& link;
  SettingsUi& ui;  // messages, error dialogs, the load in import mode, the log
  TimerPort& timers;
  TftpProgressSource& tftp;
  TransferProgressPort& bar;
  SettingsBuffer& buffer;                           // the application's settings buffer
  PhoneSettings& applicationSettings;               // takes the snapshot after a success
  int answerSeconds = AnswerWatch::kAnswerSeconds;  // the answer watch's limit
};

enum class ImportKind {
  kManual,     // the Import button
  kAutomatic,  // the import after a login (below)
  kQuiet,      // an import of the phone's settings for another operation (a comparison,
               // a read-back): loaded into the document as by the Import button, but no
               // message on success and no log entry
};

// Import of the phone's settings into one preference window: the request, the phone's
// size indication, the TFTP events, the confirmation with its status, the load of the
// received text in import mode and the snapshot. With `automatic`, the import after a
// login: no message and no log entry on success, and the hidden window closed at the
// end either way (the settings UI then reports AutomaticImportRunning, so the load only
// refreshes the Current Phone Settings window). GUI thread only; calls may open modal
// dialogs, so events can re-enter; a second Start while one is handled is ignored.
//
// The confirmation is acted on from a timer (kConfirmationTimer, 0 ms) once the reply's
// handler has returned, so that the boxes the load may open do not hold up the reading
// of further replies. The link stays busy until then. An import whose confirmation says
// 0 but that received no settings (the phone's write failed, was refused or never came,
// or held nothing but blanks or status lines) fails: "Have no Import Data!!", the window
// and the application-wide settings are left alone, no log entry.
class ImportOperation final : public OperationHooks {
 public:
  static constexpr int kConfirmationTimer = 19;

  ImportOperation(ImportPorts ports, ImportDocument& document, bool automatic);
  ImportOperation(ImportPorts ports, ImportDocument& document, ImportKind kind);

  // The Import button. True when the import request was sent; false when ignored, when
  // the phone is not ready (after its message) or the request could not be sent.
  bool Start();

  // Hooks: reply lines, TFTP transfer kinds, link state changes, timer 13 and the answer
  // watch's timer 18. When the phone gives no sign for the watch's limit, the import is
  // given up (kNoAnswer): the link returns to Online, the hidden window of an automatic
  // import closes, and the user is told (modal).
  void OnPhoneReply(const PhoneReply& reply) override;
  void OnTftpEvent(TransferKind kind) override;
  void OnLinkStateChanged(link::PhoneLinkState state) override;
  // Timers 13 (progress), AnswerWatch::kTimer and kConfirmationTimer.
  void OnTimer(int id);

  TransferOutcome outcome() const { return m_outcome; }
  std::int32_t phoneStatus() const { return m_status; }
  bool operationDone() const { return m_done; }
  bool automatic() const { return m_automatic; }
  const TransferProgress& progress() const { return m_progress; }

 private:
  void OnConfirmation(const std::string& line);
  void GiveUp();
  bool ReceivedSettings() const;

  ImportPorts m_ports;
  ImportDocument& m_document;
  bool m_automatic;
  bool m_quiet;
  TransferProgress m_progress;
  AnswerWatch m_watch;
  bool m_receiving = false;  // the phone's write of its settings runs
  bool m_starting = false;
  bool m_done = false;
  TransferOutcome m_outcome = TransferOutcome::kIdle;
  std::int32_t m_status = 0;
  std::string m_confirmation;  // the confirmation waiting for kConfirmationTimer
};

}  // namespace mivo::operations
