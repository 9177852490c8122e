/*
 * Runs the Login command on the command channel; it connects only while the link is Offline and
 * judges the result by the link state and admin-login flag left once Connect returns.
 */
#include "link/login_command.h"

#include "link/link_texts.h"

namespace mivo::link {

int RunLoginCommand(CAsyncClientWnd& channel, PhoneLink& link, MessagePort& ui,
                    const std::string& address, std::uint16_t port,
                    const std::function<int()>& setupUsbLinkAddress) {
  if (link.GetLinkState() != PhoneLinkState::Offline) {
    return channel.AskMode();
  }
  if (setupUsbLinkAddress && setupUsbLinkAddress() == 0) return 0;
  if (channel.Connect(address, port) != 0) return 1;
  const PhoneLinkState state = link.GetLinkState();
  const int admin = link.status().GetAdminLogin();
  // Only ModeQuery with admin 0 or Online with admin 1 counts as reached; Online with admin 0, for
  // example, falls through to the failure box.
  if ((state == PhoneLinkState::ModeQuery && admin == 0) ||
      (state == PhoneLinkState::Online && admin == 1)) {
    return 1;
  }
  ui.MessageBox(texts::kPhoneConnectionFailed, texts::kWarningCaption, MessageIcon::kWarning);
  return 0;
}

}  // namespace mivo::link
