#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/link_ports.h"

namespace mivo::link {

enum class PhoneLinkState : std::int32_t {
  Offline = 0,
  Connecting = 1,
  ModeQuery = 2,
  BootCodeMode = 3,
  Online = 4,
  Closing = 5,
  ImportReceiving = 6,
  ImportRequested = 7,
  ExportSending = 8,
  ExportRequested = 9,
  FirmwareUpgrading = 10,
};

// True for the busy group: boot code mode, logged in, or inside an operation.
bool IsBusyGroup(PhoneLinkState state);

// Who waits for the phone when a wait is told to the user: the keep-alive of the command
// channel (a probe unanswered) or an operation (a confirmation that is late), both late
// waits; or the channel's mode request, which is only shown in the status bar.
enum class WaitSource : int { kKeepAlive = 0, kOperation = 1, kMode = 2 };

// What the application knows about the connected phone. Texts are cut to 255 characters.
class PhoneLinkStatus {
 public:
  static constexpr std::size_t kMaxText = 255;

  PhoneLinkState state() const { return m_state; }

  const std::string& GetMacAddress() const { return m_mac; }
  void SetMacAddress(std::string_view mac);
  void SetVersions(std::string_view firmware, std::string_view bsp, std::string_view boot);
  const std::string& GetFirmwareVersion() const { return m_firmware; }
  const std::string& GetBspVersion() const { return m_bsp; }
  const std::string& GetBootVersion() const { return m_boot; }
  const std::string& GetModelName() const { return m_model; }
  void SetModelName(std::string_view name);
  std::int32_t GetAdminLogin() const { return m_adminLogin; }
  void SetAdminLogin(std::int32_t flag) { m_adminLogin = flag; }
  std::int32_t GetChangePhone() const { return m_changePhone; }
  void SetChangePhone(std::int32_t flag) { m_changePhone = flag; }

  // A wait for the phone that has become late, as the user is told of it (the status bar's
  // prompt, a line of mivo-cli): the keep-alive's before an operation's; empty when
  // nothing is late. Set through PhoneLink::SetWaitPrompt.
  const std::string& GetWaitPrompt() const;
  // The status bar's prompt: a late wait, else the mode answer awaited, else what a phone
  // in boot code mode waits for; empty when the utility waits for nothing.
  std::string_view GetStatusBarPrompt() const;

 private:
  friend class PhoneLink;
  PhoneLinkState m_state = PhoneLinkState::Offline;
  std::int32_t m_adminLogin = 0;
  std::string m_mac;
  std::string m_firmware;
  std::string m_bsp;
  std::string m_boot;
  std::string m_model = "Velto 5837";
  std::int32_t m_changePhone = 0;
  std::string m_waits[3];  // by WaitSource
};

// The command channel's keep-alive as the link state needs it.
class KeepAlivePort {
 public:
  virtual ~KeepAlivePort() = default;
  virtual void SetKeepAlive(int longPeriod) = 0;
};

// The phone link state of the application and the busy rule. GUI thread only.
class PhoneLink {
 public:
  PhoneLink(WindowPort& frame, MessagePort& ui) : m_frame(frame), m_ui(ui) {}

  // The channel whose keep-alive a change to Online (re)starts; may stay unset.
  void AttachKeepAlive(KeepAlivePort* keepAlive) { m_keepAlive = keepAlive; }

  PhoneLinkStatus& status() { return m_status; }
  const PhoneLinkStatus& status() const { return m_status; }

  PhoneLinkState GetLinkState() const { return m_status.m_state; }

  // Stores the state; Online asks for the short keep-alive (may pause the thread),
  // Offline posts 2029 to the open "Upload Firmware Image" windows; then redraws the
  // status bar and sends hint 5. Does nothing before the view list exists. The hooks run
  // synchronously and may set the state again.
  void SetLinkState(PhoneLinkState state);

  int IsPhoneBusyOrOnline() const { return IsBusyGroup(GetLinkState()) ? 1 : 0; }

  // Tells (text) or clears (empty) what `source` waits for from the phone, and redraws the
  // status bar when it changed.
  void SetWaitPrompt(WaitSource source, std::string_view text);
  // Clears every wait without a redraw (the connection closed; the caller redraws).
  void ClearWaitPrompts();

  // 1 when an operation for commandId (0: no particular window) may talk to the phone now.
  // Otherwise 0 after the refusal the state calls for: "Please login first !", the
  // firmware window brought forward, the busy message, or nothing (a busy refusal for a
  // window that is not the active one).
  int CheckPhoneReady(int commandId);

  void NotifyAllViews(UpdateHint hint, const HintArgument& argument) {
    m_frame.NotifyAllViews(hint, argument);
  }

 private:
  WindowPort& m_frame;
  MessagePort& m_ui;
  KeepAlivePort* m_keepAlive = nullptr;
  PhoneLinkStatus m_status;
};

// Menu and toolbar enabling of Login and Logout.
bool IsLoginEnabled(PhoneLinkState state);
bool IsLogoutEnabled(PhoneLinkState state);

// The "Line Status" pane of the status bar: "On-Line" green, "Connecting..." yellow,
// "Off-Line" red, and in boot code mode "Boot Code" red.
struct LineStatusIndicator {
  std::uint8_t red, green, blue;
  std::string_view text;
};
LineStatusIndicator LineStatusFor(PhoneLinkState state);

}  // namespace mivo::link
