/*
 * Shows a PhoneBookPanel of the wizard's kind across the whole page and moves the phone book list
 * between the panel and the window. PreparePage loads the panel from the window's phone book
 * table. StorePage writes the panel's table into the window's settings and hands it to the phone
 * book.
 */
#include "editors/wizard_phone_book_page.h"

#include <QVBoxLayout>

#include "editors/phone_book_page.h"
#include "editors/preference_pages.h"

namespace mivo::editors {

WizardPhoneBookPage::WizardPhoneBookPage(CPreferencePages& window, PageDialogs& dialogs,
                                         QWidget* parent)
    : CWizardPage(pages::kWizardPhoneBook, parent),
      m_window(window),
      m_panel(new PhoneBookPanel(pages::PhoneBookPageKind::kWizard, dialogs, this)) {
  setObjectName("WizardPhoneBookPage");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_panel);
}

void WizardPhoneBookPage::PreparePage() {
  m_panel->Logic().Prepare(m_window.PhoneBook().Table());
  // Sync follows Prepare so that the panel shows the table just loaded.
  m_panel->Sync();
}

bool WizardPhoneBookPage::StorePage(bool final) {
  (void) final;
  m_panel->Logic().StoreIntoDocument(m_window.Settings());
  m_window.PhoneBook().AdoptList(m_panel->Logic().Table());
  return true;
}

}  // namespace mivo::editors
