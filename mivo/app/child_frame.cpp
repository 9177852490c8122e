#include "app/child_frame.h"

#include <QCloseEvent>

#include "app/mivo_doc.h"
#include "app/mivo_form_view.h"

namespace mivo::app {

CChildFrame::CChildFrame(CMivoDoc& document, CMivoFormView* view)
    : m_document(document), m_view(view) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWidget(view);
  UpdateCaption();
}

void CChildFrame::CloseWithoutPrompt() {
  m_force = true;
  close();
}

void CChildFrame::UpdateCaption() { setWindowTitle(m_view->Caption()); }

void CChildFrame::closeEvent(QCloseEvent* event) {
  if (m_force || m_document.CanCloseFrame(*this)) {
    // Gone for the document at once, though the frame is deleted only later.
    m_document.RemoveView(m_view);
    QMdiSubWindow::closeEvent(event);
  } else {
    event->ignore();
  }
}

}  // namespace mivo::app
