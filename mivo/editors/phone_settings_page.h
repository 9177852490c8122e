#pragma once

#include <array>
#include <memory>

#include "editors/preference_page.h"
#include "pages/phone_settings_page_logic.h"

namespace Ui {
class PhoneSettingsPage;
}

class QComboBox;

namespace mivo {
class PhoneSettings;
}

namespace mivo::editors {

class CFilterEdit;
class PageDialogs;

// The "Phone Settings" tab of the phone preference window: display messages, ring tone,
// discovery protocol, softkeys, keypad lock and back light. A thin widget over
// PhoneSettingsPageLogic: every change is written into the window's working values at once;
// Apply runs the phone settings checks and commits the PhoneOptions group. GUI thread only;
// the ring list path and Apply may open modal boxes and a file dialog.
class PhoneSettingsPage final : public CPreferencePage {
  Q_OBJECT

 public:
  PhoneSettingsPage(PhoneSettings& settings, PageDialogs& dialogs, QWidget* parent = nullptr);
  ~PhoneSettingsPage() override;

  // The settings last imported from the phone (see PhoneSettingsPageLogic).
  void SetApplicationSettings(const PhoneSettings* application);

  pages::PhoneSettingsPageLogic& Logic() { return m_logic; }
  CFilterEdit& Field(pages::PhoneSettingsField field) const;
  // The "Ring Tone :" list.
  QComboBox& RingToneList() const;

  void RefreshFromDocument() override;
  bool StoreIntoDocument() override;
  bool HasChanges() const override { return m_logic.HasChanges(); }
  // Apply committed what the page changed: nothing is left to forget.
  void OnDocumentSaved() override {}
  void OnEditCut() override;
  void OnEditCopy() override;
  void OnEditPaste() override;

  // "...": a file dialog for an existing ring list file.
  void BrowseRingList();

 private:
  void OnFieldChanged(pages::PhoneSettingsField field, const QString& text);
  void OnVdpToggled(bool checked);
  void OnRingToneChosen(int position);
  void ShowFields();
  void ShowRingTones();
  void ShowChoices();
  CFilterEdit* FocusedField() const;

  PhoneSettings& m_settings;
  PageDialogs& m_dialogs;
  pages::PhoneSettingsPageLogic m_logic;
  std::unique_ptr<Ui::PhoneSettingsPage> m_ui;
  std::array<CFilterEdit*, pages::kPhoneSettingsFieldCount> m_fields{};
};

}  // namespace mivo::editors
