#pragma once

#include "editors/phone_book_panel.h"
#include "editors/preference_page.h"

namespace mivo {
class PhoneSettings;
}

namespace mivo::editors {

// The "Phone Book" tab of the phone preference window: the phone book panel (with its
// PhoneBookPageLogic, shared with the wizard's page) over the window's settings. Its
// modified flag is its has-changes state; while it is set (until the document is saved)
// refreshes no longer replace the list (only ReloadAfterImport and AdoptList do). GUI
// thread only.
class PhoneBookPage final : public CPreferencePage {
  Q_OBJECT

 public:
  PhoneBookPage(PhoneSettings& settings, PageDialogs& dialogs, QWidget* parent = nullptr);

  PhoneBookPanel& Panel() const { return *m_panel; }
  pages::PhoneBookPageLogic& Logic() { return m_panel->Logic(); }
  const pages::PhoneBookPageLogic& Logic() const { return m_panel->Logic(); }
  const pages::PhoneBookTable& Table() const { return Logic().Table(); }
  bool IsEmpty() const { return Logic().IsEmpty(); }

  void RefreshFromDocument() override;
  // Writes the list into the working PhBook_ values; never refuses.
  bool StoreIntoDocument() override;
  bool HasChanges() const override { return Logic().HasChanges(); }
  void OnDocumentSaved() override { Logic().OnDocumentSaved(); }
  void OnEditCut() override { m_panel->EditCommand(pages::EditCommand::kCut); }
  void OnEditCopy() override { m_panel->EditCommand(pages::EditCommand::kCopy); }
  void OnEditPaste() override { m_panel->EditCommand(pages::EditCommand::kPaste); }

  // After an import of settings from the phone: the list from the document whatever the
  // modified flag says, no row remembered, empty fields, the focus in Name.
  void ReloadAfterImport();
  // After the wizard stored its phone book page: the tab takes the wizard's list.
  void AdoptList(const pages::PhoneBookTable& list);

 private:
  PhoneSettings& m_settings;
  PhoneBookPanel* m_panel;
};

}  // namespace mivo::editors
