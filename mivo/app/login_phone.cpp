#include "app/login_phone.h"

#include <QAction>
#include <QMenu>

#include "app/app_admin.h"
#include "app/app_dialogs.h"
#include "app/app_link.h"
#include "app/app_texts.h"
#include "app/automatic_import.h"
#include "app/child_frame.h"
#include "app/commands.h"
#include "app/mivo_doc.h"
#include "link/qt/link_session.h"
#include "pages/filter_fields.h"
#include "ui_login_phone.h"

namespace mivo::app {
namespace {

// No close button (a sub-window draws it with its system menu button, so both go) and the
// system menu's Close greyed each time the menu shows (the sub-window re-evaluates its
// entries from its flags).
void DisableCloseEntry(CChildFrame& frame) {
  frame.setWindowFlags(frame.windowFlags() &
                       ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
  QMenu* menu = frame.systemMenu();
  if (menu == nullptr) return;
  const auto disable = [menu] {
    for (QAction* action : menu->actions()) {
      if (action->shortcut() == QKeySequence(QKeySequence::Close)) action->setEnabled(false);
    }
  };
  disable();
  QObject::connect(menu, &QMenu::aboutToShow, menu, disable);
}

}  // namespace

CLoginPhone::CLoginPhone(AppServices& app, CMivoObjectID id, QWidget* parent)
    : CMivoFormView(app, std::move(id), kCommandLogin, parent),
      m_ui(std::make_unique<Ui::CLoginPhone>()) {
  m_ui->setupUi(this);
  m_ui->password->SetFilter(pages::FieldFilter(pages::FilterField::kLoginPassword).filter);
  connect(m_ui->ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_ui->cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  // Enter means OK, Esc Cancel, as in a dialog.
  SetDialogButtons(m_ui->ok, m_ui->cancel);
}

CLoginPhone::~CLoginPhone() = default;

QString CLoginPhone::Caption() const { return QString::fromUtf8(texts::kLoginTitle.data()); }

void CLoginPhone::OnInitialUpdate() {
  if (CChildFrame* frame = Frame()) DisableCloseEntry(*frame);
  m_ui->password->setFocus();
}

template <typename Call>
void CLoginPhone::Run(Call call) {
  link::LinkSession* session = Link().Session();
  if (session == nullptr || m_closing) return;
  if (!m_operation) {
    m_operation = std::make_unique<operations::LoginOperation>(
        operations::LoginLinks{session->channel(), session->link(), *session, Dialogs().Messages(),
                               Dialogs().Ports(), *this});
  }
  ++m_depth;
  call(*m_operation);
  --m_depth;
  if (m_depth == 0 && m_closing) {
    // Deleted later, after the event that got here has been handled.
    if (CChildFrame* frame = Frame()) frame->close();
  }
}

operations::LoginRole CLoginPhone::Role() const {
  return m_ui->roleList->currentIndex() == 1 ? operations::LoginRole::kUser
                                             : operations::LoginRole::kAdmin;
}

void CLoginPhone::OnOK() {
  // Copied: the field may change while a message of the check is open.
  const std::string password = m_ui->password->text().toStdString();
  const operations::LoginRole role = Role();
  Run([&](operations::LoginOperation& operation) { operation.OnOk(role, password); });
}

void CLoginPhone::OnCancel() {
  Run([](operations::LoginOperation& operation) { operation.OnCancel(); });
}

void CLoginPhone::OnPhoneReply(const PhoneReply& reply) {
  Run([&](operations::LoginOperation& operation) { operation.OnPhoneReply(reply); });
}

void CLoginPhone::OnLinkStateChanged(link::PhoneLinkState) {
  Run([](operations::LoginOperation& operation) { operation.OnLinkStateChanged(); });
}

void CLoginPhone::OnEditPaste() {
  if (focusWidget() == m_ui->password) m_ui->password->Paste();
}

int CLoginPhone::CheckAdminPassword(std::string_view password) {
  return Admin().CheckAdminPassword(password);
}

void CLoginPhone::CloseLoginWindow() {
  if (m_closing) return;
  m_closing = true;
  // Gone for the user, the document and the link now; the frame closes when Run unwinds.
  Detach();
  if (CChildFrame* frame = Frame()) frame->hide();
}

void CLoginPhone::StartAutomaticImport() { Link().AutoImport().Start(); }

}  // namespace mivo::app
