/*
 * Runs the TFTP server core on a ppoll loop that watches the bound UDP socket and a stop
 * descriptor, and also wakes for the retransmission timer. DeadlineTimerPort keeps one repeating
 * deadline. Serve turns the time left into the ppoll timeout, hands one datagram per readiness to
 * the core, and then fires any tick that is due. Create must succeed before Serve does anything.
 */
#include "link/posix/poll_tftp_server.h"

#include <poll.h>

#include <array>
#include <cerrno>

namespace mivo::link {
namespace {

timespec ToTimespec(std::chrono::steady_clock::duration duration) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  // For example, 1500 ms becomes {1 s, 500000000 ns}; the nanosecond part always stays below one
  // second.
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(duration - seconds);
  return timespec{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

}  // namespace

void DeadlineTimerPort::StartTimer(int id, int periodMs) {
  m_id = id;
  m_period = std::chrono::milliseconds(periodMs);
  // Starting again moves the deadline a full period on from now, not from the old deadline.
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
  // The next deadline counts from `now`, so a late check yields a single tick. With a 2000 ms
  // period, a deadline at 10 s checked at 10.3 s sets the next deadline at 12.3 s.
  m_deadline = now + m_period;
  return m_id;
}

PollTftpServer::PollTftpServer(MessagePort& ui, WindowPort& frame, SocketErrorReporter& reporter,
                               TftpFilePort& files, std::span<char> settingsBuffer,
                               const BufferHold& settingsHold)
    : m_ui(ui),
      m_frame(frame),
      m_reporter(reporter),
      m_files(files),
      m_settings(settingsBuffer),
      m_settingsHold(settingsHold) {}

int PollTftpServer::Create(const std::string& address, std::uint16_t port,
                           const std::string& acceptedPeer) {
  const int error = m_socket.Bind(address, port);
  if (error != 0) return error;
  m_server = std::make_unique<CTftpServerWnd>(
      TftpPorts{m_socket, m_timer, m_ui, m_frame, m_reporter, m_files}, m_settings, m_settingsHold,
      acceptedPeer, m_socket.LocalPort());
  return 0;
}

int PollTftpServer::Serve(int stopDescriptor) {
  // Without a successful Create there is no core to feed.
  if (!m_server) return EBADF;
  std::array<pollfd, 2> watched{{{m_socket.Descriptor(), POLLIN, 0}, {stopDescriptor, POLLIN, 0}}};
  for (;;) {
    const std::optional<DeadlineTimerPort::Clock::duration> left =
        m_timer.TimeLeft(DeadlineTimerPort::Clock::now());
    timespec timeout{};
    if (left) timeout = ToTimespec(*left);
    // While the timer is stopped the null timeout waits until the socket or the stop descriptor is
    // readable.
    const int ready = ::ppoll(watched.data(), watched.size(), left ? &timeout : nullptr, nullptr);
    // EINTR goes on to the timer check and the next wait; any other error ends Serve with its
    // errno.
    if (ready < 0 && errno != EINTR) return errno;
    // The stop descriptor is checked first, so it wins over a waiting datagram. revents are read
    // only when ready is positive.
    if (ready > 0 && watched[1].revents != 0) return 0;
    // One datagram per wait, as the Qt program reads them: a socket with more waiting is
    // ready again at the next wait, and reading until it is empty would cost a call more
    // per datagram.
    if (ready > 0 && watched[0].revents != 0) ReadOneDatagram();
    if (const int id = m_timer.TakeDueTick(DeadlineTimerPort::Clock::now()); id != 0) {
      m_server->OnTimer(id);
    }
  }
}

void PollTftpServer::ReadOneDatagram() {
  std::array<std::uint8_t, CTftpServerWnd::kDatagramBuffer> buffer;
  const UdpDatagramSocket::Received received = m_socket.Receive(buffer);
  // A negative size with error 0 means no datagram was waiting.
  if (received.size < 0) {
    if (received.error != 0) m_server->OnReceiveError(received.error);
    return;
  }
  m_server->OnDatagram(
      std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(received.size)),
      received.sender, received.senderPort);
}

}  // namespace mivo::link
