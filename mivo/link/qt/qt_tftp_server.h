#pragma once

#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "link/posix/posix_tftp_server.h"
#include "link/posix/udp_datagram_socket.h"
#include "link/tftp_server.h"

namespace mivo::link {

// The retransmission timer of the TFTP server, re-armed for every block. Restarting a
// QTimer registers a new timer with the event dispatcher each time; this one keeps its
// QTimer running and only moves the deadline, so re-arming costs a clock read. When the
// QTimer fires before the deadline it waits out the rest; ticks repeat every period
// until stopped, as QtTimerPort's do. One timer id at a time.
class RetransmitTimerPort final : public TimerPort {
 public:
  explicit RetransmitTimerPort(std::function<void(int)> onTick);
  void StartTimer(int id, int periodMs) override;
  void StopTimer(int id) override;

 private:
  void OnTimeout();

  std::function<void(int)> m_onTick;
  QTimer m_timer;  // single shot
  int m_id = 0;
  bool m_armed = false;
  std::chrono::milliseconds m_period{0};
  std::chrono::steady_clock::time_point m_deadline;
};

// The TFTP server on the thread's event loop: one UDP port for every transfer, datagrams
// and the retransmission timer delivered to CTftpServerWnd. The socket is a plain one
// watched by a socket notifier: a datagram costs one notification, one read and one
// send, none of QUdpSocket's per-datagram address objects and notifier switching.
class QtTftpServer final : public QObject, public DatagramTransport {
 public:
  QtTftpServer(MessagePort& ui, WindowPort& frame, SocketErrorReporter& reporter,
               TftpFilePort& files, std::span<char> settingsBuffer, const BufferHold& settingsHold);
  ~QtTftpServer() override;

  // Binds the port (0: any free one), on the network interface `interfaceName` when it is
  // not empty, and starts serving the accepted peer address. Returns 0, or the socket
  // error number; then the server does not run and the caller reports "Create TFTP server
  // error" with it.
  int Create(const QHostAddress& bindAddress, quint16 port, const std::string& acceptedPeer,
             const std::string& interfaceName = {});

  quint16 LocalPort() const { return m_socket.LocalPort(); }
  QHostAddress LocalAddress() const {
    return QHostAddress(QString::fromStdString(m_socket.LocalAddress()));
  }
  // nullptr until Create succeeded.
  const CTftpServerWnd* Server() const { return m_server.get(); }
  CTftpServerWnd* Server() { return m_server.get(); }

  int SendTo(std::span<const std::uint8_t> datagram, std::string_view address,
             std::uint16_t port) override;
  void DiscardPending() override;

  // True while a datagram or a timer tick is being handled (a report box may be open).
  bool InCallback() const { return m_depth > 0; }
  // Stops serving at once: the socket closes, the timer stops, nothing more is sent or
  // delivered. The object may still be inside a callback; destroy it after that returns.
  void Shutdown();
  // Called (once each time) when the last running callback has returned.
  void SetOnCallbacksDone(std::function<void()> callback) {
    m_onCallbacksDone = std::move(callback);
  }

 private:
  class CallbackScope;
  void OnReadable();

  TftpServerParts m_parts;
  UdpDatagramSocket m_socket;
  std::unique_ptr<QSocketNotifier> m_notifier;
  RetransmitTimerPort m_timers;
  std::unique_ptr<CTftpServerWnd> m_server;
  int m_depth = 0;
  bool m_shutDown = false;
  std::function<void()> m_onCallbacksDone;
};

}  // namespace mivo::link
