/*
 * When the environment variable names a file, appends start-up timing and memory lines to it and
 * then closes the main frame. The app-wide event filter writes the time of the first paint in the
 * frame's window, and the StartupFinished signal writes resident memory and then posts the close.
 */
#include "app/startup_report.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <ctime>
#include <fstream>
#include <string>

#include "app/main_frame.h"

namespace mivo::app {
namespace {

long long RealtimeNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Nanoseconds since the epoch, from wall-clock time.
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // rfind at position 0 is a prefix test; stol skips the spaces and stops before " kB". The
    // result is -1 when no such line is read.
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

StartupReport* StartupReport::Install(CMainFrame& frame) {
  const QString path = qEnvironmentVariable("MIVO_STARTUP_REPORT");
  if (path.isEmpty()) return nullptr;
  // The frame is the parent and owns the report.
  return new StartupReport(frame, path);
}

StartupReport::StartupReport(CMainFrame& frame, QString path)
    : QObject(&frame), m_frame(frame), m_path(std::move(path)) {
  qApp->installEventFilter(this);
  connect(&frame, &CMainFrame::StartupFinished, this, [this] {
    Append(QString("rss-kb %1").arg(ResidentKb()));
    // The close is posted so it runs after the signal's handlers have returned.
    QTimer::singleShot(0, &m_frame, &QWidget::close);
  });
}

bool StartupReport::eventFilter(QObject* watched, QEvent* event) {
  if (!m_painted && event->type() == QEvent::Paint) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // A paint of any child widget in the frame's window counts, and only the first one is written.
    if (widget != nullptr && widget->window() == &m_frame) {
      m_painted = true;
      Append(QString("first-paint-ns %1").arg(RealtimeNs()));
    }
  }
  // The filter never consumes events.
  return QObject::eventFilter(watched, event);
}

void StartupReport::Append(const QString& line) const {
  QFile file(m_path);
  // The file is reopened in append mode for each line; if it cannot be opened, the line is dropped
  // without notice.
  if (file.open(QIODevice::Append | QIODevice::Text)) file.write((line + "\n").toUtf8());
}

}  // namespace mivo::app
