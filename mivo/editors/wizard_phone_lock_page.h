#pragma once

#include <memory>

#include "editors/phone_lock_controls.h"
#include "editors/wizard_page.h"
#include "pages/phone_lock_page_logic.h"

namespace Ui {
class WizardPhoneLockPage;
}

class QCheckBox;

namespace mivo::editors {

class CFilterEdit;
class CPreferencePages;
class PageDialogs;

// The configuration wizard's phone lock page (160): the three boxes and the two masked
// password fields with the tab's box rules, over PhoneLockPageLogic of the wizard's kind.
// Prepare loads the working values and the tab's verification; Store refuses differing
// passwords ("The phone lock passwords do not match!") and otherwise writes the boxes and the
// new password. GUI thread only; Store may open a modal box.
class WizardPhoneLockPage final : public CWizardPage {
  Q_OBJECT

 public:
  WizardPhoneLockPage(CPreferencePages& window, PageDialogs& dialogs, QWidget* parent = nullptr);
  ~WizardPhoneLockPage() override;

  void PreparePage() override;
  bool StorePage(bool final) override;

  CFilterEdit& Field(pages::PhoneLockField field) const;
  QCheckBox& LockEnableBox() const;
  QCheckBox& ResetBox() const;
  QCheckBox& ChangeBox() const;

 private:
  void Show();

  CPreferencePages& m_window;
  PageDialogs& m_dialogs;
  pages::PhoneLockPageLogic m_logic;
  std::unique_ptr<Ui::WizardPhoneLockPage> m_ui;
  PhoneLockControls m_controls;
};

}  // namespace mivo::editors
