#pragma once

#include <QPointer>

#include "operations/operation_ports.h"

class QProgressBar;

namespace mivo::app {

class CMainFrame;

// The progress bar of an import or export, shown in the status bar's "Progress Bar"
// pane of the main window. The bar itself lives in the pane, so every instance of this
// class drives the same bar. Ranges beyond an int are clamped. GUI thread only.
class CProgressPaneBar final : public operations::TransferProgressPort {
 public:
  static constexpr const char* kBarName = "TransferProgressBar";

  explicit CProgressPaneBar(CMainFrame& frame);

  void ShowProgress(std::uint64_t total) override;
  void MoveProgress(std::uint64_t position) override;
  void RemoveProgress() override;

  // The bar in the pane; nullptr before the first ShowProgress.
  static QProgressBar* Bar(const CMainFrame& frame);

 private:
  QPointer<CMainFrame> m_frame;
};

}  // namespace mivo::app
