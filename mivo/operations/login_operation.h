#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "link/command_channel.h"
#include "link/link_ports.h"
#include "link/phone_link_status.h"
#include "ports/message_port.h"
#include "ports/window_port.h"

// Logging in and out of the phone, and changing the utility's administrator password:
// the logic behind the Login and Logout windows and the Change Admin Password dialog.
// GUI thread only. Every message is modal, so socket events and timer ticks (a reply, the
// link dropping) can re-enter before a call returns.

namespace mivo::operations {

// The roles of the Login window, in the order of its list.
enum class LoginRole : int { kAdmin = 0, kUser = 1 };

// What the login reaches beyond the link: the program's admin store, its Login window and
// the automatic import that follows a login.
class LoginHost {
 public:
  virtual ~LoginHost() = default;
  // 1 when password matches the stored administrator digest; 0 after the message that
  // says why (modal).
  virtual int CheckAdminPassword(std::string_view password) = 0;
  // Closes the Login window. The window (and the operation it owns) is destroyed only
  // after the current call has returned; closing twice is harmless.
  virtual void CloseLoginWindow() = 0;
  // Starts the automatic import of the phone's current settings after a login.
  virtual void StartAutomaticImport() = 0;
};

struct LoginLinks {
  link::CAsyncClientWnd& channel;
  link::PhoneLink& link;
  link::TftpControlPort& tftp;
  MessagePort& ui;
  WindowPort& frame;
  LoginHost& host;
};

// The Login window's behaviour. OK sends the login for the role chosen (the Admin role
// only after the typed password matched the stored digest; the phone then gets its own
// administrator account, never the typed text); the confirmation brings the link Online
// with the TFTP server running, or an error the user may retry after.
//
// The role that becomes the admin login flag is the one whose login was sent, not what the
// list shows when the confirmation arrives; a confirmation that answers no login sent from
// this window is ignored.
class LoginOperation {
 public:
  explicit LoginOperation(LoginLinks links) : m_links(links) {}

  // OK. Offline: as Cancel. Connecting: "Connecting to phone, please wait...". ModeQuery:
  // the login line goes out (Admin: after the digest check; a failed check sends nothing;
  // User: a password holding a control character is refused with its message and nothing
  // is sent). Any other state: nothing.
  void OnOk(LoginRole role, std::string_view password);

  // Cancel. Connecting: "Connecting to phone, please wait...". Otherwise closes the window,
  // disconnects, shows "Off-Line Mode" and redraws the status bar.
  void OnCancel();

  // A reply line. Only the login confirmation counts: status 0 starts the TFTP server and
  // goes Online (a server that does not start ends the connection as Cancel does); the
  // refusals are shown by ReportLoginRefusal. After an error the window stays for another
  // try.
  void OnPhoneReply(const PhoneReply& reply);

  // Closes the window once the link is Offline.
  void OnLinkStateChanged();

  // The role of the login waiting for its confirmation, if any.
  std::optional<LoginRole> PendingRole() const { return m_pending; }

 private:
  void LoggedIn(LoginRole role);

  LoginLinks m_links;
  std::optional<LoginRole> m_pending;
};

// A login confirmation that is no success, as the Login window tells it: status 1 the
// error dialog 900 ("Unknown user name."), 2 the error dialog 901 ("Invalid password."),
// both with the caption suffix "Login"; any other status, or none that is a number,
// "Unknown Login Error !". Modal.
void ReportLoginRefusal(std::optional<std::int32_t> status, MessagePort& ui);

// The confirmation of the automatic Admin login that a reconnect sends after Change
// Phone (the channel sends that login itself). True when the phone accepted it and the
// link is on-line with the admin login flag set: the automatic import may start. A
// refusal is shown as the Login window shows it, and the connection, which is logged in
// as nobody, is closed.
bool AutomaticLoginConfirmed(const PhoneReply& reply, link::CAsyncClientWnd& channel,
                             link::PhoneLink& link, MessagePort& ui);

// Yes of the Logout window. Online: sends the logout, goes Closing, disconnects without
// waiting for the confirmation and shows "Off-Line Mode"; returns true (close the window).
// Any other state: "Logout : Connection is busy please try again later..." and false.
bool LogoutPhone(link::CAsyncClientWnd& channel, link::PhoneLink& link, MessagePort& ui);

// Whether the Change Admin Password dialog may open: the link must be Online (otherwise
// the refusal of CheckPhoneReady) and the login an Admin one (otherwise "Please log in
// with Admin privilege.").
bool MayChangeAdminPassword(link::PhoneLink& link, MessagePort& ui);

// OK of the Change Admin Password dialog. Both texts empty: "The Admin's password can not
// empty!"; texts that differ: "The passwords do not match!"; else setAdminPassword with
// the new text, which returns 1 on success (then "The Admin's password has been
// successfully changed.") or 0 after its own message. Returns true when the dialog is to
// close, that is after a change that succeeded.
bool ChangeAdminPasswordOk(std::string_view newPassword, std::string_view verifyPassword,
                           const std::function<int(std::string_view)>& setAdminPassword,
                           MessagePort& ui);

}  // namespace mivo::operations
