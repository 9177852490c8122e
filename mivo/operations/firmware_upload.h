#pragma once

#include <cstdint>
#include <string>

#include "link/command_channel.h"
#include "link/phone_link_status.h"
#include "operations/answer_watch.h"
#include "operations/operation_hooks.h"
#include "operations/operation_ports.h"
#include "operations/operation_texts.h"
#include "ports/log_port.h"
#include "settings/settings_ui.h"

namespace mivo::operations {

struct FirmwareUploadPorts {
  link::CAsyncClientWnd& channel;
  link::PhoneLink& link;
  SettingsUi& ui;  // messages, error dialogs, the log
  TimerPort& timers;
  TftpProgressSource& tftp;
  FileOfferPort& files;
  FirmwareProgressPort& window;
  int answerSeconds = AnswerWatch::kAnswerSeconds;  // the answer watch's limit
};

// The logic of the "Upload Firmware Image" window (`CUploadImage`): the image checks and
// the reboot question before the fwupgrade request, the TFTP events, timer 15 with its
// transfer and write phases, the confirmation with its status, and the reset of the
// window. A success the TFTP server saw fail (the image's transfer ended incomplete) is
// reported as the transfer failure; "Firmware image is updating..." is shown when the
// image was read complete and the phone has not confirmed yet. An upload started in boot
// code mode returns to boot code mode, never to Online. The image is offered to the TFTP server,
// under the lower-case name the phone is sent, from the request until the confirmation or the
// reset, and no longer. GUI thread only; calls may open modal dialogs, so events can re-enter.
class FirmwareUpload final : public OperationHooks {
 public:
  static constexpr int kTimer = 15;
  static constexpr int kTickMs = 10;

  explicit FirmwareUpload(FirmwareUploadPorts ports)
      : m_ports(ports),
        m_watch(ports.timers, ports.link, texts::kFirmwareWhat, ports.answerSeconds) {}

  // The window opened: in boot code mode tells the user that an image must come first.
  void OnOpened();

  // "OK" with the path field's text. True when the fwupgrade request was sent; false
  // when ignored (an upload runs), when the phone is not ready, after a file check's
  // message, when the reboot question was answered Cancel (questionRefused() then), or
  // when the request could not be sent.
  bool Start(const std::string& path);

  // "Cancel": false (ignored) while an upload runs; else stops timer 15 and the window
  // may close.
  bool Cancel();

  void OnPhoneReply(const PhoneReply& reply) override;
  void OnTftpEvent(TransferKind kind) override;
  // The link going off-line reaches the window as message 2029 (OnLinkOffline), after
  // the current call: nothing is done here.
  void OnLinkStateChanged(link::PhoneLinkState) override {}
  // Timer 15, and the answer watch's timer 18: the phone has 40 s for each sign, 120 s to
  // write an image read complete; past that the upload is given up (kNoAnswer): the
  // window is reset, the link returns to Online (boot code mode when it started there),
  // and the user is told (modal).
  void OnTimer(int id) override;
  // Message 2029: the link went off-line.
  void OnLinkOffline();

  enum class Outcome { kIdle, kRunning, kSucceeded, kFailed, kCutOff, kNoAnswer };
  Outcome outcome() const { return m_outcome; }
  // The confirmation's status; kStatusNotANumber when it carried none or no number.
  std::int32_t phoneStatus() const { return m_status; }
  bool questionRefused() const { return m_questionRefused; }
  std::uint64_t progressCurrent() const { return m_current; }
  std::uint64_t progressTotal() const { return m_total; }
  std::uint64_t writePhaseCounter() const { return m_writeCounter; }

 private:
  void OnConfirmation(const std::string& line);
  void OnImageTransferEnded();
  void GiveUp();
  void ReturnFromUpgrading();
  void ResetWindow();

  FirmwareUploadPorts m_ports;
  AnswerWatch m_watch;
  std::string m_path;  // as entered, for the log entry
  TransferKind m_kind = TransferKind::Idle;
  std::uint64_t m_current = 0;
  std::uint64_t m_total = 0;
  std::uint64_t m_writeCounter = 0;
  bool m_confirmed = false;
  bool m_imageFailed = false;            // the TFTP server saw the image's transfer fail
  bool m_fromBootCode = false;           // the upload started in boot code mode
  std::uint64_t m_refusedAtRequest = 0;  // the server's refused reads before the request
  bool m_questionRefused = false;
  Outcome m_outcome = Outcome::kIdle;
  std::int32_t m_status = 0;
};

// Reset To Factory Default: when the phone is ready, asks the power-down question and on
// OK sends the FactoryDefault request. Returns true when the request was sent; false when
// the phone is not ready (after its message), on Cancel (questionRefused set when given)
// or when the request could not be sent. After the request no answer is awaited: the
// reset goes into the log (type 5, the phone's MAC still known), the link state becomes
// Closing, so the phone closing the connection as it powers down is the expected end and
// no lost connection (no error 305), and the user is told that the phone is resetting and
// powering down (modal; the close may arrive meanwhile). The caller then closes the
// connection if the phone has not.
bool ResetToFactoryDefault(link::CAsyncClientWnd& channel, link::PhoneLink& link, MessagePort& ui,
                           LogPort& log, bool* questionRefused = nullptr);

}  // namespace mivo::operations
