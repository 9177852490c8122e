/*
 * Runs login, logout and admin-password changes against the phone link's state. OnOk checks that
 * the link is in ModeQuery, builds the login argument and sends it, then remembers the role in
 * m_pending. OnPhoneReply acts only on a login confirmation while a role is pending, and on
 * success LoggedIn starts TFTP and sets the link Online. OnCancel and OnLinkStateChanged clear
 * m_pending and close the window. Because the message boxes are modal and events can re-enter, the
 * code re-reads the link state after calls that may wait.
 */
#include "operations/login_operation.h"

#include "link/error_texts.h"
#include "link/replies.h"
#include "operations/operation_texts.h"

namespace mivo::operations {

using link::PhoneLinkState;

void ReportLoginRefusal(std::optional<std::int32_t> status, MessagePort& ui) {
  // A missing status becomes -1 and falls to the generic warning.
  switch (status.value_or(-1)) {
    case 1:
      ui.ErrorDialog(link::errors::kUnknownUserName, texts::kLoginCaptionSuffix, "");
      break;
    case 2:
      ui.ErrorDialog(link::errors::kInvalidPassword, texts::kLoginCaptionSuffix, "");
      break;
    default:
      ui.MessageBox(texts::kUnknownLoginError, kWarningCaption, MessageIcon::kWarning);
      break;
  }
}

void LoginOperation::OnOk(LoginRole role, std::string_view password) {
  // Only ModeQuery goes on to send a login.
  switch (m_links.link.GetLinkState()) {
    case PhoneLinkState::Offline:
      return OnCancel();
    case PhoneLinkState::Connecting:
      m_links.ui.MessageBox(texts::kConnectingPleaseWait, "", MessageIcon::kInformation);
      return;
    case PhoneLinkState::ModeQuery:
      break;
    default:
      return;
  }
  std::string argument;
  if (role == LoginRole::kAdmin) {
    // The typed text is the utility's own password; the phone only ever sees its own.
    if (m_links.host.CheckAdminPassword(password) != 1) return;
    // The check's store access opens no dialog on success, but stay safe if it did.
    if (m_links.link.GetLinkState() != PhoneLinkState::ModeQuery) return;
    argument = link::kAdminLoginArgument;
  } else {
    // The typed text goes into the login line as it is: a line break in it would start a
    // request of its own.
    if (link::HasControlCharacter(password)) {
      m_links.ui.MessageBox(texts::kPasswordHasControlCharacter, kWarningCaption,
                            MessageIcon::kWarning);
      return;
    }
    argument = link::UserLoginArgument(password);
  }
  // The role is remembered only when the send returns 1. After a failed send, a later confirmation
  // is ignored.
  if (m_links.channel.SendCommand("REQ", "login", argument) == 1) m_pending = role;
}

void LoginOperation::OnCancel() {
  if (m_links.link.GetLinkState() == PhoneLinkState::Connecting) {
    m_links.ui.MessageBox(texts::kConnectingPleaseWait, "", MessageIcon::kInformation);
    return;
  }
  // Clearing first makes a late confirmation find nothing pending.
  m_pending.reset();
  m_links.host.CloseLoginWindow();
  m_links.channel.Disconnect();
  m_links.ui.MessageBox(texts::kOffLineMode, "", MessageIcon::kInformation);
  m_links.frame.RedrawStatusBar();
}

void LoginOperation::OnPhoneReply(const PhoneReply& reply) {
  // m_pending is cleared before any dialog opens, so a re-entered reply cannot be handled twice.
  if (!reply.Confirms("login") || !m_pending) return;
  const LoginRole role = *m_pending;
  m_pending.reset();
  const std::optional<std::int32_t> status = link::ConfirmationStatus(reply.Line(), "login");
  // A nullopt status is not equal to 0 and is reported as a refusal.
  if (status == 0) return LoggedIn(role);
  ReportLoginRefusal(status, m_links.ui);
  m_links.frame.RedrawStatusBar();
}

void LoginOperation::LoggedIn(LoginRole role) {
  // Without the TFTP server the connection is ended as Cancel ends it.
  if (!m_links.tftp.StartTftpServer()) return OnCancel();
  // Online restarts the keep-alive, which pauses in a nested loop: the link may drop
  // meanwhile, and then the window has already closed itself.
  m_links.link.SetLinkState(PhoneLinkState::Online);
  if (m_links.link.GetLinkState() != PhoneLinkState::Online) {
    m_links.frame.RedrawStatusBar();
    return;
  }
  // The admin flag is set only after the Online state has held.
  m_links.link.status().SetAdminLogin(role == LoginRole::kAdmin ? 1 : 0);
  m_links.host.CloseLoginWindow();
  m_links.ui.MessageBox(texts::kOnLineMode, "", MessageIcon::kInformation);
  // The modal box above may have let the link drop, so the import starts only if the link is still
  // Online.
  if (m_links.link.GetLinkState() == PhoneLinkState::Online) m_links.host.StartAutomaticImport();
  m_links.frame.RedrawStatusBar();
}

void LoginOperation::OnLinkStateChanged() {
  // Other state changes leave the window and any pending login as they are.
  if (m_links.link.GetLinkState() != PhoneLinkState::Offline) return;
  m_pending.reset();
  m_links.host.CloseLoginWindow();
}

bool AutomaticLoginConfirmed(const PhoneReply& reply, link::CAsyncClientWnd& channel,
                             link::PhoneLink& link, MessagePort& ui) {
  if (!reply.Confirms("login")) return false;
  const std::optional<std::int32_t> status = link::ConfirmationStatus(reply.Line(), "login");
  // A missing status counts as a refusal too. The link goes Closing and disconnects unless it is
  // already Offline.
  if (status != 0) {
    if (link.GetLinkState() != PhoneLinkState::Offline) {
      link.SetLinkState(PhoneLinkState::Closing);
      channel.Disconnect();
    }
    ReportLoginRefusal(status, ui);
    return false;
  }
  // Even an accepted login permits the import only while Online with the admin flag at 1.
  return link.GetLinkState() == PhoneLinkState::Online && link.status().GetAdminLogin() == 1;
}

bool LogoutPhone(link::CAsyncClientWnd& channel, link::PhoneLink& link, MessagePort& ui) {
  if (link.GetLinkState() != PhoneLinkState::Online) {
    ui.MessageBox(texts::kLogoutBusy, kWarningCaption, MessageIcon::kWarning);
    return false;
  }
  // The send's result is not checked; the link closes regardless.
  channel.SendCommand("REQ", "logout");
  link.SetLinkState(PhoneLinkState::Closing);
  channel.Disconnect();
  ui.MessageBox(texts::kOffLineMode, "", MessageIcon::kInformation);
  return true;
}

bool MayChangeAdminPassword(link::PhoneLink& link, MessagePort& ui) {
  // CheckPhoneReady returning anything but 1 refuses the dialog.
  if (link.CheckPhoneReady(0) != 1) return false;
  if (link.status().GetAdminLogin() != 1) {
    ui.MessageBox(texts::kAdminPrivilegeNeeded, "", MessageIcon::kNone);
    return false;
  }
  return true;
}

bool ChangeAdminPasswordOk(std::string_view newPassword, std::string_view verifyPassword,
                           const std::function<int(std::string_view)>& setAdminPassword,
                           MessagePort& ui) {
  // Only both fields empty gives this message. One empty field falls through to the mismatch
  // check.
  if (newPassword.empty() && verifyPassword.empty()) {
    ui.MessageBox(texts::kAdminPasswordEmpty, kWarningCaption, MessageIcon::kWarning);
    return false;
  }
  if (newPassword != verifyPassword) {
    ui.MessageBox(texts::kPasswordsDoNotMatch, "", MessageIcon::kNone);
    return false;
  }
  // A failed setter has already shown its own message.
  if (setAdminPassword(newPassword) != 1) return false;
  ui.MessageBox(texts::kAdminPasswordChanged, "", MessageIcon::kInformation);
  return true;
}

}  // namespace mivo::operations
