/*
 * Runs the firmware upload window: it owns a FirmwareUpload operation, built only if the link
 * session exists at construction, and feeds it OK, Cancel, phone replies, TFTP events, timer ticks
 * and the firmware-reset message. The operation drives the view back through the progress port,
 * which shows the bar and status and disables the controls while it runs. After each event the
 * view checks whether an upload it started has ended and reports any unsuccessful end to the
 * safe-changes tracker. The window also starts the session's TFTP server when the phone is in boot
 * code mode and none runs yet.
 */
#include "app/upload_image_view.h"

#include <QEvent>
#include <limits>

#include "app/app_admin.h"
#include "app/app_dialogs.h"
#include "app/app_link.h"
#include "app/app_windows.h"
#include "app/child_frame.h"
#include "app/commands.h"
#include "app/dialog_provider.h"
#include "app/safe_changes.h"
#include "editors/field_widths.h"
#include "link/qt/link_session.h"
#include "operations/audit_trail.h"
#include "operations/operation_texts.h"
#include "ui_upload_image_view.h"

namespace mivo::app {
namespace {

// The dialog shows .pkc images as well as .bin ones: OK accepts both, and .pkc is the
// dialog's own default extension.
constexpr const char* kImageFilter = "Firmware Image Files (*.pkc *.bin)|*.pkc;*.bin||";
// Characters of the path in sight at most.
constexpr int kPathWidth = 64;

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Saturates at INT_MAX so a progress bar range never wraps negative; 5,000,000,000 becomes
// 2147483647.
int Clamped(std::uint64_t value) {
  return static_cast<int>(std::min<std::uint64_t>(value, std::numeric_limits<int>::max()));
}

}  // namespace

CUploadImage::CUploadImage(AppServices& app, CMivoObjectID id, QWidget* parent)
    : CMivoFormView(app, std::move(id), kCommandUploadFirmware, parent),
      m_ui(std::make_unique<Ui::CUploadImage>()),
      m_tftp(app),
      m_offers(app),
      m_timers([this](int timerId) {
        // The tick goes to the operation first, so NoteUploadEnd then sees whether that tick ended
        // the upload.
        if (m_upload) m_upload->OnTimer(timerId);
        NoteUploadEnd();
      }) {
  setObjectName("UploadImage");
  m_ui->setupUi(this);
  m_ui->progress->hide();
  m_ui->status->hide();
  connect(m_ui->path, &QLineEdit::selectionChanged, this, [this] { UpdateEditCommands(); });
  m_ui->path->installEventFilter(this);
  connect(m_ui->browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(m_ui->ok, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(m_ui->cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  SetDialogButtons(m_ui->ok, m_ui->cancel);
  // A long path in sight; the field does not stretch across a maximised window.
  editors::LimitFieldWidth(*m_ui->path, kPathWidth);
  // Without a session the window opens with no operation, and OK does nothing.
  if (link::LinkSession* session = Link().Session()) {
    m_upload.emplace(operations::FirmwareUploadPorts{
        session->channel(), session->link(), Dialogs().Ports(), m_timers, m_tftp, m_offers, *this});
  }
}

CUploadImage::~CUploadImage() {
  // A window closed mid-upload (the program exits) serves the image no longer.
  if (m_upload && m_upload->outcome() == operations::FirmwareUpload::Outcome::kRunning) {
    m_offers.WithdrawAll();
  }
}

QString CUploadImage::Caption() const { return FromView(operations::texts::kFirmwareCaption); }

QSize CUploadImage::sizeHint() const { return {520, 220}; }

CUploadImage::EditState CUploadImage::PathEditState() const {
  // A disabled field offers neither Cut, Copy nor Paste even with focus; during an upload the
  // controls are disabled, so both answers are false.
  const bool focused = m_ui->path->hasFocus() && m_ui->path->isEnabled();
  return {focused && m_ui->path->hasSelectedText(), focused};
}

bool CUploadImage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_ui->path &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    UpdateEditCommands();
  }
  return CMivoFormView::eventFilter(watched, event);
}

void CUploadImage::UpdateEditCommands() { Windows().UpdateCommandUi(); }

void CUploadImage::OnInitialUpdate() {
  if (CChildFrame* frame = Frame()) {
    // No close box and no Close entry: a subwindow shows both with its system menu, so
    // it has none. Cancel closes the window.
    const bool visible = frame->isVisible();
    frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinMaxButtonsHint);
    if (visible) frame->show();  // new flags hide a window; a hidden one stays hidden
  }
  m_ui->path->setFocus();
  EnsureTftpServer();
  if (m_upload) m_upload->OnOpened();
}

void CUploadImage::EnsureTftpServer() {
  link::LinkSession* session = Link().Session();
  if (session == nullptr || session->tftpServer() != nullptr) return;
  if (session->link().GetLinkState() == link::PhoneLinkState::BootCodeMode) {
    session->StartTftpServer();
  }
}

void CUploadImage::OnPhoneReply(const PhoneReply& reply) {
  if (m_upload) m_upload->OnPhoneReply(reply);
  NoteUploadEnd();
}

void CUploadImage::OnTftpEvent(TransferKind kind) {
  if (m_upload) m_upload->OnTftpEvent(kind);
  NoteUploadEnd();
}

void CUploadImage::OnLinkStateChanged(link::PhoneLinkState) { EnsureTftpServer(); }

void CUploadImage::OnPostedMessage(int message) {
  // Other messages still reach NoteUploadEnd, which returns at once unless a started upload has
  // ended.
  if (message == kMessageFirmwareReset && m_upload) m_upload->OnLinkOffline();
  NoteUploadEnd();
}

void CUploadImage::OnBrowse() {
  const FileDialogSpec spec{"pkc", QString(), kImageFilter, false};
  const QString path = Dialogs().Provider().OpenFileName(this, spec);
  if (!path.isEmpty()) m_ui->path->setText(path);
}

void CUploadImage::OnOk() {
  if (!m_upload) return;
  // The link state may have changed since opening, so the server is checked again before the
  // upload needs it.
  EnsureTftpServer();
  // Start's result decides whether NoteUploadEnd watches for an end; a refused start leaves
  // nothing to record.
  m_uploadPending = m_upload->Start(m_ui->path->text().toStdString());
}

void CUploadImage::NoteUploadEnd() {
  using Outcome = operations::FirmwareUpload::Outcome;
  if (!m_uploadPending || !m_upload) return;
  const Outcome outcome = m_upload->outcome();
  // While running, keep watching; the flag is cleared just once, so each started upload gives at
  // most one audit report.
  if (outcome == Outcome::kRunning) return;
  m_uploadPending = false;
  if (outcome != Outcome::kSucceeded) {
    // The second argument tells kFailed apart from any other unsuccessful outcome.
    Admin().SafeChanges().OnTransferFailed(operations::audit::kFirmware,
                                           outcome == Outcome::kFailed);
  }
}

void CUploadImage::OnCancel() {
  // The operation may refuse to cancel, and then the window stays open.
  if (m_upload && !m_upload->Cancel()) return;
  if (CChildFrame* frame = Frame()) frame->close();
}

void CUploadImage::SetControlsEnabled(bool enabled) {
  for (QWidget* control : {static_cast<QWidget*>(m_ui->path), static_cast<QWidget*>(m_ui->browse),
                           static_cast<QWidget*>(m_ui->ok), static_cast<QWidget*>(m_ui->cancel)}) {
    control->setEnabled(enabled);
  }
}

void CUploadImage::ShowFirmwareProgress(std::uint64_t total) {
  // A total of 4096 blocks gives the range 0 to 4096; a total above INT_MAX saturates.
  m_ui->progress->setRange(0, Clamped(total));
  m_ui->progress->setValue(0);
  m_ui->status->clear();
  m_ui->progress->show();
  m_ui->status->show();
  SetControlsEnabled(false);
}

void CUploadImage::MoveFirmwareProgress(std::uint64_t position, std::string_view statusText) {
  // Capped at the maximum so a position past the total shows a full bar instead of a value the bar
  // ignores.
  m_ui->progress->setValue(std::min(Clamped(position), m_ui->progress->maximum()));
  m_ui->status->setText(FromView(statusText));
}

void CUploadImage::SetFirmwareStatus(std::string_view statusText) {
  // A final status fills the bar whatever position the transfer reached.
  m_ui->progress->setValue(m_ui->progress->maximum());
  m_ui->status->setText(FromView(statusText));
}

void CUploadImage::HideFirmwareProgress() {
  m_ui->progress->hide();
  m_ui->status->hide();
  SetControlsEnabled(true);
}

}  // namespace mivo::app
