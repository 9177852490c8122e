/*
 * Ties the preference window's Phone Book tab to the window's settings. Document steps go through
 * the panel's logic, and each step that can change the list or fields ends with the panel's Sync
 * so the widgets show the result.
 */
#include "editors/phone_book_page.h"

#include <QVBoxLayout>

#include "settings/phone_settings.h"

namespace mivo::editors {

PhoneBookPage::PhoneBookPage(PhoneSettings& settings, PageDialogs& dialogs, QWidget* parent)
    : CPreferencePage(parent),
      m_settings(settings),
      m_panel(new PhoneBookPanel(pages::PhoneBookPageKind::kPreferenceTab, dialogs, this)) {
  setObjectName("PhoneBookPage");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_panel);
}

void PhoneBookPage::RefreshFromDocument() {
  Logic().RefreshFromDocument(m_settings);
  m_panel->Sync();
}

bool PhoneBookPage::StoreIntoDocument() {
  // The result of the logic's store is not checked; this page always answers true.
  Logic().StoreIntoDocument(m_settings);
  return true;
}

void PhoneBookPage::ReloadAfterImport() {
  Logic().ReloadAfterImport(m_settings);
  m_panel->Sync();
}

void PhoneBookPage::AdoptList(const pages::PhoneBookTable& list) {
  Logic().AdoptList(list);
  m_panel->Sync();
}

}  // namespace mivo::editors
