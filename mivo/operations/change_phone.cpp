/*
 * Runs Change Phone in two steps. Start checks readiness and Admin login, sends the logout and
 * marks the change as pending. OnPhoneReply then acts on the logout confirmation by closing,
 * restoring the admin flag and issuing Login.
 */
#include "operations/change_phone.h"

#include "link/replies.h"
#include "operations/operation_texts.h"

namespace mivo::operations {

bool ChangePhone::Start() {
  if (m_link.CheckPhoneReady(0) != 1) return false;
  if (m_link.status().GetAdminLogin() != 1) {
    m_ui.MessageBox(texts::kAdminPrivilegeNeeded, kWarningCaption, MessageIcon::kWarning);
    return false;
  }
  if (m_channel.SendCommand("REQ", "logout") != 1) return false;
  m_link.status().SetChangePhone(1);
  return true;
}

void ChangePhone::OnPhoneReply(const PhoneReply& reply) {
  if (!reply.Confirms("logout")) return;
  link::PhoneLinkStatus& status = m_link.status();
  // A logout confirmation that Start did not request, or one arriving after the admin flag was
  // lost, is ignored.
  if (status.GetChangePhone() != 1 || status.GetAdminLogin() != 1) return;
  m_link.SetLinkState(link::PhoneLinkState::Closing);
  m_channel.Disconnect();
  // The close cleared the flags; the admin flag makes the next connect log in at once.
  status.SetAdminLogin(1);
  m_ui.MessageBox(texts::kUnplugForNextPhone, kWarningCaption, MessageIcon::kInformation);
  m_commands.IssueLoginCommand();
}

}  // namespace mivo::operations
