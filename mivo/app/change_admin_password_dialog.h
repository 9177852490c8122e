#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class CChangeAdminPasswordDlg;
}

namespace mivo::app {

class AppServices;

// The modal "Change Admin Password" dialog: the fixed user name Admin, the new password
// and its verification (at most 16 characters each). OK stays open after a message
// (empty, not matching, the store failing) and closes once the store took the new digest.
class CChangeAdminPasswordDlg : public QDialog {
  Q_OBJECT

 public:
  CChangeAdminPasswordDlg(AppServices& app, QWidget* parent = nullptr);
  ~CChangeAdminPasswordDlg() override;

  void accept() override;

 private:
  AppServices& m_app;
  std::unique_ptr<Ui::CChangeAdminPasswordDlg> m_ui;
};

// The Change Admin Password command: Online with an Admin login, then the dialog.
void OnChangeAdminPassword(AppServices& app);

}  // namespace mivo::app
