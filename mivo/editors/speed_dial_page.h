#pragma once

#include <array>
#include <string>

#include "editors/preference_page.h"
#include "editors/speed_dial_panel.h"

namespace mivo::editors {

class PageDialogs;

// The "Speed Dial" tab of the phone preference window: the speed dial panel (with its
// SpeedDialPageLogic, shared with the wizard's page) over the window's settings, whose
// picker lists what `phoneBook` gives: the window's Phone Book tab (unsaved changes
// included). Accepted changes reach the working values at once; the has-changes flag is set
// by a changed number and cleared by saving. GUI thread only.
class SpeedDialPage final : public CPreferencePage {
  Q_OBJECT

 public:
  // `settings`, `dialogs` and what `phoneBook` refers to must outlive the page.
  SpeedDialPage(PhoneSettings& settings, PageDialogs& dialogs,
                SpeedDialPanel::PhoneBookSource phoneBook, QWidget* parent = nullptr);

  SpeedDialPanel& Panel() const { return *m_panel; }
  pages::SpeedDialPageLogic& Logic() { return m_panel->Logic(); }
  const pages::SpeedDialPageLogic& Logic() const { return m_panel->Logic(); }

  void RefreshFromDocument() override;
  // Writes the fields that differ from their working values into `settings` (the window's
  // own by default); never refuses.
  bool StoreIntoDocument() override;
  void StoreInto(PhoneSettings& settings);
  bool HasChanges() const override { return Logic().HasChanges(); }
  void OnDocumentSaved() override { Logic().OnDocumentSaved(); }
  void OnEditCut() override { m_panel->EditCommand(pages::EditCommand::kCut); }
  void OnEditCopy() override { m_panel->EditCommand(pages::EditCommand::kCopy); }
  void OnEditPaste() override { m_panel->EditCommand(pages::EditCommand::kPaste); }

  // After the wizard's page stored its numbers: the fields show them, and a number that
  // differs from what the field showed sets the has-changes flag.
  void AdoptNumbers(const std::array<std::string, pages::kSpeedDialKeyCount>& numbers);

 private:
  PhoneSettings& m_settings;
  SpeedDialPanel* m_panel;
};

}  // namespace mivo::editors
