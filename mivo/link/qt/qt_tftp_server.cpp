#include "link/qt/qt_tftp_server.h"

#include <array>

namespace mivo::link {

RetransmitTimerPort::RetransmitTimerPort(std::function<void(int)> onTick)
    : m_onTick(std::move(onTick)) {
  m_timer.setSingleShot(true);
  QObject::connect(&m_timer, &QTimer::timeout, [this] { OnTimeout(); });
}

void RetransmitTimerPort::StartTimer(int id, int periodMs) {
  const std::chrono::milliseconds period(periodMs);
  m_deadline = std::chrono::steady_clock::now() + period;
  m_armed = true;
  m_id = id;
  // A running QTimer fires at the latest one old period from now, before the new deadline.
  if (!m_timer.isActive() || period != m_period) m_timer.start(period);
  m_period = period;
}

void RetransmitTimerPort::StopTimer(int id) {
  if (id == m_id) m_armed = false;
}

void RetransmitTimerPort::OnTimeout() {
  if (!m_armed) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < m_deadline) {
    m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(m_deadline - now));
    return;
  }
  m_deadline = now + m_period;
  m_timer.start(m_period);
  m_onTick(m_id);
}

// Counts the callbacks running on the stack; the last one to return tells the owner.
class QtTftpServer::CallbackScope {
 public:
  explicit CallbackScope(QtTftpServer& server) : m_server(server) { ++m_server.m_depth; }
  ~CallbackScope() {
    if (--m_server.m_depth == 0 && m_server.m_onCallbacksDone) m_server.m_onCallbacksDone();
  }

 private:
  QtTftpServer& m_server;
};

QtTftpServer::QtTftpServer(MessagePort& ui, WindowPort& frame, SocketErrorReporter& reporter,
                           TftpFilePort& files, std::span<char> settingsBuffer,
                           const BufferHold& settingsHold)
    : m_parts{ui, frame, reporter, files, settingsBuffer, settingsHold}, m_timers([this](int id) {
        if (!m_server || m_shutDown) return;
        const CallbackScope scope(*this);
        m_server->OnTimer(id);
      }) {}

QtTftpServer::~QtTftpServer() {
  m_notifier.reset();
  m_server.reset();
  m_socket.DiscardPending();
  m_socket.Close();
}

int QtTftpServer::Create(const QHostAddress& bindAddress, quint16 port,
                         const std::string& acceptedPeer, const std::string& interfaceName) {
  const int error = m_socket.Bind(bindAddress.toString().toStdString(), port, interfaceName);
  if (error != 0) return error;
  m_server = m_parts.MakeServer(*this, m_timers, acceptedPeer, m_socket.LocalPort());
  m_notifier = std::make_unique<QSocketNotifier>(m_socket.Descriptor(), QSocketNotifier::Read);
  connect(m_notifier.get(), &QSocketNotifier::activated, this, &QtTftpServer::OnReadable);
  return 0;
}

// One datagram per notification: the notifier fires again while more are waiting, and
// not asking first saves a system call per packet.
void QtTftpServer::OnReadable() {
  if (!m_server || m_shutDown) return;
  const CallbackScope scope(*this);
  std::array<std::uint8_t, CTftpServerWnd::kDatagramBuffer> buffer;
  DeliverReceived(*m_server, m_socket.Receive(buffer), buffer);
}

int QtTftpServer::SendTo(std::span<const std::uint8_t> datagram, std::string_view address,
                         std::uint16_t port) {
  if (m_shutDown) return 0;  // a stopped server sends nothing more, and has nothing to report
  return m_socket.SendTo(datagram, address, port);
}

void QtTftpServer::Shutdown() {
  m_shutDown = true;
  m_notifier.reset();
  m_timers.StopTimer(CTftpServerWnd::kRetransmitTimer);
  m_socket.DiscardPending();
  m_socket.Close();
}

void QtTftpServer::DiscardPending() { m_socket.DiscardPending(); }

}  // namespace mivo::link
