#pragma once

#include <QWidget>

#include "pages/wizard_navigation.h"

namespace mivo::editors {

// One page of the configuration wizard. The wizard prepares a page before showing it,
// stores it before leaving it (false keeps the wizard on the page; the page has shown why),
// and lets every page release what it holds when it closes. GUI thread only; Store may
// open modal boxes.
class CWizardPage : public QWidget {
  Q_OBJECT

 public:
  explicit CWizardPage(int pageId, QWidget* parent = nullptr) : QWidget(parent), m_pageId(pageId) {}

  int PageId() const { return m_pageId; }

  virtual void PreparePage() {}
  // `final` when the wizard is closing.
  virtual bool StorePage(bool final) {
    (void) final;
    return true;
  }
  virtual void ReleasePage() {}
  // The page's part of what Next depends on (a menu's choice, a check box).
  virtual void FillAnswers(pages::WizardAnswers& answers) const { (void)answers; }
  // A menu preselects one of its choices.
  virtual void Preselect(int choice) { (void)choice; }

 signals:
  // The page switches the default button's caption itself: "&Finish" or "&Next >".
  void finishCaptionRequested(bool finish);

 private:
  int m_pageId;
};

}  // namespace mivo::editors
