#pragma once

// Timers and pauses of the GUI thread.

namespace mivo {

// Timers by id: 10 keep-alive, 11 TFTP retransmission, 12 connecting dialog, 13 and 14
// import and export progress, 15 firmware progress, 16 status-bar clock, 17 preference
// window title. Starting a running timer restarts it with the new period. Ticks come back
// to the owner's OnTimer on the GUI thread, every period until stopped.
class TimerPort {
 public:
  virtual ~TimerPort() = default;
  virtual void StartTimer(int id, int periodMs) = 0;
  virtual void StopTimer(int id) = 0;
};

// A pause of the GUI thread that keeps the program alive: the binding waits in a nested
// event loop that excludes user input, so windows repaint and socket events and timer
// ticks are delivered (and can re-enter the caller) while clicks and keys wait.
class PausePort {
 public:
  virtual ~PausePort() = default;
  virtual void Pause(int milliseconds) = 0;
};

}  // namespace mivo
