#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/command_channel.h"
#include "link/phone_link_status.h"
#include "operations/answer_watch.h"
#include "operations/operation_hooks.h"
#include "operations/operation_ports.h"
#include "operations/transfer_progress.h"
#include "settings/phone_settings.h"
#include "settings/settings_buffer.h"
#include "settings/settings_ui.h"

namespace mivo::operations {

// The phone preference window an export sends, as the operation sees it.
class ExportDocument {
 public:
  virtual ~ExportDocument() = default;
  // The configuration file path: the argument of the upload request.
  virtual std::string Path() const = 0;
  // The window's settings (committed values are sent).
  virtual PhoneSettings& Settings() = 0;
  // The configuration text to check and send, read once by the caller; nullptr to read
  // the file at Path() (the windows), whose check then writes the corrections back. With
  // a text, the file is neither read nor written: what the phone reads is exactly this
  // text after the check, with the security settings appended.
  virtual const std::string* FileText() const { return nullptr; }
  virtual bool PhoneBookEmpty() const = 0;
  // Some page has unsaved changes, or the document is new and was never saved.
  virtual bool NeedsSave() const = 0;
  // File Save without the save's own message; clears the new flag on success. Modal.
  virtual bool Save() = 0;
  // Paths among the settings that an import from the phone put there and that the user
  // has not confirmed since; the export asks before the phone may read one of them.
  // Empty for settings the user made (the default).
  virtual std::vector<std::string> UnconfirmedPhonePaths() const { return {}; }
  // The user agreed to let the phone read the files of UnconfirmedPhonePaths.
  virtual void ConfirmPhonePaths() {}
  // Called after every question and check, just before the upload request, with the text
  // the phone will read (the file's settings and the security settings). False stops the
  // export with nothing sent (the callee has said why). May open modal dialogs.
  virtual bool BeforeUpload(std::string_view text) {
    (void)text;
    return true;
  }
};

struct ExportPorts {
  link::CAsyncClientWnd& channel;
  link::PhoneLink& link;
  SettingsUi& ui;  // messages, error dialogs, the setting error dialog, the log
  TimerPort& timers;
  TftpProgressSource& tftp;
  FileOfferPort& files;
  TransferProgressPort& bar;
  UnknownSettingsPort& unknownSettings;
  SettingsBuffer& buffer;                           // the application's settings buffer
  PhoneSettings& applicationSettings;               // takes the snapshot after a success
  int answerSeconds = AnswerWatch::kAnswerSeconds;  // the answer watch's limit
};

enum class TransferOutcome {
  kIdle,       // not started, or stopped before anything was sent
  kRunning,    // the request went out; waiting for the confirmation
  kSucceeded,  // status 0
  kFailed,     // another status (phoneStatus()), a transfer the TFTP server saw fail, or
               // an import that received no settings; shown to the user
  kLinkLost,   // the link went off-line before the confirmation
  kNoAnswer,   // the phone gave no sign within the answer watch's limit; given up
};

// The security settings an export appends to the file's text: every setting of the
// security list in table order, as configuration lines (CR LF) of the committed values,
// a profile's ProfN_KeyHEXpassword only with a HEX pre-shared key and its
// ProfN_KeyASCIIpassword only with an ASCII one.
std::string SecuritySettingsText(const PhoneSettings& settings);

// The text an export of a configuration file holding `fileText` sends: what the export's
// check leaves of the file, then the security settings of `settings` (the document's).
// nullopt when the text does not fit the settings buffer or the user stopped the check
// (its messages and questions go to `ui`).
std::optional<std::string> ExportedText(std::string_view fileText, const PhoneSettings& settings,
                                        LoadPort& ui);

// Export of one preference window's settings to the phone: the questions and checks
// before the upload request, the request itself, the phone's replies and TFTP events,
// and the progress display. Files named by the settings are offered to the TFTP server
// from the request until the export ends, and no longer, and only these: the ring tone
// file when the ring list of LocalRingListFilename names it, the firmware image of an
// export with firmware when it passes the firmware image file check, each a regular
// file; a path the document took from the phone only after the user agreed. GUI thread
// only; each call may open modal dialogs, so events can re-enter; the operation ignores a
// second Start while one is being handled.
class ExportOperation final : public OperationHooks {
 public:
  explicit ExportOperation(ExportPorts ports);

  // The Export button. Returns true when the upload request was sent (outcome
  // kRunning); false when it stopped before, after its message (path of 127 characters
  // or more, phone not ready, a question answered Cancel, failed save, failed or
  // abandoned check, a named file refused, security settings that do not fit), or
  // silently when ignored.
  // What stopped it: lastQuestion() names a question answered Cancel.
  bool Start(ExportDocument& document);

  // Hooks: reply lines (hint 2), TFTP transfer kinds (hint 4), link state changes
  // (hint 5), timers 13 and 14 and the answer watch's timer 18. When the phone gives no
  // sign for the watch's limit, the export is given up (kNoAnswer): the link returns to
  // Online and the user is told (modal).
  void OnPhoneReply(const PhoneReply& reply) override;
  void OnTftpEvent(TransferKind kind) override;
  void OnLinkStateChanged(link::PhoneLinkState state) override;
  void OnTimer(int id) override;

  TransferOutcome outcome() const { return m_outcome; }
  // The confirmation's status; kStatusNotANumber when it carried none or no number.
  std::int32_t phoneStatus() const { return m_status; }
  // Settings the phone rejected, one per line, each ended by CR LF.
  const std::string& unknownSettings() const { return m_unknown; }
  // The text of the last question answered Cancel by Start, empty when none.
  const std::string& lastQuestion() const { return m_lastQuestion; }
  bool operationDone() const { return m_done; }
  const TransferProgress& progress() const { return m_progress; }

 private:
  bool Prepare(ExportDocument& document, std::string& path);
  bool Ask(std::string text);
  bool PathFitsARequest(std::string_view path);
  bool AppendSecuritySettings(const PhoneSettings& settings);
  bool CheckNamedFiles(ExportDocument& document, const PhoneSettings& settings);
  void OfferNamedFiles();
  void OnConfirmation(const std::string& line);
  void OnTransferEnded();
  void GiveUp();
  void End(TransferOutcome outcome);

  ExportPorts m_ports;
  TransferProgress m_progress;
  AnswerWatch m_watch;
  // The settings sent, copied at the request: the window may close while a dialog runs,
  // and the snapshot after a success takes what the phone received.
  PhoneSettings m_sent;
  bool m_starting = false;
  bool m_done = false;
  TransferOutcome m_outcome = TransferOutcome::kIdle;
  std::int32_t m_status = 0;
  std::string m_unknown;
  std::string m_lastQuestion;
  // Captured at the request, for the log entry and the end of the export.
  std::string m_path;
  std::string m_imageName;
  bool m_withImage = false;
  // The kind of the transfer running for this export (2 to 4), 0 when none; the kind of
  // the first one that failed, 0 when none did.
  TransferKind m_transferKind = TransferKind::Idle;
  TransferKind m_failedTransfer = TransferKind::Idle;
  std::uint64_t m_refusedAtRequest = 0;   // the server's refused reads before the request
  std::vector<std::string> m_namedFiles;  // checked by CheckNamedFiles, offered at the request
};

}  // namespace mivo::operations
