#pragma once

#include "editors/phone_book_panel.h"
#include "editors/wizard_page.h"

namespace mivo::editors {

class CPreferencePages;

// The wizard's phone book page: the phone book panel of the wizard's kind over a private
// list. Prepare copies the Phone Book tab's list (unsaved changes included); Store writes
// the list into the window's working values and hands it to the tab, so the tab shows it
// and a later Apply writes it, not the tab's older list. GUI thread only.
class WizardPhoneBookPage final : public CWizardPage {
  Q_OBJECT

 public:
  WizardPhoneBookPage(CPreferencePages& window, PageDialogs& dialogs, QWidget* parent = nullptr);

  PhoneBookPanel& Panel() const { return *m_panel; }

  void PreparePage() override;
  bool StorePage(bool final) override;

 private:
  CPreferencePages& m_window;
  PhoneBookPanel* m_panel;
};

}  // namespace mivo::editors
