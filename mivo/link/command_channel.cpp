#include "link/command_channel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/error_texts.h"
#include "link/link_texts.h"
#include "link/replies.h"

namespace mivo::link {
namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Dotted IPv4 text, four decimal parts of 0 to 255.
bool IsDottedIPv4(std::string_view address) {
  int parts = 0;
  std::size_t i = 0;
  while (parts < 4) {
    int value = 0;
    std::size_t digits = 0;
    while (i < address.size() && address[i] >= '0' && address[i] <= '9' && digits < 3) {
      value = value * 10 + (address[i++] - '0');
      ++digits;
    }
    if (digits == 0 || value > 255) return false;
    ++parts;
    if (parts < 4) {
      if (i >= address.size() || address[i] != '.') return false;
      ++i;
    }
  }
  return i == address.size();
}

}  // namespace

CAsyncClientWnd::CAsyncClientWnd(PhoneLink& link, ChannelPorts ports)
    : m_link(link), m_ports(ports) {
  m_link.AttachKeepAlive(this);
}

CAsyncClientWnd::~CAsyncClientWnd() {
  m_link.AttachKeepAlive(nullptr);
  if (m_keepAliveRunning) m_ports.timers.StopTimer(kKeepAliveTimer);
  if (m_open) m_ports.transport.Close();
}

int CAsyncClientWnd::Connect(std::string_view address, std::uint16_t port) {
  if (!IsDottedIPv4(address)) return 0;
  if (m_open) Disconnect();
  int error = m_ports.transport.Open();
  if (error != 0) {
    m_ports.reporter.ReportSocketError(texts::kSocketCreateFailed, error);
    return 0;
  }
  m_open = true;
  error = m_ports.transport.Connect(address, port);
  if (error == 0) return 1;
  if (error != wsa::kWouldBlock) {
    Disconnect();
    m_ports.reporter.ReportSocketError(texts::kAsyncConnectFailed, error);
    return 0;
  }
  m_link.SetLinkState(PhoneLinkState::Connecting);
  if (!m_open) return 0;
  m_dialogOpen = true;
  m_connectingTicks = 0;
  m_ports.connectingDialog.SetProgress(0, "0%");
  m_ports.timers.StartTimer(kConnectingTimer, 1000);
  m_ports.connectingDialog.Run();
  m_ports.timers.StopTimer(kConnectingTimer);
  m_dialogOpen = false;
  return 0;
}

void CAsyncClientWnd::Disconnect() {
  if (m_keepAliveRunning) {
    m_ports.timers.StopTimer(kKeepAliveTimer);
    m_keepAliveRunning = false;
  }
  if (!m_open) return;
  // Marked closed before anything can re-enter: the state change below runs the views'
  // hooks, and sends from there must find the channel closed.
  m_open = false;
  ++m_generation;
  m_ports.transport.Close();
  m_link.SetLinkState(PhoneLinkState::Offline);
  ResetChannel();
  PhoneLinkStatus& status = m_link.status();
  status.SetAdminLogin(0);
  status.SetChangePhone(0);
  status.SetMacAddress("");
  status.SetVersions("", "", "");
  // Nothing is awaited from a phone no longer connected.
  m_link.ClearWaitPrompts();
  m_ports.frame.RedrawStatusBar();
  m_ports.tftp.StopTftpServer();
  m_ports.frame.RefreshCurrentSettingsWindow();
}

void CAsyncClientWnd::ResetChannel() {
  m_keepAliveRunning = false;
  m_probeDue = 1;
  m_receiveCount = 0;
  m_buffer.fill(0);
}

int CAsyncClientWnd::SendCommand(std::string_view prefix, std::string_view command,
                                 std::string_view argument) {
  if (!m_open) return 0;
  // A CR or LF inside would end the line and start a request of its own: whatever the
  // callers checked, such a line is never sent. Only the login's argument ends with CR LF.
  std::string_view checked = argument;
  if (command == "login" && checked.ends_with("\r\n")) checked.remove_suffix(2);
  if (HasControlCharacter(prefix) || HasControlCharacter(command) || HasControlCharacter(checked)) {
    return 0;
  }
  std::string line(prefix);
  line += ' ';
  line += command;
  if (!argument.empty()) {
    line += ' ';
    line += argument;
  }
  line += "\r\n";
  if (line.size() > kMaxLine) return 0;
  const int error = m_ports.transport.Send(line);
  if (error == 0) return 1;
  if (error == wsa::kWouldBlock) {
    m_ports.ui.MessageBox(texts::kSendWouldBlock, texts::kWarningCaption, MessageIcon::kWarning);
  } else {
    m_ports.reporter.ReportSocketError("", error);
  }
  return 0;
}

int CAsyncClientWnd::AskMode() {
  if (SendCommand("REQ", "mode") == 0) return 0;
  m_link.SetWaitPrompt(WaitSource::kMode, texts::kWaitingForMode);
  return 1;
}

void CAsyncClientWnd::SetKeepAlive(int longPeriod) {
  const bool isLong = longPeriod != 0;
  if (m_keepAliveRunning) {
    m_ports.timers.StopTimer(kKeepAliveTimer);
    m_keepAliveRunning = false;
  }
  SendCommand("REQ", "settimeout", isLong ? "10" : "5");
  m_ports.pause.Pause(1200);
  if (!m_open) return;
  m_keepAlivePeriodMs = isLong ? m_longPeriodMs : m_normalPeriodMs;
  m_ports.timers.StartTimer(kKeepAliveTimer, m_keepAlivePeriodMs);
  m_keepAliveRunning = true;
  m_probeDue = 1;
  m_link.SetWaitPrompt(WaitSource::kKeepAlive, "");
}

void CAsyncClientWnd::OnSocketEvent(int event, int error) {
  if (error != 0) {
    Disconnect();
    if (error == wsa::kConnectionReset) {
      m_ports.ui.MessageBox(texts::kConnectionAborted, texts::kWarningCaption,
                            MessageIcon::kWarning);
    } else if (error == wsa::kConnectionRefused) {
      m_ports.ui.MessageBox(texts::kConnectionRefused, texts::kWarningCaption,
                            MessageIcon::kWarning);
    } else {
      m_ports.reporter.ReportSocketError(texts::kAsyncFailure, error);
    }
    EndConnectingDialog(false);
    return;
  }
  switch (event) {
    case kEventConnect:
      EndConnectingDialog(true);
      if (m_link.status().GetAdminLogin() == 1) {
        m_link.SetLinkState(PhoneLinkState::Online);
        SendCommand("REQ", "login", kAdminLoginArgument);
        m_ports.tftp.StartTftpServer();
      } else {
        m_link.SetLinkState(PhoneLinkState::ModeQuery);
        AskMode();
      }
      break;
    case kEventRead:
      OnRead();
      break;
    case kEventWrite:
      break;
    case kEventClose:
      if (m_link.IsPhoneBusyOrOnline()) {
        Disconnect();
        m_ports.ui.ErrorDialog(errors::kNoResponseClosed, "", "");
      } else {
        Disconnect();
      }
      break;
    default: {
      char message[64];
      std::snprintf(message, sizeof message, texts::kUnknownEvent, event);
      m_ports.ui.MessageBox(message, texts::kWarningCaption, MessageIcon::kWarning);
    }
  }
}

void CAsyncClientWnd::EndConnectingDialog(bool success) {
  if (!m_dialogOpen) return;
  if (success) m_ports.connectingDialog.SetProgress(20, "100%");
  m_ports.connectingDialog.End();
}

void CAsyncClientWnd::OnTimer(int id) {
  if (id == kKeepAliveTimer && m_keepAliveRunning) OnKeepAliveTick();
  if (id == kConnectingTimer) OnConnectingTick();
}

void CAsyncClientWnd::OnConnectingTick() {
  if (!m_dialogOpen) return;
  const int position = std::min(m_connectingTicks, 20);
  const int percent = std::min(m_connectingTicks * 5, 100);
  m_ports.connectingDialog.SetProgress(position, std::to_string(percent) + "%");
  ++m_connectingTicks;
}

void CAsyncClientWnd::OnKeepAliveTick() {
  if (m_probeDue == 1) {
    if (SendCommand("REQ", "probe") == 1) {
      m_probeDue = 0;
      m_missedCountdown = kMissedTicksTolerated;
    }
  } else if (m_missedCountdown > 0) {
    --m_missedCountdown;
    // The user is told what the program waits for, and for how long still.
    char prompt[128];
    std::snprintf(prompt, sizeof prompt, texts::kProbeUnanswered,
                  (m_missedCountdown + 1) * m_keepAlivePeriodMs / 1000);
    m_link.SetWaitPrompt(WaitSource::kKeepAlive, prompt);
  } else {
    Disconnect();
    if (!m_keepAliveDialogShown) {
      m_keepAliveDialogShown = true;
      m_ports.ui.ErrorDialog(errors::kNoResponseClosed, "", "");
      m_keepAliveDialogShown = false;
    }
  }
}

// Reads nest: a box opened while a line is handled runs a nested event loop, and what the
// phone sends meanwhile (the keep-alive's replies among it) is read and handled inside that
// loop. Each line leaves the buffer before it is handled, so a nested read appends behind
// the held bytes and takes the lines in the order they came; a close inside a handler
// (the generation grows) ends every outer extraction.
void CAsyncClientWnd::OnRead() {
  if (!m_open) return;  // a read event that crossed the close has nothing to read
  if (!ReceiveIntoBuffer()) return;
  ExtractLines();
}

bool CAsyncClientWnd::ReceiveIntoBuffer() {
  char* free = m_buffer.data() + m_receiveCount;
  std::fill(free, m_buffer.data() + m_buffer.size(), 0);
  const ReceiveResult result =
      m_ports.transport.Receive({free, kReceiveBufferSize - m_receiveCount});
  if (result.error == wsa::kWouldBlock) return false;
  if (result.error != 0) {
    m_ports.reporter.ReportSocketError(texts::kReceiveError, result.error);
    return false;
  }
  if (result.bytes == 0) {
    m_ports.ui.MessageBox(texts::kClosedWhileReceiving, texts::kWarningCaption,
                          MessageIcon::kWarning);
    return false;
  }
  // A zero byte ends the held data.
  const std::size_t bytes = std::find(free, free + result.bytes, '\0') - free;
  m_receiveCount += bytes;
  return true;
}

void CAsyncClientWnd::ExtractLines() {
  const unsigned generation = m_generation;
  char* data = m_buffer.data();
  while (m_receiveCount > 0) {
    const std::size_t count = m_receiveCount;
    std::size_t start = 0;
    while (start < count && IsLineEnd(data[start])) ++start;
    std::size_t end = start;
    while (end < count && !IsLineEnd(data[end])) ++end;
    if (end == count) {
      // No line end yet: keep the partial line for the next read. A buffer filled without
      // any line end holds nothing the phone sends; it is dropped.
      std::memmove(data, data + start, count - start);
      m_receiveCount = count - start;
      if (m_receiveCount + 1 >= kReceiveBufferSize) m_receiveCount = 0;
      std::fill(data + m_receiveCount, data + kReceiveBufferSize, 0);
      return;
    }
    const std::string line(data + start, std::min(end - start, kMaxLine));
    std::size_t next = end + 1;
    if (next < count && IsLineEnd(data[next])) ++next;
    std::memmove(data, data + next, count - next);
    m_receiveCount = count - next;
    std::fill(data + m_receiveCount, data + kReceiveBufferSize, 0);
    ProcessLine(line);
    if (generation != m_generation) return;
  }
}

void CAsyncClientWnd::ProcessLine(const std::string& line) {
  const PhoneReply reply(line);
  std::int32_t status = 0;
  std::string text;
  if (reply.Confirms("mode")) {
    m_link.SetWaitPrompt(WaitSource::kMode, "");
    ParseReply(line, "mode", status, text);
    if (status == 0) {
      m_link.SetLinkState(PhoneLinkState::BootCodeMode);
      m_ports.frame.OpenOrActivateWindow(kCommandUploadFirmware);
    } else {
      m_ports.frame.OpenOrActivateWindow(kCommandLogin);
    }
  }
  const bool probe = reply.Confirms("probe");
  if (probe || reply.Confirms("settimeout")) {
    if (probe) {
      m_probeDue = 1;
      m_link.SetWaitPrompt(WaitSource::kKeepAlive, "");
    }
    SendCommand("REQ", "getmac");
    SendCommand("REQ", "getfirmwareinfo");
    return;
  }
  PhoneLinkStatus& linkStatus = m_link.status();
  if (reply.Confirms("getmac")) {
    ParseReply(line, "getmac", status, text);
    const std::string& known = linkStatus.GetMacAddress();
    if (!known.empty() && known != text && m_link.IsPhoneBusyOrOnline()) {
      m_link.SetLinkState(PhoneLinkState::Closing);
      Disconnect();
      m_ports.ui.MessageBox(texts::kPhoneChanged, texts::kWarningCaption, MessageIcon::kWarning);
    } else if (m_open) {
      // Not stored after the close above: a MAC kept while off-line would make the first
      // getmac of the next phone look like another change.
      linkStatus.SetMacAddress(text);
    }
  }
  if (reply.Confirms("getfirmwareinfo")) {
    ParseReply(line, "getfirmwareinfo", status, text);
    std::string firmware, bsp, boot;
    ParseFirmwareInfo(text, firmware, bsp, boot);
    linkStatus.SetVersions(firmware, bsp, boot);
  }
  m_link.NotifyAllViews(UpdateHint::kPhoneReply, reply);
}

}  // namespace mivo::link
