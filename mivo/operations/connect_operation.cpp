/*
 * Runs one phone visit as a step machine. Enter sets the step and restarts the reply clock. Finish
 * records the outcome once and calls the finished callback. Close disconnects and marks the
 * Offline state that follows as expected. Window openings, reply lines, link changes and ticks
 * each act only in the steps that expect them. Work given by SetWork runs in kWorking and must end
 * through EndWork.
 */
#include "operations/connect_operation.h"

#include "link/replies.h"
#include "operations/login_operation.h"
#include "operations/operation_texts.h"

namespace mivo::operations {

using link::PhoneLinkState;

ConnectOperation::ConnectOperation(link::CAsyncClientWnd& channel, link::PhoneLink& link,
                                   MessagePort& ui, ConnectCredentials credentials,
                                   int replyTimeoutMs)
    : m_channel(channel),
      m_link(link),
      m_ui(ui),
      m_credentials(std::move(credentials)),
      m_replyTimeoutMs(replyTimeoutMs) {}

void ConnectOperation::Enter(Step step) {
  m_step = step;
  m_waitedMs = 0;
}

void ConnectOperation::Finish(ConnectOutcome outcome, std::string failure) {
  // Only the first Finish counts: a later event that would end the visit again leaves the first
  // outcome and failure in place.
  if (m_step == Step::kEnded) return;
  Enter(Step::kEnded);
  m_outcome = outcome;
  m_failure = std::move(failure);
  if (m_onFinished) m_onFinished();
}

// Closes the connection; the off-line state it brings is no lost link.
void ConnectOperation::Close() {
  if (!m_channel.IsOpen()) return;
  // m_closing lets OnLinkStateChanged ignore the Offline state that Disconnect brings, so a
  // deliberate close is not reported as a lost link.
  m_closing = true;
  m_link.SetLinkState(PhoneLinkState::Closing);
  m_channel.Disconnect();
  m_closing = false;
}

void ConnectOperation::OnConnectFailed() { Finish(ConnectOutcome::kFailed); }

void ConnectOperation::OnWindowOpened(int commandId) {
  if (m_step != Step::kAwaitMode) return;
  // The firmware-upload window means the phone runs its boot code; the visit either runs work
  // allowed there or ends as kBootCode.
  if (commandId == kCommandUploadFirmware) {
    if (m_work && m_workInBootCode) {
      Enter(Step::kWorking);
      m_work();
      return;
    }
    Close();
    Finish(ConnectOutcome::kBootCode, texts::kBootCodeOnly);
    return;
  }
  if (commandId != kCommandLogin) return;
  Enter(Step::kAwaitLogin);
  const std::string argument = m_credentials.admin
                                   ? std::string(link::kAdminLoginArgument)
                                   : link::UserLoginArgument(m_credentials.password);
  m_channel.SendCommand("REQ", "login", argument);
}

void ConnectOperation::OnPhoneReply(const PhoneReply& reply) {
  const std::string& line = reply.Line();
  switch (m_step) {
    case Step::kAwaitLogin:
      if (!reply.Confirms("login")) return;
      // Any status other than 0, including a missing status, counts as a refusal.
      if (const std::optional<std::int32_t> refusal = link::ConfirmationStatus(line, "login");
          refusal != 0) {
        // Decided before the dialog: what arrives while it is open changes nothing.
        Finish(ConnectOutcome::kLoginRefused);
        ReportLoginRefusal(refusal, m_ui);
        Close();
        return;
      }
      m_link.status().SetAdminLogin(m_credentials.admin ? 1 : 0);
      Enter(Step::kAwaitIdentity);
      // Online restarts the keep-alive; its settimeout reply makes the channel ask for
      // the MAC address and the versions.
      m_link.SetLinkState(PhoneLinkState::Online);
      return;
    case Step::kAwaitIdentity:
      if (reply.Confirms("getmac")) m_macSeen = true;
      if (reply.Confirms("getfirmwareinfo")) m_versionsSeen = true;
      // Both confirmations are needed, in either order, and the channel must still be open before
      // the identity is copied from the link status.
      if (!m_macSeen || !m_versionsSeen || !m_channel.IsOpen()) return;
      {
        const link::PhoneLinkStatus& phone = m_link.status();
        m_identity = {phone.GetMacAddress(), phone.GetFirmwareVersion(), phone.GetBspVersion(),
                      phone.GetBootVersion()};
      }
      if (m_work) {
        Enter(Step::kWorking);
        m_work();
        return;
      }
      EndWork(true);
      return;
    case Step::kAwaitLogout:
      if (!reply.Confirms("logout")) return;
      Close();
      Finish(ConnectOutcome::kDone);
      return;
    case Step::kAwaitMode:
    case Step::kWorking:
    case Step::kEnded:
      return;
  }
}

void ConnectOperation::EndWork(bool logout) {
  if (m_step == Step::kEnded) return;
  // Without a logout, or with the channel already closed, the visit ends at once.
  if (!logout || !m_channel.IsOpen()) {
    Close();
    Finish(ConnectOutcome::kDone);
    return;
  }
  Enter(Step::kAwaitLogout);
  // A failed send ends the visit, unless an event during the send has already moved it to another
  // step.
  if (m_channel.SendCommand("REQ", "logout") == 0 && m_step == Step::kAwaitLogout) {
    Close();
    Finish(ConnectOutcome::kDone);
  }
}

void ConnectOperation::OnLinkStateChanged(PhoneLinkState state) {
  if (state != PhoneLinkState::Offline || m_closing || m_step == Step::kEnded) return;
  if (m_step == Step::kAwaitLogout) {
    // The phone closed after answering or instead of answering the logout: the visit
    // itself is complete.
    Finish(ConnectOutcome::kDone);
    return;
  }
  Finish(ConnectOutcome::kFailed, texts::kLinkLost);
}

void ConnectOperation::OnTick() {
  // No time-out applies while work runs or after the end.
  if (m_step == Step::kEnded || m_step == Step::kWorking) return;
  m_waitedMs += kTickMs;
  // With replyTimeoutMs 5000, the 50th tick of 100 ms in the same step ends it.
  if (m_waitedMs < m_replyTimeoutMs) return;
  Close();
  switch (m_step) {
    case Step::kAwaitMode:
      Finish(ConnectOutcome::kFailed, texts::kNoModeConfirmation);
      break;
    case Step::kAwaitLogin:
      Finish(ConnectOutcome::kFailed, texts::kNoLoginConfirmation);
      break;
    case Step::kAwaitIdentity:
      Finish(ConnectOutcome::kFailed, texts::kNoIdentity);
      break;
    // An unanswered logout still ends as done, because the visit's work is complete.
    case Step::kAwaitLogout:
      Finish(ConnectOutcome::kDone);
      break;
    case Step::kWorking:
    case Step::kEnded:
      break;
  }
}

}  // namespace mivo::operations
