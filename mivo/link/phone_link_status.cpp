/*
 * Holds the phone link state and what is known of the connected phone, and applies the effects of
 * a state change. PhoneLinkStatus stores texts cut to kMaxText and three wait prompts indexed by
 * WaitSource. PhoneLink, as its friend, writes those fields, and on a state change it restarts the
 * keep-alive, notifies the firmware windows, redraws and sends a hint. The free functions map a
 * state to Login and Logout enabling and to the Line Status pane.
 */
#include "link/phone_link_status.h"

#include "link/link_texts.h"

namespace mivo::link {
namespace {

std::string Cut(std::string_view text) {
  // substr from position 0 never throws; a longer text keeps its first 255 chars.
  return std::string(text.substr(0, PhoneLinkStatus::kMaxText));
}

}  // namespace

bool IsBusyGroup(PhoneLinkState state) {
  const int value = static_cast<int>(state);
  // By the enum's values this is BootCodeMode, Online, and ImportReceiving through
  // FirmwareUpgrading.
  return value == 3 || value == 4 || (value >= 6 && value <= 10);
}

void PhoneLinkStatus::SetMacAddress(std::string_view mac) { m_mac = Cut(mac); }

void PhoneLinkStatus::SetVersions(std::string_view firmware, std::string_view bsp,
                                  std::string_view boot) {
  m_firmware = Cut(firmware);
  m_bsp = Cut(bsp);
  m_boot = Cut(boot);
}

void PhoneLinkStatus::SetModelName(std::string_view name) { m_model = Cut(name); }

const std::string& PhoneLinkStatus::GetWaitPrompt() const {
  // The keep-alive slot wins over the operation slot when both are set.
  return m_waits[0].empty() ? m_waits[1] : m_waits[0];
}

std::string_view PhoneLinkStatus::GetStatusBarPrompt() const {
  if (const std::string& late = GetWaitPrompt(); !late.empty()) return late;
  if (!m_waits[2].empty()) return m_waits[2];
  // The views returned point into the stored strings or constants, and stay valid until the next
  // change of the prompt.
  return m_state == PhoneLinkState::BootCodeMode ? texts::kWaitingForImage : "";
}

void PhoneLink::ClearWaitPrompts() {
  for (std::string& wait : m_status.m_waits) wait.clear();
}

void PhoneLink::SetWaitPrompt(WaitSource source, std::string_view text) {
  // The WaitSource value is the slot index, 0 to 2.
  std::string& wait = m_status.m_waits[static_cast<int>(source)];
  // An unchanged prompt triggers no redraw.
  if (wait == text) return;
  wait = Cut(text);
  if (m_frame.ViewListExists()) m_frame.RedrawStatusBar();
}

void PhoneLink::SetLinkState(PhoneLinkState state) {
  // Before the view list exists the state is not even stored, so GetLinkState keeps its old value.
  if (!m_frame.ViewListExists()) return;
  // The state is stored before any hook runs, so a handler that reads GetLinkState sees the new
  // state.
  m_status.m_state = state;
  if (state == PhoneLinkState::Online && m_keepAlive != nullptr) m_keepAlive->SetKeepAlive(0);
  if (state == PhoneLinkState::Offline) {
    m_frame.PostToWindows(kCommandUploadFirmware, kMessageFirmwareReset);
  }
  m_frame.RedrawStatusBar();
  m_frame.NotifyAllViews(UpdateHint::kLinkStateChanged, std::monostate{});
}

int PhoneLink::CheckPhoneReady(int commandId) {
  switch (GetLinkState()) {
    case PhoneLinkState::Online:
      return 1;
    case PhoneLinkState::BootCodeMode:
      if (commandId == kCommandUploadFirmware) return 1;
      m_frame.OpenOrActivateWindow(kCommandUploadFirmware);
      return 0;
    case PhoneLinkState::Offline:
    case PhoneLinkState::ModeQuery:
      m_ui.MessageBox(texts::kPleaseLoginFirst, texts::kWarningCaption, MessageIcon::kWarning);
      return 0;
    default:
      // Connecting, Closing and the five operation states land here. The message is shown only for
      // no particular window or for the active window, so other windows are refused silently.
      if (commandId == 0 || commandId == m_frame.ActiveWindowCommand()) {
        m_ui.MessageBox(texts::kConnectionBusy, texts::kWarningCaption, MessageIcon::kInformation);
      }
      return 0;
  }
}

bool IsLoginEnabled(PhoneLinkState state) {
  // Enabled in Offline, ModeQuery, Closing and BootCodeMode. Connecting, Online and the operation
  // states disable it.
  if (state == PhoneLinkState::Connecting) return false;
  return !IsBusyGroup(state) || state == PhoneLinkState::BootCodeMode;
}

bool IsLogoutEnabled(PhoneLinkState state) {
  const int value = static_cast<int>(state);
  // Online, plus ImportReceiving through FirmwareUpgrading.
  return state == PhoneLinkState::Online || (value >= 6 && value <= 10);
}

LineStatusIndicator LineStatusFor(PhoneLinkState state) {
  switch (state) {
    case PhoneLinkState::Online:
      return {0, 255, 0, "On-Line"};
    case PhoneLinkState::Offline:
    case PhoneLinkState::Closing:
      return {255, 0, 0, "Off-Line"};
    case PhoneLinkState::BootCodeMode:
      // Connected, but only a firmware upload is possible: red, and said as it is.
      return {255, 0, 0, "Boot Code"};
    // Connecting, ModeQuery and every operation state show the yellow "Connecting...".
    default:
      return {255, 255, 0, "Connecting..."};
  }
}

}  // namespace mivo::link
