#pragma once

#include "operations/operation_ports.h"

class QProgressBar;
class QWidget;

namespace mivo::app {

class AppServices;

// The progress bar of an import or export, shown in the status bar's "Progress Bar"
// pane of the main window. The bar itself lives in the pane, so every instance of this
// class drives the same bar. Ranges beyond an int are clamped. GUI thread only.
class CProgressPaneBar final : public operations::TransferProgressPort {
 public:
  static constexpr const char* kBarName = "TransferProgressBar";

  explicit CProgressPaneBar(AppServices& app) : m_app(app) {}

  void ShowProgress(std::uint64_t total) override;
  void MoveProgress(std::uint64_t position) override;
  void RemoveProgress() override;

  // The bar in the pane of that main window; nullptr before the first ShowProgress.
  static QProgressBar* Bar(const QWidget& mainWindow);

 private:
  // The pane; nullptr when the main window is gone.
  QWidget* Pane() const;

  AppServices& m_app;
};

}  // namespace mivo::app
