#include "operations/export_operation.h"

#include <algorithm>
#include <memory>

#include "link/link_texts.h"
#include "link/replies.h"
#include "operations/named_files.h"
#include "operations/operation_texts.h"
#include "operations/status_tables.h"
#include "settings/config_file.h"
#include "settings/settings_messages.h"

namespace mivo::operations {
namespace {

using link::PhoneLinkState;

constexpr std::size_t kMaxPathLength = 126;

// Holds a flag for the scope's lifetime (the press "still being handled").
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
  ~FlagScope() { m_flag = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& m_flag;
};

std::string ValueOf(const PhoneSettings& settings, std::string_view name) {
  const int row = settings.FindParameter(name);
  return row < 0 ? std::string() : settings.CommittedValueText(row);
}

bool IsEnabled(const PhoneSettings& settings, std::string_view name) {
  return ValueOf(settings, name) == "Enable";
}

// ProfN_KeyHEXpassword goes only with a HEX pre-shared key, ProfN_KeyASCIIpassword only
// with an ASCII one.
bool LeftOutForKeyType(const PhoneSettings& settings, std::string_view name) {
  if (name.size() < 6 || !name.starts_with("Prof") || name[5] != '_') return false;
  const std::string prefix(name.substr(0, 6));
  const std::string_view rest = name.substr(6);
  const std::string type = ValueOf(settings, prefix + "PresharedKey");
  if (rest == "KeyHEXpassword") return type == "ASCII";
  if (rest == "KeyASCIIpassword") return type == "HEX";
  return false;
}

}  // namespace

ExportOperation::ExportOperation(ExportPorts ports)
    : m_ports(ports),
      m_progress(ports.timers, ports.bar, ports.tftp, ports.link),
      m_watch(ports.timers, ports.link, texts::kExportWhat, ports.answerSeconds) {}

bool ExportOperation::Ask(std::string text) {
  if (m_ports.ui.Ask(text, kWarningCaption, MessageIcon::kWarning, MessageButtons::kOkCancel) ==
      MessageAnswer::kOk) {
    return true;
  }
  m_lastQuestion = std::move(text);
  return false;
}

bool ExportOperation::Start(ExportDocument& document) {
  if (m_starting || m_ports.link.GetLinkState() == PhoneLinkState::ExportRequested) return false;
  const FlagScope handling(m_starting);
  m_lastQuestion.clear();
  std::string path;
  if (!Prepare(document, path)) return false;
  if (!document.BeforeUpload(m_ports.buffer.Text())) {
    m_progress.firmwareWithExport = false;
    return false;
  }

  m_sent = document.Settings();
  m_path = path;
  m_withImage = IsEnabled(m_sent, "NewFirmwareImageUpgrade");
  m_imageName = ValueOf(m_sent, "NewFirmwareImageFilename");
  m_unknown.clear();
  m_status = 0;
  m_failedTransfer = TransferKind::Idle;
  m_transferKind = TransferKind::Idle;
  m_refusedAtRequest = m_ports.tftp.RefusedReadRequests();
  m_ports.channel.SetKeepAlive(1);
  OfferNamedFiles();
  m_outcome = TransferOutcome::kRunning;
  if (m_ports.channel.SendCommand("REQ", "upload", path) == 0) {
    // Nothing reached the phone (the connection is gone): nothing runs.
    m_ports.files.WithdrawAll();
    m_outcome = TransferOutcome::kIdle;
    return false;
  }
  m_ports.link.SetLinkState(PhoneLinkState::ExportRequested);
  if (m_outcome == TransferOutcome::kRunning) m_watch.Start();
  return true;
}

// Steps up to the settings text in the buffer; false when the export stops.
bool ExportOperation::Prepare(ExportDocument& document, std::string& path) {
  path = document.Path();
  if (path.size() > kMaxPathLength) {
    m_ports.ui.MessageBox(texts::kPathTooLong, kWarningCaption, MessageIcon::kWarning);
    return false;
  }
  if (!PathFitsARequest(path)) return false;
  if (m_ports.link.CheckPhoneReady(0) != 1) return false;
  m_done = false;
  if (document.PhoneBookEmpty() && !Ask(std::string(texts::kPhoneBookEmpty))) return false;
  if (document.NeedsSave()) {
    if (!Ask(std::string(texts::kSaveBeforeExport))) return false;
    if (!document.Save()) return false;
  }
  // The path as it was checked and saved is the one sent.
  path = document.Path();
  if (!PathFitsARequest(path)) return false;
  if (const std::string* text = document.FileText()) {
    if (!m_ports.buffer.Assign(*text)) {
      m_ports.ui.MessageBox(
          messages::Format(messages::kFileTooLarge, static_cast<int>(kSettingsBufferSize / 1024)),
          kWarningCaption, MessageIcon::kWarning);
      return false;
    }
    if (LoadBuffer(document.Settings(), LoadMode::kExport, m_ports.buffer, m_ports.ui) ==
        LoadOutcome::kAborted) {
      return false;
    }
  } else if (!LoadFile(document.Settings(), LoadMode::kExport, path, m_ports.buffer, m_ports.ui)) {
    return false;
  }
  const PhoneSettings& settings = document.Settings();
  if (!CheckNamedFiles(document, settings)) return false;
  if (IsEnabled(settings, "NewFirmwareImageUpgrade")) {
    if (!Ask(messages::Format(texts::kRebootQuestion, std::string(texts::kModelName).c_str(),
                              std::string(texts::kRebootForImage).c_str(),
                              std::string(texts::kContinue).c_str()))) {
      return false;
    }
    m_progress.firmwareWithExport = true;
  }
  return AppendSecuritySettings(settings);
}

bool ExportOperation::PathFitsARequest(std::string_view path) {
  if (!link::HasControlCharacter(path)) return true;
  m_ports.ui.MessageBox(texts::kPathHasControlCharacter, kWarningCaption, MessageIcon::kWarning);
  return false;
}

std::string SecuritySettingsText(const PhoneSettings& settings) {
  std::string lines;
  for (int row = 0; row < settings.RowCount(); ++row) {
    const std::string_view name = settings.Parameter(row).name;
    if (!PhoneSettings::IsSecuritySetting(name) || LeftOutForKeyType(settings, name)) continue;
    settings.FormatLine(row, lines);
  }
  return lines;
}

std::optional<std::string> ExportedText(std::string_view fileText, const PhoneSettings& settings,
                                        LoadPort& ui) {
  auto buffer = std::make_unique<SettingsBuffer>();
  if (!buffer->Assign(fileText)) {
    ui.MessageBox(
        messages::Format(messages::kFileTooLarge, static_cast<int>(kSettingsBufferSize / 1024)),
        kWarningCaption, MessageIcon::kWarning);
    return std::nullopt;
  }
  // The check corrects or drops bad lines in the buffer; the values it reads are not kept.
  PhoneSettings unused;
  if (LoadBuffer(unused, LoadMode::kExport, *buffer, ui) == LoadOutcome::kAborted) {
    return std::nullopt;
  }
  return std::string(buffer->Text()) + SecuritySettingsText(settings);
}

bool ExportOperation::AppendSecuritySettings(const PhoneSettings& settings) {
  // A text cut short would send the phone half a setting: refuse the export instead.
  if (!m_ports.buffer.Append(SecuritySettingsText(settings))) {
    m_progress.firmwareWithExport = false;
    m_ports.ui.MessageBox(messages::Format(texts::kSecurityDoesNotFit, 30), kWarningCaption,
                          MessageIcon::kWarning);
    return false;
  }
  return true;
}

// The files the settings name for the phone to read, before anything is asked or sent.
bool ExportOperation::CheckNamedFiles(ExportDocument& document, const PhoneSettings& settings) {
  m_namedFiles.clear();
  std::optional<std::vector<std::string>> files = operations::CheckNamedFiles(settings, m_ports.ui);
  if (!files) return false;
  const std::vector<std::string> fromPhone = document.UnconfirmedPhonePaths();
  bool asked = false;
  for (const std::string& file : *files) {
    if (std::find(fromPhone.begin(), fromPhone.end(), file) == fromPhone.end()) continue;
    if (!Ask(messages::Format(texts::kSendFileFromPhone, file.c_str()))) return false;
    asked = true;
  }
  if (asked) document.ConfirmPhonePaths();
  m_namedFiles = std::move(*files);
  return true;
}

void ExportOperation::OfferNamedFiles() {
  for (const std::string& file : m_namedFiles) m_ports.files.Offer(file, file);
}

void ExportOperation::OnPhoneReply(const PhoneReply& reply) {
  const std::string& line = reply.Line();
  if (m_outcome != TransferOutcome::kRunning) return;
  std::string word;
  std::string text;
  if (link::ParseIndication(line, "upload", word, text) == 1) {
    if (m_transferKind == TransferKind::Idle) m_watch.Start();
    if (word.find("unknown") != std::string::npos) {
      m_unknown += text + "\r\n";
      // Ended on purpose: no failed transfer for the confirmation to weigh.
      m_transferKind = TransferKind::Idle;
      m_ports.tftp.ResetTransfer();
    }
    return;
  }
  if (reply.Confirms("upload")) OnConfirmation(line);
}

void ExportOperation::OnConfirmation(const std::string& line) {
  const std::int32_t status = link::ConfirmationStatus(line, "upload").value_or(kStatusNotANumber);
  m_status = status;
  // A success the TFTP server saw fail is the failure the phone should have reported; a
  // file the server refused to send counts as a file that failed.
  TransferKind failed = m_failedTransfer;
  if (failed == TransferKind::Idle && m_ports.tftp.RefusedReadRequests() > m_refusedAtRequest) {
    failed = TransferKind::SendFile;
  }
  const StatusReport report = UploadStatusReport(
      status == 0 && failed != TransferKind::Idle ? UploadStatusOfFailedTransfer(failed) : status);
  // Decided before anything below can open a dialog or pause.
  End(report.kind == StatusReport::kSuccess ? TransferOutcome::kSucceeded
                                            : TransferOutcome::kFailed);
  m_progress.MoveToEnd();
  if (link::IsBusyGroup(m_ports.link.GetLinkState())) {
    m_ports.link.SetLinkState(PhoneLinkState::Online);
  }
  m_progress.Remove();
  switch (report.kind) {
    case StatusReport::kSuccess: {
      if (m_withImage && !m_imageName.empty()) {
        m_ports.ui.AddLogEntry(LogType::kExportWithFirmware, m_path, m_imageName,
                               texts::kModelName);
      } else {
        m_ports.ui.AddLogEntry(LogType::kExport, m_path, "", texts::kModelName);
      }
      m_done = true;
      m_sent.SnapshotTo(m_ports.applicationSettings, &m_ports.ui);
      m_ports.ui.MessageBox(texts::kUploadSucceeded, kWarningCaption, MessageIcon::kInformation);
      return;
    }
    case StatusReport::kErrorDialog: {
      const std::string unknown = m_unknown;  // a new export may start inside the dialog
      m_ports.ui.ErrorDialog(report.code, report.captionSuffix, "");
      if (status == 1) m_ports.unknownSettings.ShowUnknownSettings(unknown);
      return;
    }
    case StatusReport::kUnknown:
      m_ports.ui.MessageBox(report.unknownText, kWarningCaption, MessageIcon::kWarning);
      return;
  }
}

void ExportOperation::OnTftpEvent(TransferKind kind) {
  if (m_outcome != TransferOutcome::kRunning) return;
  const PhoneLinkState state = m_ports.link.GetLinkState();
  m_progress.RememberKind(kind);
  switch (kind) {
    case TransferKind::Idle:
      OnTransferEnded();
      return;
    case TransferKind::ReceiveSettings:  // a write by the phone belongs to an import
      return;
    case TransferKind::SendSettings:
      m_transferKind = kind;
      m_watch.Stop();
      if (state != PhoneLinkState::ExportRequested &&
          m_ports.link.CheckPhoneReady(kCommandPreference) != 1) {
        return;
      }
      m_ports.link.SetLinkState(PhoneLinkState::ExportSending);
      m_progress.current = m_ports.tftp.CurrentBlock();
      m_progress.total = m_ports.tftp.TotalBlocks();
      m_progress.StartIfBehind(TransferProgress::kExportTimer);
      return;
    case TransferKind::SendFirmware:
    case TransferKind::SendFile:
      m_transferKind = kind;
      m_watch.Stop();
      if (m_progress.firmwareWithExport && state == PhoneLinkState::ExportSending) {
        m_progress.total = m_ports.tftp.TotalBlocks();
        if (m_progress.IsShown()) m_ports.bar.ShowProgress(m_progress.total);
      }
      return;
  }
}

// The transfer of the settings, the ring tone or the image ended: one that failed makes
// the export a failure whatever the phone confirms, unless the phone fetched that file
// again, complete. A firmware image read complete is being written now, which the user is
// told while the phone has not confirmed yet.
void ExportOperation::OnTransferEnded() {
  const TransferKind kind = m_transferKind;
  m_transferKind = TransferKind::Idle;
  if (kind == TransferKind::Idle) return;
  m_watch.Start();
  if (!m_ports.tftp.LastTransferComplete()) {
    if (m_failedTransfer == TransferKind::Idle) m_failedTransfer = kind;
    return;
  }
  if (m_failedTransfer == kind) m_failedTransfer = TransferKind::Idle;
  if (kind == TransferKind::SendFirmware) {
    m_ports.ui.MessageBox(link::texts::kTftpFirmwareUpdating, "", MessageIcon::kInformation);
  }
}

void ExportOperation::OnLinkStateChanged(PhoneLinkState state) {
  if (state != PhoneLinkState::Offline || m_outcome != TransferOutcome::kRunning) return;
  // The progress display removes itself by its own timer rule.
  End(TransferOutcome::kLinkLost);
}

void ExportOperation::OnTimer(int id) {
  m_progress.OnTimer(id);
  if (m_watch.OnTimer(id) && m_outcome == TransferOutcome::kRunning) GiveUp();
}

// The phone gave no sign for too long: the export ends here, whatever comes later.
void ExportOperation::GiveUp() {
  End(TransferOutcome::kNoAnswer);
  if (link::IsBusyGroup(m_ports.link.GetLinkState())) {
    m_ports.link.SetLinkState(PhoneLinkState::Online);
  }
  m_progress.Remove();
  m_ports.ui.MessageBox(m_watch.GiveUpText(), kWarningCaption, MessageIcon::kWarning);
}

void ExportOperation::End(TransferOutcome outcome) {
  m_outcome = outcome;
  m_watch.Stop();
  m_ports.files.WithdrawAll();
}

}  // namespace mivo::operations
