#pragma once

#include <memory>

#include "app/mivo_form_view.h"
#include "operations/login_operation.h"

namespace Ui {
class CLoginPhone;
}

namespace mivo::app {

// The Login window: the role (Admin, User), the password (at most 16 characters), OK and
// Cancel. Opened by the phone's mode confirmation; left only through OK, Cancel or the
// link dropping (the frame's close button and its system menu's Close are disabled). The
// behaviour is LoginOperation's; this class shows it and closes its frame when told.
class CLoginPhone : public CMivoFormView, private operations::LoginHost {
  Q_OBJECT

 public:
  CLoginPhone(AppServices& app, CMivoObjectID id, QWidget* parent = nullptr);
  ~CLoginPhone() override;

  QString Caption() const override;

  void OnInitialUpdate() override;
  void OnPhoneReply(const PhoneReply& reply) override;
  void OnLinkStateChanged(link::PhoneLinkState state) override;
  // Paste goes through the password field's filter.
  void OnEditPaste() override;

  // OK and Cancel, as their buttons run them.
  void OnOK();
  void OnCancel();

  operations::LoginRole Role() const;

 private:
  // LoginHost
  int CheckAdminPassword(std::string_view password) override;
  void CloseLoginWindow() override;
  void StartAutomaticImport() override;

  // Runs one entry point of the operation (none without a session, or once the window is
  // closing). The operation's messages run nested event loops that may enter again; a
  // close asked for meanwhile hides the window at once and closes its frame only when the
  // outermost entry point has returned, so neither this view nor the operation is
  // destroyed under a running call.
  template <typename Call>
  void Run(Call call);

  std::unique_ptr<Ui::CLoginPhone> m_ui;
  std::unique_ptr<operations::LoginOperation> m_operation;
  int m_depth = 0;
  bool m_closing = false;
};

}  // namespace mivo::app
