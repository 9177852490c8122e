/*
 * Builds the Phone Lock Password tab over PhoneLockPageLogic in preference-tab mode. The shared
 * PhoneLockControls carry the boxes and their toggles, and this page wires the typing in the two
 * password fields. Every document step calls the logic first and then Show, which rewrites the
 * boxes and fields from the logic.
 */
#include "editors/phone_lock_page.h"

#include <QSignalBlocker>

#include "editors/filter_edit.h"
#include "editors/page_dialogs.h"
#include "editors/page_widgets.h"
#include "ui_phone_lock_page.h"

namespace mivo::editors {

PhoneLockPage::PhoneLockPage(PhoneSettings& settings, PageDialogs& dialogs, QWidget* parent)
    : CPreferencePage(parent),
      m_dialogs(dialogs),
      m_logic(pages::PhoneLockPageKind::kPreferenceTab, settings),
      m_ui(std::make_unique<Ui::PhoneLockPage>()) {
  m_ui->setupUi(this);
  setObjectName("PhoneLockPage");
  // New then verify, matching PhoneLockField 0 and 1, which Field and the loops index by.
  m_controls = {m_ui->lockEnableCheck,
                m_ui->resetCheck,
                m_ui->changeCheck,
                {m_ui->newPasswordEdit, m_ui->verifyPasswordEdit}};
  // Show runs after a reset or change toggle because those options enable or clear the password
  // fields.
  ConnectPhoneLockControls(this, m_controls, pages::PhoneLockPageKind::kPreferenceTab, m_logic,
                           [this] { Show(); });
  // The page wires typing itself; ConnectPhoneLockControls leaves it to each page.
  for (int i = 0; i < 2; ++i) {
    const auto field = static_cast<pages::PhoneLockField>(i);
    connect(&m_controls.Field(field), &QLineEdit::textChanged, this,
            [this, field](const QString& text) { OnFieldChanged(field, text); });
  }
}

PhoneLockPage::~PhoneLockPage() = default;

CFilterEdit& PhoneLockPage::Field(pages::PhoneLockField field) const {
  return m_controls.Field(field);
}

QCheckBox& PhoneLockPage::LockEnableBox() const { return *m_ui->lockEnableCheck; }
QCheckBox& PhoneLockPage::ResetBox() const { return *m_ui->resetCheck; }
QCheckBox& PhoneLockPage::ChangeBox() const { return *m_ui->changeCheck; }

void PhoneLockPage::RefreshFromDocument() {
  m_logic.RefreshFromDocument();
  Show();
}

bool PhoneLockPage::StoreIntoDocument() {
  // Show runs even when the logic refuses, so the widgets show what the logic holds after the
  // refusal.
  const bool stored = m_logic.StoreIntoDocument(m_dialogs.Messages());
  Show();
  return stored;
}

void PhoneLockPage::ResetAfterImport() {
  m_logic.ResetAfterImport();
  Show();
}

void PhoneLockPage::TakeVerifyFromNewPassword() {
  m_logic.TakeVerifyFromNewPassword(m_dialogs.Messages());
  Show();
}

void PhoneLockPage::Show() { ShowPhoneLockControls(m_controls, m_logic); }

void PhoneLockPage::OnFieldChanged(pages::PhoneLockField field, const QString& text) {
  CFilterEdit& edit = Field(field);
  // The logic is told whether the edited field has the focus.
  const bool focused = FocusedField() == &edit;
  if (m_logic.OnFieldChanged(field, text.toStdU32String(), focused, m_dialogs.Messages())) return;
  // Refused: the field goes back to the logic's accepted text without raising textChanged again.
  const QSignalBlocker blocker(&edit);
  edit.SetText(FromLatin1Text(m_logic.FieldText(field)));
}

void PhoneLockPage::OnEditCut() { RunEditCommand(pages::EditCommand::kCut, FocusedField()); }

void PhoneLockPage::OnEditCopy() { RunEditCommand(pages::EditCommand::kCopy, FocusedField()); }

void PhoneLockPage::OnEditPaste() { RunEditCommand(pages::EditCommand::kPaste, FocusedField()); }

CFilterEdit* PhoneLockPage::FocusedField() const {
  // Only the two password fields are Edit menu targets; the check boxes never are.
  return FocusedFieldOf(*this, m_controls.fields);
}

}  // namespace mivo::editors
