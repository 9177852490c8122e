#include "app/progress_pane_bar.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <limits>

#include "app/main_frame.h"

namespace mivo::app {
namespace {

int Clamped(std::uint64_t value) {
  return static_cast<int>(std::min<std::uint64_t>(value, std::numeric_limits<int>::max()));
}

}  // namespace

CProgressPaneBar::CProgressPaneBar(CMainFrame& frame) : m_frame(&frame) {}

QProgressBar* CProgressPaneBar::Bar(const CMainFrame& frame) {
  return frame.ProgressPane()->findChild<QProgressBar*>(kBarName);
}

void CProgressPaneBar::ShowProgress(std::uint64_t total) {
  if (m_frame == nullptr) return;
  QWidget* pane = m_frame->ProgressPane();
  QProgressBar* bar = Bar(*m_frame);
  if (bar == nullptr) {
    bar = new QProgressBar(pane);
    bar->setObjectName(kBarName);
    bar->setTextVisible(false);
    // As high as a line of the status bar's text, so that the status bar keeps its height
    // and the client area above it does not shrink (and scroll) while a transfer runs.
    bar->setFixedHeight(pane->fontMetrics().height());
    auto* layout = new QHBoxLayout(pane);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(bar);
  }
  // The pane is disabled (as it has no text of its own); the bar must not look greyed.
  pane->setEnabled(true);
  bar->setRange(0, Clamped(total));
  bar->setValue(0);
  bar->show();
}

void CProgressPaneBar::MoveProgress(std::uint64_t position) {
  if (m_frame == nullptr) return;
  if (QProgressBar* bar = Bar(*m_frame)) bar->setValue(std::min(Clamped(position), bar->maximum()));
}

void CProgressPaneBar::RemoveProgress() {
  if (m_frame == nullptr) return;
  if (QProgressBar* bar = Bar(*m_frame)) {
    bar->hide();
    bar->reset();
  }
  m_frame->ProgressPane()->setEnabled(false);
  m_frame->RedrawStatusBar();
}

}  // namespace mivo::app
