/*
 * Runs the admin-password change from the command down to the dialog's OK. The command needs a
 * session and MayChangeAdminPassword's approval before it opens the modal dialog. Both fields
 * share the admin-password input filter. OK delegates checking and storing to
 * ChangeAdminPasswordOk.
 */
#include "app/change_admin_password_dialog.h"

#include "app/app_services.h"
#include "link/qt/link_session.h"
#include "operations/login_operation.h"
#include "pages/filter_fields.h"
#include "ui_change_admin_password_dialog.h"

namespace mivo::app {

CChangeAdminPasswordDlg::CChangeAdminPasswordDlg(AppServices& app, QWidget* parent)
    : QDialog(parent), m_app(app), m_ui(std::make_unique<Ui::CChangeAdminPasswordDlg>()) {
  m_ui->setupUi(this);
  const auto filter = pages::FieldFilter(pages::FilterField::kAdminPassword).filter;
  m_ui->newPassword->SetFilter(filter);
  m_ui->verifyPassword->SetFilter(filter);
}

CChangeAdminPasswordDlg::~CChangeAdminPasswordDlg() = default;

void CChangeAdminPasswordDlg::accept() {
  // Copied: the fields may change while a message is open.
  const std::string newPassword = m_ui->newPassword->text().toStdString();
  const std::string verifyPassword = m_ui->verifyPassword->text().toStdString();
  const bool changed = operations::ChangeAdminPasswordOk(
      newPassword, verifyPassword,
      [this](std::string_view password) { return m_app.SetAdminPassword(password); },
      m_app.Messages());
  // On failure the dialog stays open for another try.
  if (changed) QDialog::accept();
}

void OnChangeAdminPassword(AppServices& app) {
  link::LinkSession* session = app.Session();
  if (session == nullptr) {
    app.CheckPhoneReady(0);  // "Please login first !"
    return;
  }
  // MayChangeAdminPassword shows its own message when it refuses.
  if (!operations::MayChangeAdminPassword(session->link(), app.Messages())) return;
  CChangeAdminPasswordDlg dialog(app, app.MainWindow());
  dialog.exec();
}

}  // namespace mivo::app
