#pragma once

#include <QMdiSubWindow>

namespace mivo::app {

class CMivoFormView;

// The frame of every child window: holds one view and asks it whether it may close.
// Deleted when closed (deleteLater, so a view's hook may close its own window).
class CChildFrame : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit CChildFrame(CMivoFormView* view);
  ~CChildFrame() override;

  CMivoFormView* View() const { return m_view; }

  // Closes without asking the document (the program is exiting; prompts were asked).
  void CloseWithoutPrompt();
  // A frame opened hidden for the automatic import never asks its view when closed.
  void SetPromptOnClose(bool prompt) { m_prompt = prompt; }

  // Rewrites the caption from the view.
  void UpdateCaption();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  CMivoFormView* m_view;
  bool m_force = false;
  bool m_prompt = true;
};

}  // namespace mivo::app
