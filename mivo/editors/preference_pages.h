#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "pages/preference_tab.h"

namespace Ui {
class PreferencePages;
}

namespace mivo {
class PhoneSettings;
}

namespace mivo::pages {
class PhoneBookTable;
}

namespace mivo::editors {

class CPreferencePage;
class PageDialogs;
class PhoneBookPage;
class PhoneLockPage;
class PhoneSettingsPage;

// Apply stores the pages in this order and stops at the first that refuses.
inline constexpr std::array<pages::PreferenceTab, pages::kPreferenceTabCount> kApplyOrder = {
    pages::PreferenceTab::kPhoneSettings,  pages::PreferenceTab::kPhoneLock,
    pages::PreferenceTab::kNetworkProfile, pages::PreferenceTab::kPhoneBook,
    pages::PreferenceTab::kSpeedDial,      pages::PreferenceTab::kUserProfile};
// Has changes asks the pages in this order.
inline constexpr std::array<pages::PreferenceTab, pages::kPreferenceTabCount> kChangesOrder = {
    pages::PreferenceTab::kPhoneSettings, pages::PreferenceTab::kPhoneLock,
    pages::PreferenceTab::kPhoneBook,     pages::PreferenceTab::kUserProfile,
    pages::PreferenceTab::kSpeedDial,     pages::PreferenceTab::kNetworkProfile};

// The body of a phone preference window: the tab control with its six pages over the
// window's settings, and the Close, Import, Export and Change Phone buttons (Apply is
// there but not shown). It routes refreshes, Apply and the Edit menu to the pages. The
// buttons only emit their signals: the window that hosts this widget closes itself, and
// runs the import, export and Change Phone sequences. GUI thread only.
class CPreferencePages : public QWidget {
  Q_OBJECT

 public:
  // `settings` and `dialogs` must outlive the widget.
  CPreferencePages(PhoneSettings& settings, PageDialogs& dialogs, QWidget* parent = nullptr);
  ~CPreferencePages() override;

  PhoneSettings& Settings() { return m_settings; }
  CPreferencePage& Page(pages::PreferenceTab tab) const;
  PhoneBookPage& PhoneBook() const;
  PhoneSettingsPage& PhoneSettingsTab() const;
  PhoneLockPage& PhoneLock() const;
  // The Phone Book tab's list as it stands, for the Speed Dial tab's picker.
  std::function<const pages::PhoneBookTable&()> PhoneBookSource() const;

  // Puts `page` on the tab in place of the page there (which is deleted); the tab keeps its
  // caption. The pages that replace the empty ones come in this way.
  void SetPage(pages::PreferenceTab tab, CPreferencePage* page);

  // The index of the current tab (a PreferenceTab's value).
  int CurrentTab() const;
  // Makes the tab current as a click on it would: the page is shown and refreshed.
  void SelectTab(pages::PreferenceTab tab);

  // Each page refreshes from the working values.
  void RefreshAll();
  // Stores the pages in kApplyOrder. False at the first page that refuses: its tab is made
  // current (the page has shown why) and the pages after it are not stored.
  bool ApplyAll();
  // True when a page holds changes not yet applied or saved.
  bool HasChanges() const;
  // After the document was written to its file: no page reports changes any more.
  void OnDocumentSaved();

  // The Edit menu, on the current tab's page.
  void OnEditCut();
  void OnEditCopy();
  void OnEditPaste();

  // After settings were imported from the phone: the phone lock page is reset and the
  // phone book page reloads.
  void OnImportFinished();

  // The buttons, as a click on them does (the wizard's Import and Export use these too).
  void RequestImport() { emit importRequested(); }
  void RequestExport() { emit exportRequested(); }
  // Compare with Phone, beside Export: enabled while the phone is On-Line.
  void SetCompareEnabled(bool enabled);

 signals:
  void closeRequested();
  void importRequested();
  void exportRequested();
  void changePhoneRequested();
  void compareRequested();

 private:
  void OnTabChanged(int tab);

  PhoneSettings& m_settings;
  std::unique_ptr<Ui::PreferencePages> m_ui;
  std::array<CPreferencePage*, pages::kPreferenceTabCount> m_pages{};
};

}  // namespace mivo::editors
