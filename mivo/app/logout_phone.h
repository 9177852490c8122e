#pragma once

#include <memory>

#include "app/mivo_form_view.h"

namespace Ui {
class CLogoutPhone;
}

namespace mivo::app {

// The Logout window: "Are you sure you want to log out?" with Yes and No. Yes logs out
// when the link is Online and is refused with a message while an operation runs; No
// closes the window. The phone's logout confirmation needs nothing: the connection is
// closed without waiting for it.
class CLogoutPhone : public CMivoFormView {
  Q_OBJECT

 public:
  CLogoutPhone(AppServices& app, CMivoObjectID id, QWidget* parent = nullptr);
  ~CLogoutPhone() override;

  QString Caption() const override;
  void OnInitialUpdate() override;

  void OnYes();
  void OnNo();

 private:
  void CloseWindow();

  std::unique_ptr<Ui::CLogoutPhone> m_ui;
};

}  // namespace mivo::app
