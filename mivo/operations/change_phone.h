#pragma once

#include <string>

#include "link/command_channel.h"
#include "link/phone_link_status.h"
#include "operations/operation_ports.h"
#include "ports/message_port.h"

namespace mivo::operations {

// The preference window's Change Phone button, for configuring several phones in a row:
// logs out of this phone, closes the connection once the phone confirmed, tells the
// user to plug in the next phone and issues the Login command, which then logs in
// automatically as Admin (and the login's automatic import follows). GUI thread only;
// calls may open modal dialogs, so events can re-enter.
class ChangePhone {
 public:
  ChangePhone(link::CAsyncClientWnd& channel, link::PhoneLink& link, MessagePort& ui,
              MainWindowCommands& commands)
      : m_channel(channel), m_link(link), m_ui(ui), m_commands(commands) {}

  // The button. True when the logout request was sent; false when the phone is not
  // ready (after its message), when not logged in as Admin ("Please log in with Admin
  // privilege."), or when the request could not be sent.
  bool Start();

  // Reply lines (hint 2): the logout confirmation continues the change.
  void OnPhoneReply(const PhoneReply& reply);

 private:
  link::CAsyncClientWnd& m_channel;
  link::PhoneLink& m_link;
  MessagePort& m_ui;
  MainWindowCommands& m_commands;
};

}  // namespace mivo::operations
