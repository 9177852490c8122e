#pragma once

#include <QMdiSubWindow>

namespace mivo::app {

class CMivoDoc;
class CMivoFormView;

// The frame of every child window: holds one view and asks the document whether it may
// close. Deleted when closed (deleteLater, so a view's hook may close its own window).
class CChildFrame : public QMdiSubWindow {
  Q_OBJECT

 public:
  CChildFrame(CMivoDoc& document, CMivoFormView* view);

  CMivoFormView* View() const { return m_view; }

  // Closes without asking the document (the program is exiting; prompts were asked).
  void CloseWithoutPrompt();

  // Rewrites the caption from the view.
  void UpdateCaption();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  CMivoDoc& m_document;
  CMivoFormView* m_view;
  bool m_force = false;
};

}  // namespace mivo::app
