#pragma once

#include <string>
#include <string_view>

#include "link/phone_link_status.h"
#include "ports/timer_port.h"

namespace mivo::operations {

// How long an import, export or firmware upload waits for a sign of the phone (a transfer
// starting, an indication, the confirmation) after its request or after a transfer
// ended. Once the phone has been silent for kQuietSeconds the wait is told (the link's
// wait prompt: the status bar, a line of mivo-cli); at the limit the operation gives up.
// While a TFTP transfer runs the watch is stopped: the TFTP server bounds a transfer
// itself (9 s without an answer). Runs on the owner's timer port as timer 18. GUI thread
// only; never opens a dialog.
class AnswerWatch {
 public:
  static constexpr int kTimer = 18;
  static constexpr int kTickMs = 1000;
  static constexpr int kQuietSeconds = 5;
  // During a long operation the keep-alive gives the phone 40 s to confirm a probe; the
  // operation gives it as long for its next sign, by default.
  static constexpr int kAnswerSeconds = 40;
  // A firmware image read complete is written to flash, "about one minute": the phone
  // gets three times the answer limit, 120 s by default.
  static constexpr int kFlashWriteFactor = 3;

  // `what` names the awaited confirmation in the texts ("export", "import", ...);
  // answerSeconds is the limit for each sign (at least 1).
  AnswerWatch(TimerPort& timers, link::PhoneLink& link, std::string_view what, int answerSeconds)
      : m_timers(timers), m_link(link), m_what(what), m_answerSeconds(answerSeconds) {}

  // (Re)starts the count: the phone has the answer limit from now, or, with `flashWrite`,
  // the time to write a firmware image.
  void Start(bool flashWrite = false);
  // Stops the count and clears the prompt; harmless when stopped.
  void Stop();
  // Timer 18. True once when the limit is reached; the watch has then stopped.
  bool OnTimer(int id);

  bool Running() const { return m_running; }
  int LimitSeconds() const { return m_limit; }
  // "No response from phone! The <what> was not confirmed within <limit> seconds."
  std::string GiveUpText() const;

 private:
  TimerPort& m_timers;
  link::PhoneLink& m_link;
  std::string m_what;
  int m_answerSeconds;
  bool m_running = false;
  int m_limit = 0;
  int m_waited = 0;
};

}  // namespace mivo::operations
