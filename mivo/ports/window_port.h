#pragma once

#include <variant>

#include "ports/command_ids.h"
#include "ports/phone_reply.h"
#include "ports/transfer_kind.h"

// The main frame and its child windows, as the cores notify them.

namespace mivo {

// Update hints broadcast to every open window, each dispatched to its own hook.
enum class UpdateHint : int {
  kInitialUpdate = 1,         // re-run the window's initial update
  kPhoneReply = 2,            // a reply line from the phone (argument: the line)
  kSettingsReplaced = 3,      // a document's settings were replaced
  kTftpEvent = 4,             // a TFTP transfer event (argument: the transfer kind)
  kLinkStateChanged = 5,      // the phone link state changed
  kAppSettingsRefreshed = 6,  // the application-wide settings were refreshed
};

// Argument of a hint: nothing, a reply (with its line, read once by the link) or the
// transfer kind the TFTP server changed to.
using HintArgument = std::variant<std::monostate, PhoneReply, TransferKind>;

class WindowPort {
 public:
  virtual ~WindowPort() = default;

  // False during early start-up, before the list of open windows exists.
  virtual bool ViewListExists() const = 0;

  // Calls the hint's hook of every open window, in the order of the window list. Hooks run
  // synchronously and may open dialogs or change the link state again.
  virtual void NotifyAllViews(UpdateHint hint, const HintArgument& argument) = 0;

  // Posts a message to every open, not minimised window of that command; it is handled
  // after the current call has returned.
  virtual void PostToWindows(int commandId, int message) = 0;

  // Opens the window of the command, or restores and activates it when it is open.
  virtual void OpenOrActivateWindow(int commandId) = 0;

  // Command id of the active child window (kCommandPhonePreference for every preference
  // window, whatever its tab); 0 when there is none.
  virtual int ActiveWindowCommand() const = 0;

  virtual void RedrawStatusBar() = 0;

  // Refreshes the Current Phone Settings window if it is open.
  virtual void RefreshCurrentSettingsWindow() = 0;
};

}  // namespace mivo
