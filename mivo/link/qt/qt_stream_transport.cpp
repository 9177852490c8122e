#include "link/qt/qt_stream_transport.h"

#include <sys/socket.h>

#include <QHostAddress>
#include <algorithm>
#include <cerrno>

#include "link/command_channel.h"
#include "link/error_texts.h"
#include "link/posix/udp_datagram_socket.h"
#include "link/qt/qt_pause.h"
#include "link/qt/qt_socket_errors.h"

namespace mivo::link {
namespace {

constexpr int kCloseWaitMs = 1000;

}  // namespace

QtStreamTransport::QtStreamTransport(EventHandler handler, int connectTimeoutMs)
    : m_handler(std::move(handler)), m_connectTimeoutMs(connectTimeoutMs) {
  m_connectTimer.setSingleShot(true);
  connect(&m_connectTimer, &QTimer::timeout, this, [this] {
    if (m_socket && m_socket->state() != QAbstractSocket::ConnectedState) {
      Deliver(kEventConnect, wsa::kTimedOut);
    }
  });
}

QtStreamTransport::~QtStreamTransport() {
  Close();
  m_retired.clear();
}

int QtStreamTransport::Open() {
  Close();
  m_socket = std::make_unique<QTcpSocket>(this);
  QTcpSocket* socket = m_socket.get();
  connect(socket, &QTcpSocket::connected, this, [this] {
    m_connectTimer.stop();
    Deliver(kEventConnect, 0);
  });
  // channelReadyRead, not readyRead: Qt holds readyRead back while a handler of it still
  // runs, so bytes that arrive inside a box opened from a read event (a nested loop) would
  // wait for that box to close. channelReadyRead comes for them at once.
  connect(socket, &QTcpSocket::channelReadyRead, this, [this](int) { DeliverRead(); });
  connect(socket, &QTcpSocket::disconnected, this, [this] { Deliver(kEventClose, 0); });
  connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
    // A peer's orderly close also arrives as disconnected(), the close event.
    if (error == QAbstractSocket::RemoteHostClosedError) return;
    m_connectTimer.stop();
    Deliver(kEventClose, ToSocketErrorNumber(error));
  });
  return 0;
}

void QtStreamTransport::Deliver(int event, int error) {
  ++m_delivering;
  m_handler(event, error);
  --m_delivering;
  // The socket whose signal got here is still on the stack: a socket closed meanwhile is
  // destroyed from the event loop, after that signal has returned.
  if (m_delivering == 0 && !m_retired.empty() && !m_reapPosted) {
    m_reapPosted = true;
    QMetaObject::invokeMethod(this, &QtStreamTransport::ReapRetired, Qt::QueuedConnection);
  }
}

void QtStreamTransport::Retire(std::unique_ptr<QTcpSocket> socket) {
  m_retired.push_back(std::move(socket));
  if (m_delivering == 0 && !m_reapPosted) {
    m_reapPosted = true;
    QMetaObject::invokeMethod(this, &QtStreamTransport::ReapRetired, Qt::QueuedConnection);
  }
}

// Runs from the event loop; a nested loop inside a handler call may get here too, so the
// sockets go only when no handler call is running (the last one to return posts again).
void QtStreamTransport::ReapRetired() {
  m_reapPosted = false;
  if (m_delivering == 0) m_retired.clear();
}

void QtStreamTransport::DeliverRead() {
  // A read asked for again below may come after a close: nothing is delivered then.
  if (!m_socket) return;
  Deliver(kEventRead, 0);
  // Unlike a socket notification, channelReadyRead() comes only for new data: ask again
  // while bytes are left in Qt's buffer.
  if (m_socket && m_socket->bytesAvailable() > 0) {
    QMetaObject::invokeMethod(this, &QtStreamTransport::DeliverRead, Qt::QueuedConnection);
  }
}

int QtStreamTransport::Connect(std::string_view address, std::uint16_t port) {
  const QHostAddress host(
      QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())));
  if (host.isNull()) return wsa::kInvalid;
  if (!m_interface.empty()) {
    // The socket exists once bound; the interface is set on it before the connect picks
    // its route.
    if (!m_socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
      return ToSocketErrorNumber(m_socket->error());
    }
    if (::setsockopt(static_cast<int>(m_socket->socketDescriptor()), SOL_SOCKET, SO_BINDTODEVICE,
                     m_interface.data(), static_cast<socklen_t>(m_interface.size())) != 0) {
      return SocketErrorFromErrno(errno);
    }
  }
  m_socket->connectToHost(host, port);
  m_connectTimer.start(m_connectTimeoutMs);
  return wsa::kWouldBlock;
}

int QtStreamTransport::Send(std::span<const char> bytes) {
  if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
    return wsa::kNotConnected;
  }
  const qint64 written = m_socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
  if (written != static_cast<qint64>(bytes.size())) return ToSocketErrorNumber(m_socket->error());
  m_socket->flush();
  return 0;
}

ReceiveResult QtStreamTransport::Receive(std::span<char> out) {
  if (!m_socket) return {0, wsa::kNotConnected};
  if (m_socket->bytesAvailable() == 0) {
    return m_socket->state() == QAbstractSocket::ConnectedState ? ReceiveResult{0, wsa::kWouldBlock}
                                                                : ReceiveResult{0, 0};
  }
  const qint64 n = m_socket->read(out.data(), static_cast<qint64>(out.size()));
  if (n < 0) return {0, ToSocketErrorNumber(m_socket->error())};
  return {static_cast<std::size_t>(n), 0};
}

void QtStreamTransport::Close() {
  m_connectTimer.stop();
  if (!m_socket) return;
  std::unique_ptr<QTcpSocket> socket = std::move(m_socket);
  socket->disconnect(this);
  if (socket->state() == QAbstractSocket::ConnectedState) {
    // Orderly close: pending bytes go out, sending is shut down, and what still arrives is
    // read and discarded until the peer has closed too; only then is the socket closed, so
    // a reply still on its way is not answered with a reset. Bounded, so a silent peer
    // cannot hold the thread.
    // The waits run in a nested loop that excludes user input, so the window keeps
    // painting; the socket's own signals no longer reach the channel.
    NestedWait wait(kCloseWaitMs);
    QTcpSocket* raw = socket.get();
    QObject::connect(raw, &QTcpSocket::bytesWritten, raw, [&wait] { wait.Wake(); });
    QObject::connect(raw, &QTcpSocket::readyRead, raw, [&wait] { wait.Wake(); });
    QObject::connect(raw, &QTcpSocket::disconnected, raw, [&wait] { wait.Wake(); });
    QObject::connect(raw, &QTcpSocket::errorOccurred, raw, [&wait] { wait.Wake(); });
    wait.Run([raw] {
      return raw->bytesToWrite() == 0 || raw->state() != QAbstractSocket::ConnectedState;
    });
    if (raw->state() == QAbstractSocket::ConnectedState) {
      ::shutdown(static_cast<int>(raw->socketDescriptor()), SHUT_WR);
      wait.Run([raw] {
        raw->readAll();
        return raw->state() != QAbstractSocket::ConnectedState;
      });
    }
    QObject::disconnect(raw, nullptr, raw, nullptr);
    if (raw->socketDescriptor() != -1) {
      ::shutdown(static_cast<int>(raw->socketDescriptor()), SHUT_RDWR);
    }
  }
  socket->abort();
  // Never deleteLater: a nested loop run by the handler (the keep-alive pause) would
  // delete the socket while the signal that started the handler still runs in it.
  Retire(std::move(socket));
}

QString QtStreamTransport::LocalAddress() const {
  if (!m_socket) return {};
  return m_socket->localAddress().toString();
}

}  // namespace mivo::link
