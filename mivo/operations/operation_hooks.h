#pragma once

#include "link/phone_link_status.h"
#include "ports/window_port.h"

namespace mivo::operations {

// What an operation on the phone hears while it runs: the reply lines, the TFTP server's
// transfer kinds, the link state changes (the link's window notifications) and its own
// timers. Every call runs on the GUI thread (or the front end's one thread) and may open
// modal dialogs, so events can re-enter.
class OperationHooks {
 public:
  virtual ~OperationHooks() = default;

  virtual void OnPhoneReply(const PhoneReply& reply) = 0;
  virtual void OnTftpEvent(TransferKind kind) = 0;
  virtual void OnLinkStateChanged(link::PhoneLinkState state) = 0;
  virtual void OnTimer(int id) = 0;
};

// Turns one window notification into the hook it stands for: a reply, a transfer kind or
// the link state (`state`, the state the link is in as the hint arrives). The hints of the
// windows' own (initial update, settings replaced or refreshed) are none of an
// operation's; they and a hint without its argument are ignored. Returns whether a hook
// was called.
bool DispatchHint(OperationHooks& hooks, UpdateHint hint, const HintArgument& argument,
                  link::PhoneLinkState state);

}  // namespace mivo::operations
