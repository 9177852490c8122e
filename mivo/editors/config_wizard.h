#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "pages/wizard_navigation.h"

namespace Ui {
class ConfigWizard;
}

class QPushButton;

namespace mivo::editors {

class CPreferencePages;
class CWizardPage;
class PageDialogs;

// The configuration wizard ("Data Input Wizard"): a modal dialog that walks through small
// pages editing the settings of one preference window. It creates its pages when it starts
// and deletes them when it closes; it starts on the main menu with `firstChoice`
// preselected. Pages store into the window's working values; the wizard itself commits and
// saves nothing. Runs on the GUI thread; Next, Back and Cancel may open modal boxes.
// `window` must outlive the wizard.
class CConfigWizard : public QDialog {
  Q_OBJECT

 public:
  CConfigWizard(CPreferencePages& window, PageDialogs& dialogs, int firstChoice,
                QWidget* parent = nullptr);
  ~CConfigWizard() override;

  int CurrentPageId() const;
  CWizardPage* Page(int pageId) const;
  QPushButton& Button(const char* name) const;
  QString Caption() const;

  // The buttons, as a click on them does.
  void Next();
  void Back();
  // Cancel, Esc and the close box: store the page as final; close unless it refused.
  void reject() override;
  void Import();
  void Export();

  // Shows the page with that identifier; "Error Show Data Format!!" and no page change when
  // the identifier is not in the page table. False then.
  bool ShowPage(int pageId, bool afterBack = false);

 private:
  // Store the current page, then refresh the window's pages; false when the page refused.
  bool StoreCurrent(bool final);
  void Go(const pages::WizardStep& step, bool afterBack);
  pages::WizardAnswers Answers() const;
  void SetFinishCaption(bool finish);

  CPreferencePages& m_window;
  PageDialogs& m_dialogs;
  std::unique_ptr<Ui::ConfigWizard> m_ui;
  std::vector<CWizardPage*> m_pages;  // in WizardPages() order; owned by the stack
  int m_current = 0;
};

}  // namespace mivo::editors
