#pragma once

#include <QWidget>

namespace mivo::editors {

// One tab of the phone preference window. Every tab offers the same operations, which the
// window calls on the GUI thread: refresh from the document's working values, store into
// them (Apply; false when the input was refused, after the page showed why), whether it
// holds changes not yet applied or saved, that the document was saved, and the Edit menu on
// its focused field. Store and the Edit commands may open modal boxes.
//
// Every tab is a thin widget over its Qt-free *PageLogic (mivo/pages), which it exposes as
// Logic(): the logic holds the tab's rules and state, the widget passes the user's actions
// in and shows what the logic holds afterwards. Phone Book and Speed Dial keep theirs in
// the panel they share with the wizard's page.
class CPreferencePage : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  virtual void RefreshFromDocument() = 0;
  virtual bool StoreIntoDocument() = 0;
  virtual bool HasChanges() const = 0;
  // The document was written to its file after every page was stored: what the page holds
  // is saved, so it reports no changes until the next one.
  virtual void OnDocumentSaved() = 0;
  virtual void OnEditCut() = 0;
  virtual void OnEditCopy() = 0;
  virtual void OnEditPaste() = 0;
};

}  // namespace mivo::editors
