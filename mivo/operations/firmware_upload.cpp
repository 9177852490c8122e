#include "operations/firmware_upload.h"

#include "link/link_texts.h"
#include "link/replies.h"
#include "operations/log_history.h"
#include "operations/operation_texts.h"
#include "operations/status_tables.h"
#include "settings/settings_messages.h"
#include "settings/settings_validation.h"

namespace mivo::operations {
namespace {

using link::PhoneLinkState;

std::string Question(std::string_view pattern, std::string_view middle) {
  return messages::Format(pattern, std::string(texts::kModelName).c_str(),
                          std::string(middle).c_str(), std::string(texts::kContinue).c_str());
}

int Percent(std::uint64_t part, std::uint64_t whole) {
  return whole == 0 ? 0 : static_cast<int>(part * 100 / whole);
}

}  // namespace

void FirmwareUpload::OnOpened() {
  if (m_ports.link.GetLinkState() == PhoneLinkState::BootCodeMode) {
    m_ports.ui.MessageBox(texts::kBootCodeMode, kWarningCaption, MessageIcon::kWarning);
  }
}

bool FirmwareUpload::Start(const std::string& path) {
  m_questionRefused = false;
  if (m_ports.link.GetLinkState() == PhoneLinkState::FirmwareUpgrading ||
      m_outcome == Outcome::kRunning) {
    return false;
  }
  if (m_ports.link.CheckPhoneReady(kCommandUploadFirmware) != 1) return false;
  if (link::HasControlCharacter(path)) {
    m_ports.ui.MessageBox(texts::kImagePathHasControlCharacter, kWarningCaption,
                          MessageIcon::kWarning);
    return false;
  }
  const std::optional<std::string> lower = CheckFirmwareImageFile(path, m_ports.ui);
  if (!lower) return false;
  if (m_ports.ui.Ask(Question(texts::kRebootQuestion, texts::kRebootForImage), kWarningCaption,
                     MessageIcon::kWarning, MessageButtons::kOkCancel) != MessageAnswer::kOk) {
    m_questionRefused = true;
    return false;
  }
  m_path = path;
  m_status = 0;
  m_imageFailed = false;
  m_refusedAtRequest = m_ports.tftp.RefusedReadRequests();
  m_fromBootCode = m_ports.link.GetLinkState() == PhoneLinkState::BootCodeMode;
  m_ports.channel.SetKeepAlive(1);
  // The phone asks for the name it is sent; the file is the one the user chose.
  m_ports.files.Offer(*lower, path);
  m_outcome = Outcome::kRunning;
  if (m_ports.channel.SendCommand("REQ", "fwupgrade", *lower) == 0) {
    m_ports.files.WithdrawAll();
    m_outcome = Outcome::kIdle;
    return false;
  }
  m_confirmed = false;
  m_watch.Start();
  return true;
}

bool FirmwareUpload::Cancel() {
  if (m_ports.link.GetLinkState() == PhoneLinkState::FirmwareUpgrading) return false;
  m_ports.timers.StopTimer(kTimer);
  return true;
}

void FirmwareUpload::OnTftpEvent(TransferKind kind) {
  using enum TransferKind;
  if (m_outcome == Outcome::kRunning) {
    // No watch while a transfer runs: the TFTP server bounds it.
    if (kind == Idle && m_kind == SendFirmware) {
      OnImageTransferEnded();
    } else if (kind == Idle && m_kind != Idle) {
      m_watch.Start();
    } else if (kind != Idle) {
      m_watch.Stop();
    }
  }
  m_kind = kind;
  if (kind != SendFirmware || m_ports.link.CheckPhoneReady(kCommandUploadFirmware) != 1) return;
  m_ports.link.SetLinkState(PhoneLinkState::FirmwareUpgrading);
  m_current = m_ports.tftp.CurrentBlock();
  m_total = std::max<std::uint64_t>(m_ports.tftp.TotalBlocks(), 1);
  if (m_current >= m_total) return;
  m_ports.window.ShowFirmwareProgress(m_total);
  m_ports.timers.StartTimer(kTimer, kTickMs);
}

void FirmwareUpload::OnTimer(int id) {
  if (m_watch.OnTimer(id) && m_outcome == Outcome::kRunning) GiveUp();
  if (id != kTimer) return;
  const PhoneLinkState state = m_ports.link.GetLinkState();
  if (state == PhoneLinkState::FirmwareUpgrading && m_kind == TransferKind::SendFirmware &&
      m_current != m_total) {
    m_current = m_total == 1 ? 1 : m_ports.tftp.CurrentBlock();
    m_ports.window.MoveFirmwareProgress(
        m_current, messages::Format(texts::kFirmwareStatus, Percent(m_current, m_total), '%',
                                    std::string(texts::kFirmwareTransferPhase).c_str()));
  }
  const bool busy = link::IsBusyGroup(state);
  if (m_kind == TransferKind::Idle && !busy) {
    ResetWindow();
    return;
  }
  if (m_kind != TransferKind::Idle && busy) return;
  // The phone writes its flash: the bar counts ticks and stops short of its end until
  // the confirmation arrives.
  if (m_confirmed) return;
  if (m_total > 0 && m_writeCounter + 1 < m_total) ++m_writeCounter;
  m_ports.window.MoveFirmwareProgress(
      m_writeCounter,
      messages::Format(texts::kFirmwareWritePhase, Percent(m_writeCounter, m_total), '%'));
}

void FirmwareUpload::OnPhoneReply(const PhoneReply& reply) {
  if (reply.Confirms("fwupgrade")) OnConfirmation(reply.Line());
}

// The image was read: complete, the phone writes it now, and the user is told so while no
// confirmation has come (after one, the notice would tell what is no longer true); failed,
// the upload fails whatever the phone confirms, unless it reads the image again.
void FirmwareUpload::OnImageTransferEnded() {
  m_imageFailed = !m_ports.tftp.LastTransferComplete();
  m_watch.Start(!m_imageFailed);
  if (!m_imageFailed && !m_confirmed) {
    m_ports.ui.MessageBox(link::texts::kTftpFirmwareUpdating, "", MessageIcon::kInformation);
  }
}

void FirmwareUpload::OnConfirmation(const std::string& line) {
  m_confirmed = true;
  const std::int32_t status =
      link::ConfirmationStatus(line, "fwupgrade").value_or(kStatusNotANumber);
  m_status = status;
  // A success the TFTP server saw fail (or refused to serve) is the transfer failure
  // (status 1) it was.
  const bool failed = m_imageFailed || m_ports.tftp.RefusedReadRequests() > m_refusedAtRequest;
  const StatusReport report = FirmwareStatusReport(status == 0 && failed ? 1 : status);
  // Decided before the dialogs below, which let events in.
  m_outcome = report.kind == StatusReport::kSuccess ? Outcome::kSucceeded : Outcome::kFailed;
  m_watch.Stop();
  m_ports.files.WithdrawAll();
  const std::string path = m_path;
  switch (report.kind) {
    case StatusReport::kSuccess:
      m_ports.window.SetFirmwareStatus(texts::kFirmwareWritten);
      m_ports.ui.AddLogEntry(LogType::kFirmwareUpload, "", path, texts::kModelName);
      m_ports.ui.MessageBox(texts::kUploadSucceeded, kWarningCaption, MessageIcon::kInformation);
      break;
    case StatusReport::kErrorDialog:
      m_ports.ui.ErrorDialog(report.code, report.captionSuffix, "");
      break;
    case StatusReport::kUnknown:
      m_ports.ui.MessageBox(report.unknownText, kWarningCaption, MessageIcon::kWarning);
      break;
  }
  ReturnFromUpgrading();
  ResetWindow();
}

// A phone that ran its boot code is not logged in: after the upload, failed or not, it
// runs its boot code still (or reboots), never the logged-in state.
void FirmwareUpload::ReturnFromUpgrading() {
  const PhoneLinkState state = m_ports.link.GetLinkState();
  if (state != PhoneLinkState::BootCodeMode && link::IsBusyGroup(state)) {
    m_ports.link.SetLinkState(m_fromBootCode ? PhoneLinkState::BootCodeMode
                                             : PhoneLinkState::Online);
  }
}

// The phone gave no sign for too long: the upload ends here, whatever comes later.
void FirmwareUpload::GiveUp() {
  m_outcome = Outcome::kNoAnswer;
  m_ports.files.WithdrawAll();
  ReturnFromUpgrading();
  ResetWindow();
  m_ports.ui.MessageBox(m_watch.GiveUpText(), kWarningCaption, MessageIcon::kWarning);
}

void FirmwareUpload::OnLinkOffline() {
  if (m_outcome == Outcome::kRunning) {
    m_watch.Stop();
    m_outcome = Outcome::kCutOff;
    m_ports.files.WithdrawAll();
  }
  if (m_current >= m_total) return;
  ResetWindow();
  m_ports.link.SetLinkState(PhoneLinkState::Offline);
}

void FirmwareUpload::ResetWindow() {
  m_writeCounter = 0;
  m_current = 0;
  m_total = 0;
  m_kind = TransferKind::Idle;
  m_ports.window.HideFirmwareProgress();
  m_ports.timers.StopTimer(kTimer);
}

bool ResetToFactoryDefault(link::CAsyncClientWnd& channel, link::PhoneLink& link, MessagePort& ui,
                           LogPort& log, bool* questionRefused) {
  if (questionRefused != nullptr) *questionRefused = false;
  if (link.CheckPhoneReady(0) != 1) return false;
  if (ui.Ask(Question(texts::kPowerDownQuestion, texts::kPowerDownForReset), kWarningCaption,
             MessageIcon::kWarning, MessageButtons::kOkCancel) != MessageAnswer::kOk) {
    if (questionRefused != nullptr) *questionRefused = true;
    return false;
  }
  if (channel.SendCommand("REQ", "FactoryDefault") != 1) return false;
  log.AddLogEntry(LogType::kFactoryReset, "", "", texts::kModelName);
  link.SetLinkState(PhoneLinkState::Closing);
  ui.MessageBox(
      messages::Format(texts::kResettingPowersDown, std::string(texts::kModelName).c_str()),
      kWarningCaption, MessageIcon::kInformation);
  return true;
}

}  // namespace mivo::operations
