#pragma once

#include "editors/speed_dial_panel.h"
#include "editors/wizard_page.h"
#include "pages/phone_book_table.h"

namespace mivo::editors {

class CPreferencePages;
class PageDialogs;

// The wizard's speed dial page (161): the speed dial panel of the wizard's kind. Prepare
// shows the window's working numbers and copies the window's phone book for the picker;
// Store writes all eight fields into the working values and hands them to the Speed Dial
// tab; the picker closes then, as the wizard leaves the page. Enter and Esc reach the wizard
// as on its other pages (its default button, Cancel). GUI thread only.
class WizardSpeedDialPage final : public CWizardPage {
  Q_OBJECT

 public:
  // `window` and `dialogs` must outlive the page.
  WizardSpeedDialPage(CPreferencePages& window, PageDialogs& dialogs, QWidget* parent = nullptr);

  SpeedDialPanel& Panel() const { return *m_panel; }

  void PreparePage() override;
  bool StorePage(bool final) override;
  void ReleasePage() override;

 private:
  CPreferencePages& m_window;
  pages::PhoneBookTable m_phoneBook;
  SpeedDialPanel* m_panel;
};

}  // namespace mivo::editors
