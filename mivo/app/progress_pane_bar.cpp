#include "app/progress_pane_bar.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <limits>

#include "app/app_services.h"

namespace mivo::app {
namespace {

int Clamped(std::uint64_t value) {
  return static_cast<int>(std::min<std::uint64_t>(value, std::numeric_limits<int>::max()));
}

}  // namespace

QProgressBar* CProgressPaneBar::Bar(const QWidget& mainWindow) {
  return mainWindow.findChild<QProgressBar*>(kBarName);
}

QWidget* CProgressPaneBar::Pane() const { return m_app.ProgressPane(); }

void CProgressPaneBar::ShowProgress(std::uint64_t total) {
  QWidget* pane = Pane();
  if (pane == nullptr) return;
  QProgressBar* bar = Bar(*pane);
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
  QWidget* pane = Pane();
  if (pane == nullptr) return;
  if (QProgressBar* bar = Bar(*pane)) bar->setValue(std::min(Clamped(position), bar->maximum()));
}

void CProgressPaneBar::RemoveProgress() {
  QWidget* pane = Pane();
  if (pane == nullptr) return;
  if (QProgressBar* bar = Bar(*pane)) {
    bar->hide();
    bar->reset();
  }
  pane->setEnabled(false);
  m_app.Ports().RedrawStatusBar();
}

}  // namespace mivo::app
