/*
 * Runs the wizard's phone lock step. A PhoneLockPageLogic of the wizard's kind, bound to the
 * window's settings, decides what the three boxes and the two password fields show and store.
 * ConnectPhoneLockControls wires the controls to the logic with Show as the redraw callback, and
 * each password field's text changes go to OnFieldChanged. PreparePage gives the logic the phone
 * lock tab's verification text before redrawing. StorePage returns StoreWizard's answer, and false
 * keeps the wizard on the page.
 */
#include "editors/wizard_phone_lock_page.h"

#include "editors/filter_edit.h"
#include "editors/page_dialogs.h"
#include "editors/phone_lock_page.h"
#include "editors/preference_pages.h"
#include "ui_wizard_phone_lock_page.h"

namespace mivo::editors {

WizardPhoneLockPage::WizardPhoneLockPage(CPreferencePages& window, PageDialogs& dialogs,
                                         QWidget* parent)
    : CWizardPage(pages::kWizardPhoneLock, parent),
      m_window(window),
      m_dialogs(dialogs),
      m_logic(pages::PhoneLockPageKind::kWizard, window.Settings()),
      m_ui(std::make_unique<Ui::WizardPhoneLockPage>()) {
  m_ui->setupUi(this);
  setObjectName("WizardPhoneLockPage");
  m_controls = {m_ui->lockEnableCheck,
                m_ui->resetCheck,
                m_ui->changeCheck,
                {m_ui->newPasswordEdit, m_ui->verifyPasswordEdit}};
  ConnectPhoneLockControls(this, m_controls, pages::PhoneLockPageKind::kWizard, m_logic,
                           [this] { Show(); });
  // PhoneLockField values 0 and 1 are the two password fields; textChanged also fires for text set
  // by code, so those changes reach the logic as well.
  for (int i = 0; i < 2; ++i) {
    const auto field = static_cast<pages::PhoneLockField>(i);
    connect(&m_controls.Field(field), &QLineEdit::textChanged, this,
            [this, field](const QString& text) {
              m_logic.OnFieldChanged(field, text.toStdU32String(), false, m_dialogs.Messages());
            });
  }
}

WizardPhoneLockPage::~WizardPhoneLockPage() = default;

CFilterEdit& WizardPhoneLockPage::Field(pages::PhoneLockField field) const {
  return m_controls.Field(field);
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

void WizardPhoneLockPage::Show() { ShowPhoneLockControls(m_controls, m_logic); }

}  // namespace mivo::editors
