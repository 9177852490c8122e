/*
 * Builds the preference window's body: it creates the six pages, puts each on the tab whose index
 * equals its PreferenceTab value, and routes the window's operations to them. Page() indexes
 * m_pages by that value, so tab index, array slot and enum value must stay equal; SetPage swaps a
 * page without breaking the match. Apply and has-changes walk the pages in their own fixed orders,
 * and a tab switch refreshes the page that comes to the front.
 */
#include "editors/preference_pages.h"

#include <QSignalBlocker>

#include "editors/field_widths.h"
#include "editors/network_profile_page.h"
#include "editors/page_widgets.h"
#include "editors/phone_book_page.h"
#include "editors/phone_lock_page.h"
#include "editors/phone_settings_page.h"
#include "editors/speed_dial_page.h"
#include "editors/tab_order.h"
#include "editors/user_profile_page.h"
#include "pages/editor_texts.h"
#include "ui_preference_pages.h"

namespace mivo::editors {

CPreferencePages::CPreferencePages(PhoneSettings& settings, PageDialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_ui(std::make_unique<Ui::PreferencePages>()) {
  m_ui->setupUi(this);
  m_ui->applyButton->hide();
  // This order and the captions below must follow the PreferenceTab values: tab n shows m_pages[n]
  // under captions[n]. PhoneBookSource() reads nothing until it is called, so handing it to the
  // Speed Dial page before m_pages is filled is fine.
  m_pages = {new NetworkProfilePage(settings, dialogs, this),
             new PhoneSettingsPage(settings, dialogs, this),
             new UserProfilePage(settings, this),
             new PhoneLockPage(settings, dialogs, this),
             new PhoneBookPage(settings, dialogs, this),
             new SpeedDialPage(settings, dialogs, PhoneBookSource(), this)};
  const std::array<std::string_view, pages::kPreferenceTabCount> captions = {
      pages::texts::kTabNetworkProfile, pages::texts::kTabPhoneSettings,
      pages::texts::kTabUserProfile,    pages::texts::kTabPhoneLock,
      pages::texts::kTabPhoneBook,      pages::texts::kTabSpeedDial};
  for (int tab = 0; tab < pages::kPreferenceTabCount; ++tab) {
    // currentChanged is connected only after this loop, so the first tab becoming current here
    // refreshes no page.
    m_ui->tabs->addTab(m_pages[static_cast<size_t>(tab)],
                       FromView(captions[static_cast<size_t>(tab)]));
    FitFieldWidths(*m_pages[static_cast<size_t>(tab)]);
  }
  // Tab goes through the current page first, then the buttons in the order they stand.
  // Compare with Phone stands left of Import, so Import, Export and Change Phone keep
  // their places.
  PutButtonsAfter(m_ui->tabs, {m_ui->compareButton, m_ui->importButton, m_ui->exportButton,
                               m_ui->changePhoneButton, m_ui->closeButton});
  connect(m_ui->tabs, &QTabWidget::currentChanged, this, &CPreferencePages::OnTabChanged);
  connect(m_ui->closeButton, &QPushButton::clicked, this, &CPreferencePages::closeRequested);
  connect(m_ui->importButton, &QPushButton::clicked, this, &CPreferencePages::importRequested);
  connect(m_ui->exportButton, &QPushButton::clicked, this, &CPreferencePages::exportRequested);
  connect(m_ui->changePhoneButton, &QPushButton::clicked, this,
          &CPreferencePages::changePhoneRequested);
  connect(m_ui->compareButton, &QPushButton::clicked, this, &CPreferencePages::compareRequested);
  // Apply is kept for the pages that press it themselves; it applies every page.
  connect(m_ui->applyButton, &QPushButton::clicked, this, [this] { ApplyAll(); });
}

CPreferencePages::~CPreferencePages() = default;

std::function<const pages::PhoneBookTable&()> CPreferencePages::PhoneBookSource() const {
  // Looks the Phone Book page up on every call, so the Speed Dial picker sees that tab's table as
  // it stands, even after SetPage put another page there.
  return [this]() -> const pages::PhoneBookTable& { return PhoneBook().Table(); };
}

CPreferencePage& CPreferencePages::Page(pages::PreferenceTab tab) const {
  return *m_pages[static_cast<size_t>(tab)];
}

PhoneBookPage& CPreferencePages::PhoneBook() const {
  // The static_cast requires that whatever sits on the Phone Book tab, also after SetPage, is a
  // PhoneBookPage; the two accessors below rely on the same thing for their tabs.
  return static_cast<PhoneBookPage&>(Page(pages::PreferenceTab::kPhoneBook));
}

PhoneSettingsPage& CPreferencePages::PhoneSettingsTab() const {
  return static_cast<PhoneSettingsPage&>(Page(pages::PreferenceTab::kPhoneSettings));
}

PhoneLockPage& CPreferencePages::PhoneLock() const {
  return static_cast<PhoneLockPage&>(Page(pages::PreferenceTab::kPhoneLock));
}

void CPreferencePages::SetPage(pages::PreferenceTab tab, CPreferencePage* page) {
  CPreferencePage*& slot = m_pages[static_cast<size_t>(tab)];
  // Without this check, putting the same page again would delete it and leave it on the tab.
  if (slot == page) return;
  const int index = static_cast<int>(tab);
  const QString caption = m_ui->tabs->tabText(index);
  const bool current = CurrentTab() == index;
  {
    // Blocks currentChanged while the tab is taken out and put back, so OnTabChanged refreshes no
    // page on the way; a tab that was current is made current again.
    const QSignalBlocker blocker(m_ui->tabs);
    m_ui->tabs->removeTab(index);
    m_ui->tabs->insertTab(index, page, caption);
    if (current) m_ui->tabs->setCurrentIndex(index);
  }
  // removeTab only takes the widget off the tab, so the old page is deleted here, once the new one
  // is in place.
  delete slot;
  slot = page;
}

int CPreferencePages::CurrentTab() const { return m_ui->tabs->currentIndex(); }

void CPreferencePages::SelectTab(pages::PreferenceTab tab) {
  if (static_cast<int>(tab) == CurrentTab()) return;
  // QTabWidget hides the old page, shows the new one and tells OnTabChanged.
  m_ui->tabs->setCurrentIndex(static_cast<int>(tab));
}

void CPreferencePages::OnTabChanged(int tab) {
  // currentChanged gives -1 when no tab is current; only a real tab's page is refreshed.
  if (tab >= 0 && tab < pages::kPreferenceTabCount)
    m_pages[static_cast<size_t>(tab)]->RefreshFromDocument();
}

void CPreferencePages::RefreshAll() {
  for (CPreferencePage* page : m_pages) page->RefreshFromDocument();
}

bool CPreferencePages::ApplyAll() {
  // Example: if Phone Lock refuses, Phone Settings is already stored, the Phone Lock tab becomes
  // current, and Network Profile and the pages after it are not stored.
  for (pages::PreferenceTab tab : kApplyOrder) {
    if (Page(tab).StoreIntoDocument()) continue;
    SelectTab(tab);
    return false;
  }
  return true;
}

bool CPreferencePages::HasChanges() const {
  for (pages::PreferenceTab tab : kChangesOrder) {
    if (Page(tab).HasChanges()) return true;
  }
  return false;
}

void CPreferencePages::OnDocumentSaved() {
  for (CPreferencePage* page : m_pages) page->OnDocumentSaved();
}

void CPreferencePages::OnEditCut() { Page(pages::PreferenceTab(CurrentTab())).OnEditCut(); }
void CPreferencePages::OnEditCopy() { Page(pages::PreferenceTab(CurrentTab())).OnEditCopy(); }
void CPreferencePages::OnEditPaste() { Page(pages::PreferenceTab(CurrentTab())).OnEditPaste(); }

void CPreferencePages::SetCompareEnabled(bool enabled) { m_ui->compareButton->setEnabled(enabled); }

void CPreferencePages::OnImportFinished() {
  PhoneLock().ResetAfterImport();
  PhoneBook().ReloadAfterImport();
}

}  // namespace mivo::editors
