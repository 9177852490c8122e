#include "editors/wizard_phone_lock_page.h"

#include <QSignalBlocker>

#include "editors/filter_edit.h"
#include "editors/page_dialogs.h"
#include "editors/phone_lock_page.h"
#include "editors/preference_pages.h"
#include "ui_wizard_phone_lock_page.h"

namespace mivo::editors {
namespace {

void ShowChecked(QCheckBox& box, bool checked) {
  const QSignalBlocker blocker(box);
  box.setChecked(checked);
}

}  // namespace

WizardPhoneLockPage::WizardPhoneLockPage(CPreferencePages& window, PageDialogs& dialogs,
                                         QWidget* parent)
    : CWizardPage(kWizardPhoneLock, parent),
      m_window(window),
      m_dialogs(dialogs),
      m_logic(PhoneLockPageKind::kWizard, window.Settings()),
      m_ui(std::make_unique<Ui::WizardPhoneLockPage>()) {
  m_ui->setupUi(this);
  setObjectName("WizardPhoneLockPage");
  m_fields = {m_ui->newPasswordEdit, m_ui->verifyPasswordEdit};
  for (int i = 0; i < 2; ++i) {
    const auto field = static_cast<PhoneLockField>(i);
    CFilterEdit* edit = m_fields[static_cast<size_t>(i)];
    edit->SetFilter(PhoneLockFieldSettings(PhoneLockPageKind::kWizard, field).filter);
    connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
      m_logic.OnFieldChanged(field, text.toStdU32String(), false, m_dialogs.Messages());
    });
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

WizardPhoneLockPage::~WizardPhoneLockPage() = default;

CFilterEdit& WizardPhoneLockPage::Field(PhoneLockField field) const {
  return *m_fields[static_cast<size_t>(field)];
}

QCheckBox& WizardPhoneLockPage::LockEnableBox() const { return *m_ui->lockEnableCheck; }
QCheckBox& WizardPhoneLockPage::ResetBox() const { return *m_ui->resetCheck; }
QCheckBox& WizardPhoneLockPage::ChangeBox() const { return *m_ui->changeCheck; }

void WizardPhoneLockPage::PreparePage() {
  m_logic.Prepare(m_window.PhoneLock().Logic().VerifyText());
  Show();
}

bool WizardPhoneLockPage::StorePage(bool /*final*/) {
  return m_logic.StoreWizard(m_dialogs.Messages());
}

void WizardPhoneLockPage::Show() {
  ShowChecked(*m_ui->lockEnableCheck, m_logic.LockEnabled());
  ShowChecked(*m_ui->resetCheck, m_logic.ResetChecked());
  ShowChecked(*m_ui->changeCheck, m_logic.ChangeChecked());
  for (int i = 0; i < 2; ++i) {
    CFilterEdit* edit = m_fields[static_cast<size_t>(i)];
    const QString text = QString::fromLatin1(m_logic.FieldText(static_cast<PhoneLockField>(i)));
    if (edit->text() != text) {
      const QSignalBlocker blocker(edit);
      edit->SetText(text);
    }
    edit->setEnabled(m_logic.PasswordsEnabled());
  }
}

}  // namespace mivo::editors
