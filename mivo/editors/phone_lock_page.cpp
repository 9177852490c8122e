#include "editors/phone_lock_page.h"

#include <QSignalBlocker>

#include "editors/filter_edit.h"
#include "editors/page_dialogs.h"
#include "editors/phone_book_page_logic.h"
#include "ui_phone_lock_page.h"

namespace mivo::editors {
namespace {

QString FromLatin1Text(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

void ShowChecked(QCheckBox& box, bool checked) {
  const QSignalBlocker blocker(box);
  box.setChecked(checked);
}

}  // namespace

PhoneLockPage::PhoneLockPage(PhoneSettings& settings, PageDialogs& dialogs, QWidget* parent)
    : CPreferencePage(parent),
      m_dialogs(dialogs),
      m_logic(PhoneLockPageKind::kPreferenceTab, settings),
      m_ui(std::make_unique<Ui::PhoneLockPage>()) {
  m_ui->setupUi(this);
  setObjectName("PhoneLockPage");
  m_fields = {m_ui->newPasswordEdit, m_ui->verifyPasswordEdit};
  for (int i = 0; i < 2; ++i) {
    const auto field = static_cast<PhoneLockField>(i);
    CFilterEdit* edit = m_fields[static_cast<size_t>(i)];
    edit->SetFilter(PhoneLockFieldSettings(PhoneLockPageKind::kPreferenceTab, field).filter);
    connect(edit, &QLineEdit::textChanged, this,
            [this, field](const QString& text) { OnFieldChanged(field, text); });
  }
  connect(m_ui->lockEnableCheck, &QCheckBox::toggled, this,
          [this](bool checked) { m_logic.SetLockEnabled(checked); });
  connect(m_ui->resetCheck, &QCheckBox::toggled, this, [this](bool checked) {
    m_logic.SetReset(checked);
    Show();
  });
  connect(m_ui->changeCheck, &QCheckBox::toggled, this, [this](bool checked) {
    m_logic.SetChange(checked);
    Show();
  });
}

PhoneLockPage::~PhoneLockPage() = default;

CFilterEdit& PhoneLockPage::Field(PhoneLockField field) const {
  return *m_fields[static_cast<size_t>(field)];
}

QCheckBox& PhoneLockPage::LockEnableBox() const { return *m_ui->lockEnableCheck; }
QCheckBox& PhoneLockPage::ResetBox() const { return *m_ui->resetCheck; }
QCheckBox& PhoneLockPage::ChangeBox() const { return *m_ui->changeCheck; }

void PhoneLockPage::RefreshFromDocument() {
  m_logic.RefreshFromDocument();
  Show();
}

bool PhoneLockPage::StoreIntoDocument() {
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

void PhoneLockPage::Show() {
  ShowChecked(*m_ui->lockEnableCheck, m_logic.LockEnabled());
  ShowChecked(*m_ui->resetCheck, m_logic.ResetChecked());
  ShowChecked(*m_ui->changeCheck, m_logic.ChangeChecked());
  for (int i = 0; i < 2; ++i) {
    CFilterEdit* edit = m_fields[static_cast<size_t>(i)];
    const QString text = FromLatin1Text(m_logic.FieldText(static_cast<PhoneLockField>(i)));
    if (edit->text() != text) {
      const QSignalBlocker blocker(edit);
      edit->SetText(text);
    }
    edit->setEnabled(m_logic.PasswordsEnabled());
  }
}

void PhoneLockPage::OnFieldChanged(PhoneLockField field, const QString& text) {
  CFilterEdit& edit = Field(field);
  const bool focused = FocusedField() == &edit;
  if (m_logic.OnFieldChanged(field, text.toStdU32String(), focused, m_dialogs.Messages())) return;
  const QSignalBlocker blocker(&edit);
  edit.SetText(FromLatin1Text(m_logic.FieldText(field)));
}

void PhoneLockPage::OnEditCut() {
  CFilterEdit* field = FocusedField();
  if (EditCommandApplies(EditCommand::kCut, field != nullptr, field && field->hasSelectedText()))
    field->Cut();
}

void PhoneLockPage::OnEditCopy() {
  CFilterEdit* field = FocusedField();
  if (EditCommandApplies(EditCommand::kCopy, field != nullptr, field && field->hasSelectedText()))
    field->copy();
}

void PhoneLockPage::OnEditPaste() {
  CFilterEdit* field = FocusedField();
  if (EditCommandApplies(EditCommand::kPaste, field != nullptr, false)) field->Paste();
}

CFilterEdit* PhoneLockPage::FocusedField() const {
  QWidget* focus = window()->focusWidget();
  for (CFilterEdit* field : m_fields) {
    if (field == focus) return field;
  }
  return nullptr;
}

}  // namespace mivo::editors
