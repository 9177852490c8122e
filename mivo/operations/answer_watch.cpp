/*
 * Counts seconds of phone silence on timer 18 and reports giving up once the limit is reached,
 * with a late-confirmation prompt after kQuietSeconds. Start sets the limit and resets the count,
 * OnTimer advances it, and Stop clears the prompt.
 */
#include "operations/answer_watch.h"

#include <algorithm>

#include "operations/operation_texts.h"
#include "settings/settings_messages.h"

namespace mivo::operations {

void AnswerWatch::Start(bool flashWrite) {
  // A limit below 1 is raised to 1; with flashWrite and the default 40 seconds, the limit is 120.
  const int answer = std::max(m_answerSeconds, 1);
  m_limit = flashWrite ? answer * kFlashWriteFactor : answer;
  m_waited = 0;
  m_running = true;
  m_timers.StartTimer(kTimer, kTickMs);
  m_link.SetWaitPrompt(link::WaitSource::kOperation, "");
}

void AnswerWatch::Stop() {
  if (!m_running) return;
  m_running = false;
  m_timers.StopTimer(kTimer);
  m_link.SetWaitPrompt(link::WaitSource::kOperation, "");
}

bool AnswerWatch::OnTimer(int id) {
  if (id != kTimer || !m_running) return false;
  ++m_waited;
  if (m_waited >= m_limit) {
    Stop();
    return true;
  }
  // The prompt is set once, at the fifth tick; a limit of 5 or less ends before it shows.
  if (m_waited == kQuietSeconds) {
    m_link.SetWaitPrompt(link::WaitSource::kOperation,
                         messages::Format(texts::kConfirmationLate, m_limit, m_what.c_str()));
  }
  return false;
}

std::string AnswerWatch::GiveUpText() const {
  return messages::Format(texts::kNoConfirmation, m_what.c_str(), m_limit);
}

}  // namespace mivo::operations
