#include "operations/import_operation.h"

#include <charconv>
#include <utility>

#include "link/replies.h"
#include "operations/current_settings.h"
#include "operations/operation_texts.h"
#include "operations/status_tables.h"
#include "settings/config_file.h"

namespace mivo::operations {
namespace {

using link::PhoneLinkState;

constexpr std::uint64_t kBlockSize = 512;

std::uint64_t SizeOf(const std::string& text) {
  std::uint64_t size = 0;
  std::from_chars(text.data(), text.data() + text.size(), size);
  return size;
}

bool HasText(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") != std::string_view::npos;
}

}  // namespace

ImportOperation::ImportOperation(ImportPorts ports, ImportDocument& document, bool automatic)
    : ImportOperation(ports, document, automatic ? ImportKind::kAutomatic : ImportKind::kManual) {}

ImportOperation::ImportOperation(ImportPorts ports, ImportDocument& document, ImportKind kind)
    : m_ports(ports),
      m_document(document),
      m_automatic(kind == ImportKind::kAutomatic),
      m_quiet(kind == ImportKind::kQuiet),
      m_progress(ports.timers, ports.bar, ports.tftp, ports.link),
      m_watch(ports.timers, ports.link, texts::kImportWhat, ports.answerSeconds) {}

bool ImportOperation::Start() {
  if (m_starting || m_ports.link.GetLinkState() == PhoneLinkState::ImportRequested) return false;
  m_starting = true;
  bool sent = false;
  if (m_ports.link.CheckPhoneReady(0) == 1) {
    m_done = false;
    m_status = 0;
    m_confirmation.clear();
    // The server puts a received file in the buffer only once it is complete, so an
    // empty buffer at the confirmation means that nothing arrived.
    if (!m_ports.buffer.Hold().IsHeld()) m_ports.buffer.Clear();
    m_ports.channel.SetKeepAlive(1);
    m_outcome = TransferOutcome::kRunning;
    sent = m_ports.channel.SendCommand("REQ", "import") == 1;
    if (sent) {
      m_receiving = false;
      m_ports.link.SetLinkState(PhoneLinkState::ImportRequested);
      if (m_outcome == TransferOutcome::kRunning) m_watch.Start();
    } else {
      m_outcome = TransferOutcome::kIdle;
    }
  }
  m_starting = false;
  return sent;
}

void ImportOperation::OnPhoneReply(const PhoneReply& reply) {
  const std::string& line = reply.Line();
  if (m_outcome != TransferOutcome::kRunning) return;
  std::string word;
  std::string text;
  if (link::ParseIndication(line, "import", word, text) == 1) {
    if (!m_receiving) m_watch.Start();
    m_progress.current = m_ports.tftp.CurrentBlock();
    m_progress.total = SizeOf(text) / kBlockSize;
    return;
  }
  if (reply.Confirms("import") && m_confirmation.empty()) {
    // Handled once this reply's handler has returned: the import may open many boxes,
    // and replies (the keep-alive's among them) must be read while they are open.
    m_confirmation = line;
    m_watch.Stop();
    m_ports.timers.StartTimer(kConfirmationTimer, 0);
  }
}

void ImportOperation::OnTimer(int id) {
  if (id != kConfirmationTimer) {
    m_progress.OnTimer(id);
    // A confirmation already received and waiting for its timer is the phone's answer.
    if (m_watch.OnTimer(id) && m_outcome == TransferOutcome::kRunning && m_confirmation.empty()) {
      GiveUp();
    }
    return;
  }
  m_ports.timers.StopTimer(kConfirmationTimer);
  const std::string line = std::exchange(m_confirmation, {});
  if (m_outcome == TransferOutcome::kRunning && !line.empty()) OnConfirmation(line);
}

void ImportOperation::OnConfirmation(const std::string& line) {
  const std::int32_t status = link::ConfirmationStatus(line, "import").value_or(kStatusNotANumber);
  m_status = status;
  const StatusReport report = ImportStatusReport(status);
  // Decided before anything below can open a dialog or change the link state.
  const bool success = report.kind == StatusReport::kSuccess;
  const bool nothing = success && !ReceivedSettings();
  m_outcome = success && !nothing ? TransferOutcome::kSucceeded : TransferOutcome::kFailed;
  m_watch.Stop();
  m_progress.MoveToEnd();
  if (link::IsBusyGroup(m_ports.link.GetLinkState())) {
    m_ports.link.SetLinkState(PhoneLinkState::Online);
  }
  m_progress.Remove();
  if (!success) {
    if (m_automatic) m_document.CloseHiddenWindow();
    if (report.kind == StatusReport::kErrorDialog) {
      m_ports.ui.ErrorDialog(report.code, report.captionSuffix, "");
    } else {
      m_ports.ui.MessageBox(report.unknownText, kWarningCaption, MessageIcon::kWarning);
    }
    return;
  }
  if (nothing) {
    if (m_automatic) m_document.CloseHiddenWindow();
    // Status lines alone still show in the Current Phone Settings window.
    if (HasText(m_ports.buffer.Text())) m_ports.ui.RefreshCurrentSettingsWindow();
    m_ports.ui.MessageBox(texts::kNoImportData, "", MessageIcon::kNone);
    return;
  }
  m_done = true;
  PhoneSettings& settings = m_document.Settings();
  if (m_quiet) {
    // Into the document whether or not the automatic import runs beside it.
    m_ports.ui.RefreshCurrentSettingsWindow();
    LoadBuffer(settings, LoadMode::kImport, m_ports.buffer, m_ports.ui);
  } else {
    Load(settings, LoadMode::kImport, "", m_ports.buffer, m_ports.ui);
  }
  settings.SnapshotTo(m_ports.applicationSettings, &m_ports.ui);
  if (!m_automatic) {
    m_document.TookPhoneSettings();
    m_document.RefreshPages();
    if (!m_quiet) m_ports.ui.AddLogEntry(LogType::kImport, "", "", texts::kModelName);
  }
  m_document.ResetPhoneLockPage();
  if (m_automatic) {
    m_document.CloseHiddenWindow();
    return;
  }
  m_document.ReloadPhoneBook();
  if (!m_quiet) {
    m_ports.ui.MessageBox(texts::kImportFinished, kWarningCaption, MessageIcon::kInformation);
  }
}

// The settings text holds something to load: for the automatic import, which only shows
// the phone's status, any text; otherwise some line before the status lines.
bool ImportOperation::ReceivedSettings() const {
  const std::string_view text = m_ports.buffer.Text();
  return HasText(m_automatic ? text : text.substr(0, StatusLinesStart(text)));
}

void ImportOperation::OnTftpEvent(TransferKind kind) {
  if (m_outcome != TransferOutcome::kRunning) return;
  if (kind == TransferKind::Idle && m_receiving) {
    m_receiving = false;
    m_watch.Start();
  }
  m_progress.RememberKind(kind);
  if (kind != TransferKind::ReceiveSettings) return;
  m_receiving = true;
  m_watch.Stop();
  if (m_ports.link.GetLinkState() != PhoneLinkState::ImportRequested &&
      m_ports.link.CheckPhoneReady(kCommandPreference) != 1) {
    return;
  }
  m_ports.link.SetLinkState(PhoneLinkState::ImportReceiving);
  m_progress.StartIfBehind(TransferProgress::kImportTimer);
}

// The phone gave no sign for too long: the import ends here, whatever comes later.
void ImportOperation::GiveUp() {
  m_outcome = TransferOutcome::kNoAnswer;
  if (link::IsBusyGroup(m_ports.link.GetLinkState())) {
    m_ports.link.SetLinkState(PhoneLinkState::Online);
  }
  m_progress.Remove();
  if (m_automatic) m_document.CloseHiddenWindow();
  m_ports.ui.MessageBox(m_watch.GiveUpText(), kWarningCaption, MessageIcon::kWarning);
}

void ImportOperation::OnLinkStateChanged(PhoneLinkState state) {
  if (state != PhoneLinkState::Offline || m_outcome != TransferOutcome::kRunning) return;
  m_watch.Stop();
  m_outcome = TransferOutcome::kLinkLost;
  m_confirmation.clear();
  m_ports.timers.StopTimer(kConfirmationTimer);
  if (m_automatic) m_document.CloseHiddenWindow();
}

}  // namespace mivo::operations
