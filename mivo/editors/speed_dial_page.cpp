/*
 * Adapts the shared speed dial panel to a preference tab: each page operation goes to the panel's
 * logic with the window's settings, and Sync then puts the logic's texts into the fields.
 */
#include "editors/speed_dial_page.h"

#include <QVBoxLayout>

namespace mivo::editors {

SpeedDialPage::SpeedDialPage(PhoneSettings& settings, PageDialogs& dialogs,
                             SpeedDialPanel::PhoneBookSource phoneBook, QWidget* parent)
    : CPreferencePage(parent),
      m_settings(settings),
      m_panel(new SpeedDialPanel(pages::SpeedDialPageKind::kPreferenceTab, settings, dialogs,
                                 std::move(phoneBook), this)) {
  setObjectName("SpeedDialPage");
  auto* layout = new QVBoxLayout(this);
  // Zero margins let the panel fill the whole tab.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_panel);
}

void SpeedDialPage::RefreshFromDocument() {
  Logic().RefreshFromDocument(m_settings);
  m_panel->Sync();
}

bool SpeedDialPage::StoreIntoDocument() {
  StoreInto(m_settings);
  // It never refuses, so ApplyAll always goes on past this page.
  return true;
}

void SpeedDialPage::StoreInto(PhoneSettings& settings) { Logic().StoreIntoDocument(settings); }

void SpeedDialPage::AdoptNumbers(
    const std::array<std::string, pages::kSpeedDialKeyCount>& numbers) {
  Logic().AdoptNumbers(numbers);
  m_panel->Sync();
}

}  // namespace mivo::editors
