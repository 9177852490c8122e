#pragma once

#include <functional>
#include <memory>

namespace mivo::cli {

// Watches SIGINT and SIGTERM while it lives (mivo-cli's main thread only; one at a time):
// the handler only writes the signal's number to a socket pair, which the running event
// loop reads, so nothing but that write happens inside the handler. Both signals are set
// back to their default action when it goes.
class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Called from the event loop once for each signal that arrives.
  void SetOnSignal(std::function<void(int)> onSignal);
  // The last signal received; 0 for none.
  int received() const;

 private:
  class Notifier;
  std::unique_ptr<Notifier> m_notifier;
};

// Runs the event loop until SIGINT or SIGTERM arrives; returns the signal number.
int RunUntilInterrupted();

}  // namespace mivo::cli
