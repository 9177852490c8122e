/*
 * Waits in nested event loops, one per wake-up, each ended by Wake or a single-shot deadline
 * timer, until a condition holds or the deadline expires.
 */
#include "link/qt/qt_pause.h"

#include <QEventLoop>
#include <QTimer>

namespace mivo::link {

NestedWait::NestedWait(int timeoutMs) : m_deadline(timeoutMs) {}

void NestedWait::Wake() {
  m_woken = true;
  if (m_loop != nullptr) static_cast<QEventLoop*>(m_loop)->quit();
}

bool NestedWait::Run(const std::function<bool()>& done) {
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::PreciseTimer);
  // Each round restarts the timer with only the time left, so the total wait never passes the
  // deadline.
  while (!done() && !m_deadline.hasExpired()) {
    QEventLoop loop;
    m_loop = &loop;
    m_woken = false;
    // The connection goes with the loop at the end of each round, since the loop is its receiver.
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(static_cast<int>(std::max<qint64>(m_deadline.remainingTime(), 0)));
    if (!m_woken) loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_loop = nullptr;
  }
  return done();
}

void EventLoopPause::Pause(int milliseconds) {
  NestedWait wait(milliseconds);
  // The condition never holds, so the call returns only when the full time is over.
  wait.Run([] { return false; });
}

}  // namespace mivo::link
