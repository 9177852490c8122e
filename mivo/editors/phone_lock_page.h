#pragma once

#include <memory>

#include "editors/phone_lock_controls.h"
#include "editors/preference_page.h"
#include "pages/phone_lock_page_logic.h"

namespace Ui {
class PhoneLockPage;
}

class QCheckBox;

namespace mivo {
class PhoneSettings;
}

namespace mivo::editors {

class CFilterEdit;
class PageDialogs;

// The "Phone Lock Password" tab of the phone preference window: the phone lock box, the
// two password options and the masked new and verify password fields. A thin widget over
// PhoneLockPageLogic. GUI thread only; Apply and typing may open modal boxes.
class PhoneLockPage final : public CPreferencePage {
  Q_OBJECT

 public:
  PhoneLockPage(PhoneSettings& settings, PageDialogs& dialogs, QWidget* parent = nullptr);
  ~PhoneLockPage() override;

  pages::PhoneLockPageLogic& Logic() { return m_logic; }
  CFilterEdit& Field(pages::PhoneLockField field) const;
  QCheckBox& LockEnableBox() const;
  QCheckBox& ResetBox() const;
  QCheckBox& ChangeBox() const;

  void RefreshFromDocument() override;
  bool StoreIntoDocument() override;
  bool HasChanges() const override { return m_logic.HasChanges(); }
  void OnDocumentSaved() override { m_logic.OnDocumentSaved(); }
  void OnEditCut() override;
  void OnEditCopy() override;
  void OnEditPaste() override;

  // After settings were imported from the phone: the password options and the password
  // are cleared in both copies and the page shows them.
  void ResetAfterImport();
  // After the wizard stored its phone lock page: the verification takes the new password.
  void TakeVerifyFromNewPassword();

 private:
  void OnFieldChanged(pages::PhoneLockField field, const QString& text);
  void Show();
  CFilterEdit* FocusedField() const;

  PageDialogs& m_dialogs;
  pages::PhoneLockPageLogic m_logic;
  std::unique_ptr<Ui::PhoneLockPage> m_ui;
  PhoneLockControls m_controls;
};

}  // namespace mivo::editors
