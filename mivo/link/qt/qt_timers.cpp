/*
 * Creates one repeating QTimer per id on its first start and keeps it for reuse; stopping an id
 * that was never started does nothing.
 */
#include "link/qt/qt_timers.h"

namespace mivo::link {

void QtTimerPort::StartTimer(int id, int periodMs) {
  std::unique_ptr<QTimer>& timer = m_timers[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [this, id] { m_onTick(id); });
  }
  // Starting a running timer again restarts its countdown with the new period.
  timer->start(periodMs);
}

void QtTimerPort::StopTimer(int id) {
  const auto found = m_timers.find(id);
  if (found != m_timers.end()) found->second->stop();
}

}  // namespace mivo::link
