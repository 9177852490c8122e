#pragma once

#include <QDialog>

#include "link/command_channel.h"

class QLabel;
class QProgressBar;

namespace mivo::app {

// The "Phone Connection" dialog shown while a connect is pending: "Connecting to Velto
// 5837....", a bar from 0 to 20 and "Status : " with a percentage. No buttons, no close
// box, Escape does nothing: only the socket events end it (End()). Run() is modal: its
// nested loop delivers socket events and timer ticks, and excludes input to other windows.
class CConnectingDialog final : public QDialog, public link::ConnectingDialogPort {
  Q_OBJECT

 public:
  explicit CConnectingDialog(QWidget* parent = nullptr);

  void Run() override;
  void SetProgress(int position, std::string_view percent) override;
  void End() override;

  int Position() const;
  QString StatusText() const;

 protected:
  void reject() override {}
  void closeEvent(QCloseEvent* event) override;

 private:
  QProgressBar* m_bar;
  QLabel* m_status;
  bool m_ended = false;
  bool m_running = false;
};

}  // namespace mivo::app
