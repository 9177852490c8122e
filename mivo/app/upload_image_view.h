#pragma once

#include <memory>
#include <optional>

#include "app/mivo_form_view.h"
#include "app/tftp_bindings.h"
#include "link/qt/qt_timers.h"
#include "operations/firmware_upload.h"

namespace Ui {
class CUploadImage;
}

namespace mivo::app {

// The "Upload Firmware Image" window: the path field, "...", OK and Cancel over the
// firmware upload operation, with the progress bar and status text of timer 15. It is
// also the window of a phone in boot code mode, where it keeps the TFTP server running
// so that the phone can read the image. Its frame has no Close entry: Cancel closes it,
// and Cancel is ignored while the phone takes the image. GUI thread only; the operation's
// calls may open modal dialogs, so events can re-enter.
class CUploadImage : public CMivoFormView, private operations::FirmwareProgressPort {
  Q_OBJECT

 public:
  CUploadImage(AppServices& app, CMivoObjectID id, QWidget* parent = nullptr);
  ~CUploadImage() override;

  QString Caption() const override;
  QSize sizeHint() const override;

  void OnInitialUpdate() override;
  void OnPhoneReply(const PhoneReply& reply) override;
  void OnTftpEvent(TransferKind kind) override;
  void OnLinkStateChanged(link::PhoneLinkState state) override;
  void OnPostedMessage(int message) override;

  // Cut, Copy and Paste of the main window act on the path field while it has the focus;
  // Cut and Copy only with some text selected.
  struct EditState {
    bool cutCopy = false;
    bool paste = false;
  };
  EditState PathEditState() const;

  // The operation; nullptr when the window was opened before the phone link existed.
  const operations::FirmwareUpload* Upload() const { return m_upload ? &*m_upload : nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateEditCommands();
  void OnBrowse();
  void OnOk();
  void OnCancel();
  // After each hook: an upload that ended without success is an audit row.
  void NoteUploadEnd();
  // In boot code mode the phone reads the image through the TFTP server, which only a
  // login starts otherwise.
  void EnsureTftpServer();
  void SetControlsEnabled(bool enabled);

  // FirmwareProgressPort
  void ShowFirmwareProgress(std::uint64_t total) override;
  void MoveFirmwareProgress(std::uint64_t position, std::string_view statusText) override;
  void SetFirmwareStatus(std::string_view statusText) override;
  void HideFirmwareProgress() override;

  std::unique_ptr<Ui::CUploadImage> m_ui;
  AppTftpProgress m_tftp;
  AppFileOffers m_offers;
  link::QtTimerPort m_timers;
  std::optional<operations::FirmwareUpload> m_upload;
  bool m_uploadPending = false;  // started, its end not yet seen
};

}  // namespace mivo::app
