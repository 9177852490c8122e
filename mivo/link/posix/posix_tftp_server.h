#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "link/posix/udp_datagram_socket.h"
#include "link/tftp_server.h"

namespace mivo::link {

// The retransmission timer of PosixTftpServer: one deadline that each start moves, so that
// re-arming it for every block costs a clock read. Ticks repeat every period until
// stopped, as the Qt program's timers do. One timer id at a time.
class DeadlineTimerPort final : public TimerPort {
 public:
  using Clock = std::chrono::steady_clock;

  void StartTimer(int id, int periodMs) override;
  void StopTimer(int id) override;

  // The time left at `now` until the next tick (zero once it is due); none while stopped.
  std::optional<Clock::duration> TimeLeft(Clock::time_point now) const;
  // The id of a tick due at `now`, moving the deadline one period on from `now`; 0 when
  // none is due.
  int TakeDueTick(Clock::time_point now);

 private:
  int m_id = 0;
  bool m_armed = false;
  Clock::duration m_period{};
  Clock::time_point m_deadline;
};

// What each binding of the TFTP server makes its core from, besides its socket and timer.
struct TftpServerParts {
  MessagePort& ui;
  WindowPort& frame;
  SocketErrorReporter& reporter;
  TftpFilePort& files;
  std::span<char> settingsBuffer;
  const BufferHold& settingsHold;

  // The core sending through `transport` and timing with `timers`, answering
  // `acceptedPeer`; `serverPort` is only shown in socket error reports.
  std::unique_ptr<CTftpServerWnd> MakeServer(DatagramTransport& transport, TimerPort& timers,
                                             const std::string& acceptedPeer,
                                             std::uint16_t serverPort) const;
};

// Hands what one read of the socket gave to the server: the datagram, or the read's
// error; nothing when none was waiting.
void DeliverReceived(CTftpServerWnd& server, const UdpDatagramSocket::Received& received,
                     std::span<const std::uint8_t> buffer);

// The TFTP server on a loop of its own, for a program without a Qt event loop
// (`mivo-cli tftp-serve`): per datagram, one blocking read that waits for it, the core's
// work and its answer, with no event dispatcher and no readiness wait between. The core
// and its behaviour are those of the Qt program's server; only the loop differs.
// Single-threaded: every call, and every call of the ports, runs on the thread that calls
// Serve.
class PosixTftpServer {
 public:
  PosixTftpServer(MessagePort& ui, WindowPort& frame, SocketErrorReporter& reporter,
                  TftpFilePort& files, std::span<char> settingsBuffer,
                  const BufferHold& settingsHold);

  // Binds `address` (IPv4 or IPv6 text) and `port` (0: any free one) and starts serving
  // `acceptedPeer`. Returns 0, or the socket error number; then nothing is served.
  int Create(const std::string& address, std::uint16_t port, const std::string& acceptedPeer);
  std::uint16_t LocalPort() const { return m_socket.LocalPort(); }
  // nullptr until Create succeeded.
  const CTftpServerWnd* Server() const { return m_server.get(); }

  // Serves datagrams and retransmission ticks until `stop` is set, and returns 0; at once
  // with EBADF before Create succeeded. A signal handled on this thread ends the wait at
  // once, so a handler that sets `stop` is heard at once; otherwise (another thread set
  // it, or the signal came just before the wait began) `stop` is seen within
  // `wakeInterval`.
  int Serve(const std::atomic<bool>& stop,
            std::chrono::milliseconds wakeInterval = std::chrono::milliseconds(1000));

 private:
  TftpServerParts m_parts;
  UdpDatagramSocket m_socket;
  DeadlineTimerPort m_timer;
  std::unique_ptr<CTftpServerWnd> m_server;
};

}  // namespace mivo::link
