/*
 * The wizard's speed dial page fills itself, with no margins, with a SpeedDialPanel of the wizard
 * kind. The panel reads the phone book through a callback that returns m_phoneBook, and each
 * PreparePage refreshes that copy from the window before reloading the panel. StorePage writes the
 * panel's numbers into the working values, passes them to the Speed Dial tab and closes the
 * picker.
 */
#include "editors/wizard_speed_dial_page.h"

#include <QVBoxLayout>

#include "editors/phone_book_page.h"
#include "editors/preference_pages.h"
#include "editors/speed_dial_page.h"

namespace mivo::editors {

WizardSpeedDialPage::WizardSpeedDialPage(CPreferencePages& window, PageDialogs& dialogs,
                                         QWidget* parent)
    : CWizardPage(pages::kWizardSpeedDial, parent),
      m_window(window),
      m_panel(new SpeedDialPanel(
          pages::SpeedDialPageKind::kWizard, window.Settings(), dialogs,
          [this]() -> const pages::PhoneBookTable& { return m_phoneBook; }, this)) {
  setObjectName("WizardSpeedDialPage");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_panel);
}

void WizardSpeedDialPage::PreparePage() {
  m_phoneBook = m_window.PhoneBook().Table();
  m_panel->Logic().RefreshFromDocument(m_window.Settings());
  m_panel->Sync();
}

bool WizardSpeedDialPage::StorePage(bool final) {
  (void) final;
  m_panel->Logic().StoreIntoDocument(m_window.Settings());
  // When the Speed Dial tab's page is not a SpeedDialPage, the cast gives null and only the
  // working values are updated.
  if (auto* tab = qobject_cast<SpeedDialPage*>(&m_window.Page(pages::PreferenceTab::kSpeedDial))) {
    tab->AdoptNumbers(m_panel->Logic().Numbers());
  }
  // The wizard leaves the page: a number chosen later would reach a field nobody stores.
  m_panel->ClosePicker();
  return true;
}

// Leaving the page without storing also closes the picker.
void WizardSpeedDialPage::ReleasePage() { m_panel->ClosePicker(); }

}  // namespace mivo::editors
