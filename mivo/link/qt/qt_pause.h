#pragma once

#include <QDeadlineTimer>
#include <functional>

#include "ports/timer_port.h"

namespace mivo::link {

// Runs a nested event loop that excludes user input until done() holds (asked after each
// wake-up: a signal connected by the caller through `wake`, or the deadline) or the
// deadline expires. Painting, socket events and timers go on meanwhile; clicks and keys
// wait. Returns done(). GUI thread only; the caller must expect re-entry.
class NestedWait {
 public:
  explicit NestedWait(int timeoutMs);
  NestedWait(const NestedWait&) = delete;
  NestedWait& operator=(const NestedWait&) = delete;

  // Wakes the wait so that done() is asked again; connect signals to it.
  void Wake();
  bool Run(const std::function<bool()>& done);

 private:
  QDeadlineTimer m_deadline;
  void* m_loop = nullptr;  // the running QEventLoop
  bool m_woken = false;
};

// The pause of the command channel after settimeout: the window keeps painting and the
// phone's replies keep arriving while it waits.
class EventLoopPause final : public PausePort {
 public:
  void Pause(int milliseconds) override;
};

}  // namespace mivo::link
