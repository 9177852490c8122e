/*
 * Shows the logout question as a form view in a child frame. Yes runs the logout on the current
 * link session and closes the frame only when that call reports success. No closes the frame
 * straight away. Yes does nothing while there is no session.
 */
#include "app/logout_phone.h"

#include "app/app_dialogs.h"
#include "app/app_link.h"
#include "app/child_frame.h"
#include "app/commands.h"
#include "link/qt/link_session.h"
#include "operations/login_operation.h"
#include "ui_logout_phone.h"

namespace mivo::app {

CLogoutPhone::CLogoutPhone(AppServices& app, CMivoObjectID id, QWidget* parent)
    : CMivoFormView(app, std::move(id), kCommandLogout, parent),
      m_ui(std::make_unique<Ui::CLogoutPhone>()) {
  m_ui->setupUi(this);
  connect(m_ui->yes, &QPushButton::clicked, this, [this] { OnYes(); });
  connect(m_ui->no, &QPushButton::clicked, this, [this] { OnNo(); });
  SetDialogButtons(m_ui->yes, m_ui->no);
}

CLogoutPhone::~CLogoutPhone() = default;

QString CLogoutPhone::Caption() const { return QStringLiteral("Logout"); }

void CLogoutPhone::OnInitialUpdate() { m_ui->yes->setFocus(); }

void CLogoutPhone::OnYes() {
  link::LinkSession* session = Link().Session();
  if (session == nullptr) return;
  // A false result leaves the window open, so the user can answer again or choose No.
  if (operations::LogoutPhone(session->channel(), session->link(), Dialogs().Messages())) {
    CloseWindow();
  }
}

void CLogoutPhone::OnNo() { CloseWindow(); }

void CLogoutPhone::CloseWindow() {
  // Deleted later, once the button's call has returned.
  if (CChildFrame* frame = Frame()) frame->close();
}

}  // namespace mivo::app
