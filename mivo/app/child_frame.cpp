#include "app/child_frame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QWindow>

#include "app/mivo_form_view.h"

namespace mivo::app {

CChildFrame::CChildFrame(CMivoFormView* view) : m_view(view) {
  setAttribute(Qt::WA_DeleteOnClose);
  if (QGuiApplication::platformName() == "xcb") {
    // A window of its own on X, so that window tools, and the tests that drive the
    // program from outside, find it by its caption. Its ancestors become X windows too,
    // which keeps it clipped to the client area when that scrolls.
    setAttribute(Qt::WA_NativeWindow);
  }
  setWidget(view);
  view->SetFrame(this);
  UpdateCaption();
  // Qt gives the system menu's Close Ctrl+W besides Ctrl+F4; Ctrl+W is the Configuration
  // Wizard's, and two owners of one key make Qt ignore it while a child window is active.
  const QKeySequence wizardKey(Qt::CTRL | Qt::Key_W);
  for (QAction* action : systemMenu()->actions()) {
    QList<QKeySequence> keys = action->shortcuts();
    if (keys.removeAll(wizardKey) > 0) action->setShortcuts(keys);
  }
}

// The view, a child of the frame, goes with it after this (unless it went already).
CChildFrame::~CChildFrame() {
  if (auto* view = qobject_cast<CMivoFormView*>(widget())) view->SetFrame(nullptr);
}

void CChildFrame::CloseWithoutPrompt() {
  m_force = true;
  close();
}

void CChildFrame::UpdateCaption() { setWindowTitle(m_view->Caption()); }

bool CChildFrame::event(QEvent* event) {
  const bool handled = QMdiSubWindow::event(event);
  // Qt names only top-level windows to the window system; a native child window gets
  // its caption here, when its window is made and whenever the caption changes.
  if (event->type() == QEvent::WinIdChange || event->type() == QEvent::WindowTitleChange) {
    if (QWindow* window = windowHandle()) window->setTitle(windowTitle());
  }
  return handled;
}

void CChildFrame::closeEvent(QCloseEvent* event) {
  if (m_force || !m_prompt || m_view->CanClose()) {
    // Gone for the document at once, though the frame is deleted only later.
    m_view->Detach();
    QMdiSubWindow::closeEvent(event);
  } else {
    event->ignore();
  }
}

}  // namespace mivo::app
