#pragma once

#include <QObject>
#include <QString>

namespace mivo::app {

class CMainFrame;

// For measuring start-up (scripts/mivo-startup.sh): when MIVO_STARTUP_REPORT names a
// file, the program appends "first-paint-ns N" (CLOCK_REALTIME) at the first paint of
// its main window and "rss-kb N" once the start-up sequence has finished, then quits.
class StartupReport : public QObject {
  Q_OBJECT

 public:
  // nullptr when the variable is not set.
  static StartupReport* Install(CMainFrame& frame);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  StartupReport(CMainFrame& frame, QString path);
  void Append(const QString& line) const;

  CMainFrame& m_frame;
  QString m_path;
  bool m_painted = false;
};

}  // namespace mivo::app
