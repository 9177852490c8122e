/*
 * Shows, read-only, what the phone reports about itself in one form of line edits and a DHCP check
 * box. Refresh builds an operations::CurrentSettings record from the link status and the settings
 * buffer. With no session, it uses an off-line status that knows only the model name. The record
 * is kept in m_fields, and Show copies each string into its field.
 */
#include "app/cur_phone_setting_view.h"

#include <QLineEdit>
#include <QPointer>

#include "app/app_dialogs.h"
#include "app/app_link.h"
#include "app/app_texts.h"
#include "app/child_frame.h"
#include "app/commands.h"
#include "editors/field_widths.h"
#include "link/qt/link_session.h"
#include "ui_cur_phone_setting_view.h"

namespace mivo::app {
namespace {

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CCurPhoneSettingView::CCurPhoneSettingView(AppServices& app, CMivoObjectID id, QWidget* parent)
    : CMivoFormView(app, std::move(id), kCommandCurrentSettings, parent),
      m_ui(std::make_unique<Ui::CCurPhoneSettingView>()) {
  setObjectName("CurPhoneSetting");
  // setupUi must run before the code below, which finds the line edits it creates.
  m_ui->setupUi(this);
  // Read-only like the fields beside it, without the greyed look of a disabled box.
  m_ui->dhcpClient->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The fields look read-only (the window's colour behind their text), and are as wide as
  // the phone's longest values need, no wider.
  for (QLineEdit* field : findChildren<QLineEdit*>()) {
    QPalette palette = field->palette();
    palette.setBrush(QPalette::Base, palette.window());
    field->setPalette(palette);
  }
  editors::FitFieldWidths(*this);
}

CCurPhoneSettingView::~CCurPhoneSettingView() = default;

QString CCurPhoneSettingView::Caption() const {
  return QString::fromUtf8(texts::kCurrentSettingsTitle.data(),
                           static_cast<qsizetype>(texts::kCurrentSettingsTitle.size()));
}

QSize CCurPhoneSettingView::sizeHint() const {
  // The hint is at least 900 by 380 and grows when the layout asks for more. The fixed size is
  // used while m_ui is null.
  return m_ui != nullptr ? layout()->sizeHint().expandedTo({900, 380}) : QSize(900, 380);
}

void CCurPhoneSettingView::OnInitialUpdate() {
  // Only the first initial update refreshes; an earlier Refresh call has already set m_refreshed.
  if (!m_refreshed) Refresh();
}

void CCurPhoneSettingView::Refresh() {
  // The flag is set before the call that may open a message box, so re-entrant events during that
  // box find the window already refreshed.
  const bool firstCall = !m_refreshed;
  m_refreshed = true;
  // Before the link exists the phone is off-line and only the model is known.
  link::PhoneLinkStatus offline;
  offline.SetModelName(texts::kModelName);
  link::LinkSession* session = Link().Session();
  const link::PhoneLinkStatus& status = session != nullptr ? session->link().status() : offline;
  // The refresh fills a copy, so that if the view is destroyed while a message box is open,
  // nothing is written into its freed members.
  operations::CurrentSettings fields = m_fields;
  // The QPointer turns null when the view is destroyed, which lets the code return before touching
  // any member.
  const QPointer<CCurPhoneSettingView> alive(this);
  operations::RefreshCurrentSettings(fields, status, Link().Buffer(), Dialogs().Ports(), firstCall);
  if (alive == nullptr) return;
  m_fields = std::move(fields);
  // The fields are updated only after the new record is stored.
  Show();
}

void CCurPhoneSettingView::Show() {
  const operations::CurrentSettings& f = m_fields;
  const std::pair<QLineEdit*, const std::string*> texts[] = {
      {m_ui->model, &f.model},
      {m_ui->mac, &f.mac},
      {m_ui->bsp, &f.bsp},
      {m_ui->boot, &f.boot},
      {m_ui->utilityVersion, &f.utilityVersion},
      {m_ui->firmware, &f.firmware},
      {m_ui->hardwareInfo, &f.hardwareInfo},
      {m_ui->ipAddress, &f.ipAddress},
      {m_ui->subnetMask, &f.subnetMask},
      {m_ui->primaryTftpServer, &f.primaryTftpServer},
      {m_ui->primaryGateway, &f.primaryGateway},
      {m_ui->primaryDnsServer, &f.primaryDnsServer},
      {m_ui->secondaryDnsServer, &f.secondaryDnsServer},
      {m_ui->ssid, &f.ssid},
      {m_ui->authentication, &f.authentication},
      {m_ui->domain, &f.domain},
      {m_ui->transmitPower, &f.transmitPower},
      {m_ui->dataRate, &f.dataRate},
      {m_ui->userProfile, &f.userProfile},
      {m_ui->networkProfile, &f.networkProfile},
      {m_ui->keyManagement, &f.keyManagement},
      {m_ui->unicastCipher, &f.unicastCipher},
      {m_ui->multicastCipher, &f.multicastCipher},
      {m_ui->eapMode, &f.eapMode},
  };
  for (const auto& [field, text] : texts) {
    field->setText(FromStd(*text));
    field->setCursorPosition(0);  // long values show their beginning
  }
  m_ui->dhcpClient->setChecked(f.dhcpClient);
}

bool CCurPhoneSettingView::CanClose() {
  // Returning false keeps the window open; it is only minimised.
  if (CChildFrame* frame = Frame()) frame->showMinimized();
  return false;
}

}  // namespace mivo::app
