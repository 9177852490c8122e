#pragma once

#include <QHostAddress>
#include <QObject>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "link/command_channel.h"
#include "link/link_endpoints.h"
#include "link/phone_link_status.h"
#include "link/qt/qt_stream_transport.h"
#include "link/qt/qt_tftp_server.h"
#include "link/qt/qt_timers.h"
#include "link/socket_error_reporter.h"
#include "link/tftp_files.h"
#include "ports/buffer_hold.h"

namespace mivo::link {

// What a session reaches outside itself: the user, the windows, the pause of the
// keep-alive, the connecting dialog, the files the TFTP server may send, and the
// application's settings buffer with its hold.
struct LinkSessionPorts {
  MessagePort& ui;
  WindowPort& windows;
  PausePort& pause;
  ConnectingDialogPort& connectingDialog;
  TftpFilePort& files;
  std::span<char> settingsBuffer;
  const BufferHold& settingsHold;
};

// The phone link of a program (mivo and mivo-cli create one each): it owns, in this
// order, the error reporter, the link state, the TCP transport, the timers, the command
// channel and the TFTP server, and wires them to each other. With an interface named in
// the endpoints, the command channel and the TFTP server are bound to it. Used from the
// thread that created it only (the GUI thread, or a bench port's own thread).
//
// Nothing it owns is destroyed from inside one of its own calls: a TFTP server stopped
// while one of its report boxes is open stops serving at once and is destroyed after that
// call has returned; the channel is never destroyed before the session. The session must
// outlive every event loop that can deliver its events (create it in main's scope).
class LinkSession final : public QObject, public TftpControlPort {
 public:
  LinkSession(LinkSessionPorts ports, LinkEndpoints endpoints);
  ~LinkSession() override;

  PhoneLink& link() { return m_link; }
  CAsyncClientWnd& channel() { return m_channel; }
  SocketErrorReporter& reporter() { return m_reporter; }
  const LinkEndpoints& endpoints() const { return m_endpoints; }

  // The running TFTP server, nullptr when none runs.
  const QtTftpServer* tftpServer() const { return m_tftp.get(); }
  QtTftpServer* tftpServer() { return m_tftp.get(); }
  // Servers stopped but still inside one of their calls.
  std::size_t retiredServerCount() const { return m_retired.size(); }

  // Starts the TFTP server on the endpoints' TFTP port and the local address of the phone
  // link, answering the phone's address only (a running one is stopped first). On failure reports
  // "Create TFTP server error" with the socket error and returns false.
  bool StartTftpServer() override;
  void StopTftpServer() override;

  // The Login command while off-line: the USB link address setup (skipped when the phone
  // address is overridden), connect, and the connecting dialog; while connected it asks
  // the mode again. 1 when the phone was reached, else 0 after the message shown.
  int Login(const std::function<int()>& setupUsbLinkAddress);

 private:
  void ReapRetiredServers();

  LinkSessionPorts m_ports;
  LinkEndpoints m_endpoints;
  SocketErrorReporter m_reporter;
  PhoneLink m_link;
  QtStreamTransport m_transport;
  QtTimerPort m_timers;
  CAsyncClientWnd m_channel;
  std::unique_ptr<QtTftpServer> m_tftp;
  std::vector<std::unique_ptr<QtTftpServer>> m_retired;
};

}  // namespace mivo::link
