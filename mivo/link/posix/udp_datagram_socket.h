#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/link_ports.h"

namespace mivo::link {

// The Windows Sockets number the cores and texts use for the errno of a socket call;
// 10022 (invalid argument) for one without a counterpart.
int SocketErrorFromErrno(int error);

// The TFTP server's UDP socket on a plain descriptor: for an event loop that waits on
// Descriptor() and calls Receive() once per readable notification, or for a loop of its
// own that waits in ReceiveWaiting(). One system call per datagram received or sent and
// no allocation while a transfer talks to one peer: its address text is made once, and
// the target's address parsed once. Only ReceiveWaiting() ever blocks.
class UdpDatagramSocket final : public DatagramTransport {
 public:
  UdpDatagramSocket() = default;
  ~UdpDatagramSocket() override { Close(); }
  UdpDatagramSocket(const UdpDatagramSocket&) = delete;
  UdpDatagramSocket& operator=(const UdpDatagramSocket&) = delete;

  // Opens a socket bound to `address` (IPv4 or IPv6 text; "::" takes IPv4 peers too) and
  // `port` (0: any free one), and to the network interface `interfaceName` when it is not
  // empty (SO_BINDTODEVICE, set before the address: sockets bound to different interfaces
  // may share an address and port). Returns 0, or the socket error number (10048 when the
  // port is taken, 10049 for an address that is not this machine's, 10022 for an interface
  // that does not exist); the socket stays closed then.
  int Bind(const std::string& address, std::uint16_t port, const std::string& interfaceName = {});
  // Nothing is received or sent after this; SendTo then fails with 10038.
  void Close();

  int Descriptor() const { return m_fd; }
  bool IsOpen() const { return m_fd >= 0; }
  // The bound port and address text; 0 and "" while closed.
  std::uint16_t LocalPort() const;
  std::string LocalAddress() const;

  struct Received {
    // Bytes of the datagram (cut to the buffer's size); -1 when none was read.
    std::int64_t size = -1;
    // With size -1: 0 when nothing was waiting, else the socket error number.
    int error = 0;
    // The sender's address text (IPv4 peers of an IPv6 socket as IPv4 text) and port;
    // the text stays valid until the next Receive.
    std::string_view sender;
    std::uint16_t senderPort = 0;
  };
  // Reads one waiting datagram without blocking.
  Received Receive(std::span<std::uint8_t> buffer);
  // Reads one datagram, waiting up to `limit` (at least a microsecond) for it. A signal
  // handled while it waits ends the wait (size -1, error 0), whatever the handler's
  // restart flag.
  Received ReceiveWaiting(std::span<std::uint8_t> buffer, std::chrono::microseconds limit);

  // 0, or the socket error number (also for an address text that cannot be sent to).
  int SendTo(std::span<const std::uint8_t> datagram, std::string_view address,
             std::uint16_t port) override;
  void DiscardPending() override;

 private:
  Received ReceiveFlags(std::span<std::uint8_t> buffer, int flags);

  int m_fd = -1;
  int m_family = 0;
  std::chrono::microseconds m_receiveTimeout{0};  // 0: never set (waits without end)
  sockaddr_storage m_sender{};
  socklen_t m_senderLength = 0;
  std::string m_senderText;
  std::string m_targetText;
  sockaddr_storage m_target{};
  socklen_t m_targetLength = 0;
};

}  // namespace mivo::link
