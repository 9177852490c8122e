/*
 * Runs the same TFTP core on a blocking-receive loop instead of a readiness wait.
 * DeadlineTimerPort tracks one repeating retransmission deadline. Serve takes the time until that
 * deadline, capped by wakeInterval, as the receive timeout. It hands what the read gave to the
 * core through DeliverReceived, then fires any tick that is due, and checks `stop` before each
 * round. TftpServerParts holds the ports the core needs, so Create can build the core once the
 * socket is bound.
 */
#include "link/posix/posix_tftp_server.h"

#include <array>
#include <cerrno>

namespace mivo::link {

void DeadlineTimerPort::StartTimer(int id, int periodMs) {
  m_id = id;
  m_period = std::chrono::milliseconds(periodMs);
  // Starting again moves the deadline a full period on from now.
  m_deadline = Clock::now() + m_period;
  m_armed = true;
}

void DeadlineTimerPort::StopTimer(int id) {
  // A stop for another id leaves the timer armed.
  if (id == m_id) m_armed = false;
}

std::optional<DeadlineTimerPort::Clock::duration> DeadlineTimerPort::TimeLeft(
    Clock::time_point now) const {
  if (!m_armed) return std::nullopt;
  return now < m_deadline ? m_deadline - now : Clock::duration::zero();
}

int DeadlineTimerPort::TakeDueTick(Clock::time_point now) {
  if (!m_armed || now < m_deadline) return 0;
  // The deadline counts from `now`, so a late check yields one tick and not a burst of them.
  m_deadline = now + m_period;
  return m_id;
}

std::unique_ptr<CTftpServerWnd> TftpServerParts::MakeServer(DatagramTransport& transport,
                                                            TimerPort& timers,
                                                            const std::string& acceptedPeer,
                                                            std::uint16_t serverPort) const {
  return std::make_unique<CTftpServerWnd>(TftpPorts{transport, timers, ui, frame, reporter, files},
                                          settingsBuffer, settingsHold, acceptedPeer, serverPort);
}

void DeliverReceived(CTftpServerWnd& server, const UdpDatagramSocket::Received& received,
                     std::span<const std::uint8_t> buffer) {
  if (received.size < 0) {
    if (received.error != 0) server.OnReceiveError(received.error);
    return;
  }
  // first(size) passes only the bytes received. recvfrom copies at most the buffer's size, so size
  // never exceeds it.
  server.OnDatagram(buffer.first(static_cast<std::size_t>(received.size)), received.sender,
                    received.senderPort);
}

PosixTftpServer::PosixTftpServer(MessagePort& ui, WindowPort& frame, SocketErrorReporter& reporter,
                                 TftpFilePort& files, std::span<char> settingsBuffer,
                                 const BufferHold& settingsHold)
    : m_parts{ui, frame, reporter, files, settingsBuffer, settingsHold} {}

int PosixTftpServer::Create(const std::string& address, std::uint16_t port,
                            const std::string& acceptedPeer) {
  const int error = m_socket.Bind(address, port);
  if (error != 0) return error;
  m_server = m_parts.MakeServer(m_socket, m_timer, acceptedPeer, m_socket.LocalPort());
  return 0;
}

int PosixTftpServer::Serve(const std::atomic<bool>& stop, std::chrono::milliseconds wakeInterval) {
  // Without a successful Create there is no core to feed.
  if (!m_server) return EBADF;
  std::array<std::uint8_t, CTftpServerWnd::kDatagramBuffer> buffer;
  using Clock = DeadlineTimerPort::Clock;
  // `stop` is only read, and only once per round, so a relaxed load is enough to see it within one
  // wait.
  while (!stop.load(std::memory_order_relaxed)) {
    // While a transfer runs the tick is seconds away, so the wait is the same for every
    // block; it shortens only when a retransmission is near.
    const Clock::duration wait = std::min<Clock::duration>(
        m_timer.TimeLeft(Clock::now()).value_or(wakeInterval), wakeInterval);
    DeliverReceived(
        *m_server,
        m_socket.ReceiveWaiting(buffer, std::chrono::ceil<std::chrono::microseconds>(wait)),
        buffer);
    if (const int id = m_timer.TakeDueTick(Clock::now()); id != 0) m_server->OnTimer(id);
  }
  return 0;
}

}  // namespace mivo::link
