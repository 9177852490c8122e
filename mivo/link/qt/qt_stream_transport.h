#pragma once

#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/link_ports.h"

namespace mivo::link {

// The command channel's TCP connection on Qt's event loop. Socket events reach the
// handler as (event, socket error number), the way CAsyncClientWnd::OnSocketEvent takes
// them. A connect still pending after connectTimeoutMs ends with error 10060.
//
// The handler may close the connection and run nested event loops (a dialog, the
// keep-alive pause) before it returns, while the socket is still inside the signal that
// called it. Events go on inside such a loop: bytes that arrive there are a read event of
// their own, delivered while the outer one still runs. A closed socket is therefore kept until no
// handler call is running and the event loop has been reached again; only then is it destroyed.
// Sockets are children of the transport.
class QtStreamTransport final : public QObject, public StreamTransport {
 public:
  using EventHandler = std::function<void(int event, int error)>;

  explicit QtStreamTransport(EventHandler handler, int connectTimeoutMs = 20000);
  ~QtStreamTransport() override;

  int Open() override;
  int Connect(std::string_view address, std::uint16_t port) override;
  int Send(std::span<const char> bytes) override;
  ReceiveResult Receive(std::span<char> out) override;
  // Orderly close; waits up to a second for the peer in a nested loop that excludes user
  // input, so events can re-enter the caller. The transport must outlive the call.
  void Close() override;

  // Local address of the connection (the PC's side); empty while closed.
  QString LocalAddress() const;

  // Connections from now on leave through the network interface `name` only
  // (SO_BINDTODEVICE); empty: wherever the routes say. A connect on an interface that
  // does not exist ends with a socket error.
  void SetInterface(std::string name) { m_interface = std::move(name); }

  // Closed sockets not destroyed yet (a handler call was running when they closed).
  std::size_t RetiredSocketCount() const { return m_retired.size(); }

 private:
  void Deliver(int event, int error);
  void DeliverRead();
  void Retire(std::unique_ptr<QTcpSocket> socket);
  void ReapRetired();

  EventHandler m_handler;
  int m_connectTimeoutMs;
  std::string m_interface;
  std::unique_ptr<QTcpSocket> m_socket;
  QTimer m_connectTimer;
  int m_delivering = 0;  // handler calls running, nested ones included
  bool m_reapPosted = false;
  // Closed sockets, destroyed by ReapRetired once no handler call runs; whatever is left
  // goes with this object.
  std::vector<std::unique_ptr<QTcpSocket>> m_retired;
};

}  // namespace mivo::link
