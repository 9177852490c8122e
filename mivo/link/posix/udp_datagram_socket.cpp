/*
 * Wraps one UDP socket, IPv4 or IPv6 according to the bound address, and reports failures as the
 * numbers SocketErrorFromErrno returns. Bind opens a blocking socket. Receive and SendTo pass
 * MSG_DONTWAIT on each call, while ReceiveWaiting sets SO_RCVTIMEO only when its limit changes.
 * The last sender's address text and the last send target's parsed address are cached and reused
 * while the host or the target text stays the same, so repeated traffic with one peer does no
 * address conversion.
 */
#include "link/posix/udp_datagram_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "link/error_texts.h"

namespace mivo::link {
namespace {

// Returned for EBADF and ENOTSOCK, and by SendTo on an unbound socket.
constexpr int kNotSocket = 10038;

// Parses an address text for a socket of `family`: IPv4 text goes to an IPv6 socket as
// an IPv4-mapped address. False for text that is no address of that family.
bool ToSocketAddress(int family, const std::string& text, std::uint16_t port, sockaddr_storage& out,
                     socklen_t& length) {
  // Zeroing also leaves bytes 0 to 9 of an IPv4-mapped address at zero, as the mapping needs.
  out = {};
  if (family == AF_INET) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(out);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    length = sizeof v4;
    return ::inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1;
  }
  auto& v6 = reinterpret_cast<sockaddr_in6&>(out);
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(port);
  length = sizeof v6;
  if (::inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, text.c_str(), &v4) != 1) return false;
  v6.sin6_addr.s6_addr[10] = 0xff;
  v6.sin6_addr.s6_addr[11] = 0xff;
  std::memcpy(&v6.sin6_addr.s6_addr[12], &v4, sizeof v4);
  return true;
}

// The address text of a socket address; an IPv4-mapped IPv6 address as IPv4 text.
std::string AddressText(const sockaddr_storage& address) {
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text.data(), text.size());
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
      ::inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], text.data(), text.size());
    } else {
      ::inet_ntop(AF_INET6, &v6.sin6_addr, text.data(), text.size());
    }
  }
  // The result is empty for a family other than AF_INET or AF_INET6, because the buffer starts
  // zeroed.
  return text.data();
}

std::uint16_t PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  // Any family other than AF_INET is read as IPv6.
  return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

// Whether two socket addresses name the same host, ports aside.
bool SameHost(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET) {
    return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
  }
  const auto& a6 = reinterpret_cast<const sockaddr_in6&>(a);
  const auto& b6 = reinterpret_cast<const sockaddr_in6&>(b);
  // The scope id is compared too, so the same link-local address on two interfaces counts as two
  // hosts.
  return std::memcmp(&a6.sin6_addr, &b6.sin6_addr, sizeof a6.sin6_addr) == 0 &&
         a6.sin6_scope_id == b6.sin6_scope_id;
}

}  // namespace

int SocketErrorFromErrno(int error) {
  switch (error) {
    case EINTR:
      return wsa::kInterrupted;
    case EACCES:
    case EPERM:
      return wsa::kAccess;
    case EFAULT:
      return wsa::kFault;
    case EMFILE:
    case ENFILE:
      return wsa::kTooManySockets;
    case EAGAIN:
      return wsa::kWouldBlock;
    case EMSGSIZE:
      return wsa::kMessageSize;
    case EADDRINUSE:
      return wsa::kAddressInUse;
    case EADDRNOTAVAIL:
      return wsa::kAddressNotAvailable;
    case ENETDOWN:
      return wsa::kNetworkDown;
    case ENETUNREACH:
      return wsa::kNetworkUnreachable;
    case ECONNABORTED:
      return wsa::kConnectionAborted;
    case ECONNRESET:
      return wsa::kConnectionReset;
    case ENOBUFS:
    case ENOMEM:
      return wsa::kNoBuffers;
    case ENOTCONN:
      return wsa::kNotConnected;
    case EPIPE:
    case ESHUTDOWN:
      return wsa::kShutdown;
    case ETIMEDOUT:
      return wsa::kTimedOut;
    case ECONNREFUSED:
      return wsa::kConnectionRefused;
    case EHOSTUNREACH:
      return wsa::kHostUnreachable;
    case EBADF:
    case ENOTSOCK:
      return kNotSocket;
    default:
      // Any errno not listed above maps to kInvalid.
      return wsa::kInvalid;
  }
}

int UdpDatagramSocket::Bind(const std::string& address, std::uint16_t port,
                            const std::string& interfaceName) {
  // Rebinding closes the previous socket first, so a failed Bind leaves the object unbound.
  Close();
  sockaddr_storage local{};
  socklen_t length = 0;
  // A colon selects IPv6. Empty text binds the IPv4 any-address.
  const int family = address.find(':') != std::string::npos ? AF_INET6 : AF_INET;
  if (!ToSocketAddress(family, address.empty() ? "0.0.0.0" : address, port, local, length)) {
    return wsa::kAddressNotAvailable;
  }
  // Blocking, for ReceiveWaiting; every other call passes MSG_DONTWAIT.
  const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return SocketErrorFromErrno(errno);
  if (family == AF_INET6) {
    // With V6ONLY off, IPv4 peers reach an IPv6 socket as mapped addresses. The result of this
    // call is not checked.
    const int v6Only = 0;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, sizeof v6Only);
  }
  if ((!interfaceName.empty() && ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, interfaceName.data(),
                                              static_cast<socklen_t>(interfaceName.size())) != 0) ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&local), length) != 0) {
    // errno is saved before close, which can overwrite it.
    const int error = errno;
    ::close(fd);
    return SocketErrorFromErrno(error);
  }
  m_fd = fd;
  m_family = family;
  // Resetting to zero makes the first ReceiveWaiting set SO_RCVTIMEO on this socket, because its
  // limit is at least 1 µs and so always differs.
  m_receiveTimeout = std::chrono::microseconds(0);
  return 0;
}

void UdpDatagramSocket::Close() {
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
}

std::uint16_t UdpDatagramSocket::LocalPort() const {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    return 0;
  }
  // After binding port 0, this is the port the kernel chose.
  return PortOf(local);
}

std::string UdpDatagramSocket::LocalAddress() const {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    return {};
  }
  return AddressText(local);
}

UdpDatagramSocket::Received UdpDatagramSocket::Receive(std::span<std::uint8_t> buffer) {
  return ReceiveFlags(buffer, MSG_DONTWAIT);
}

UdpDatagramSocket::Received UdpDatagramSocket::ReceiveWaiting(std::span<std::uint8_t> buffer,
                                                              std::chrono::microseconds limit) {
  // The limit changes only when a retransmission is near: set for each block, it would
  // cost a system call more per block.
  limit = std::max(limit, std::chrono::microseconds(1));
  if (limit != m_receiveTimeout) {
    // For example, 1500000 µs becomes {1 s, 500000 µs}.
    const timeval timeout{static_cast<time_t>(limit.count() / 1000000),
                          static_cast<suseconds_t>(limit.count() % 1000000)};
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) {
      // The cached timeout stays unchanged, so the next call tries setsockopt again.
      Received failed;
      failed.error = SocketErrorFromErrno(errno);
      return failed;
    }
    m_receiveTimeout = limit;
  }
  return ReceiveFlags(buffer, 0);
}

UdpDatagramSocket::Received UdpDatagramSocket::ReceiveFlags(std::span<std::uint8_t> buffer,
                                                            int flags) {
  Received received;
  sockaddr_storage sender{};
  socklen_t length = sizeof sender;
  const ssize_t n = ::recvfrom(m_fd, buffer.data(), buffer.size(), flags,
                               reinterpret_cast<sockaddr*>(&sender), &length);
  if (n < 0) {
    // EAGAIN (nothing waiting, or the timeout passed) and EINTR leave size negative and error 0,
    // which callers read as no datagram.
    if (errno != EAGAIN && errno != EINTR) received.error = SocketErrorFromErrno(errno);
    return received;
  }
  // The text is rebuilt only when the host changes. The port is taken from every datagram.
  if (m_senderLength == 0 || !SameHost(sender, m_sender)) {
    m_sender = sender;
    m_senderLength = length;
    m_senderText = AddressText(sender);
  }
  received.size = n;
  received.sender = m_senderText;
  received.senderPort = PortOf(sender);
  return received;
}

int UdpDatagramSocket::SendTo(std::span<const std::uint8_t> datagram, std::string_view address,
                              std::uint16_t port) {
  if (m_fd < 0) return kNotSocket;
  // The address is parsed again only when the text changes or the previous parse failed.
  if (m_targetLength == 0 || address != m_targetText) {
    m_targetText.assign(address);
    if (!ToSocketAddress(m_family, m_targetText, port, m_target, m_targetLength)) {
      // Clearing the length makes the next call parse again instead of using a half-filled
      // address.
      m_targetLength = 0;
      return wsa::kAddressNotAvailable;
    }
  }
  // The port is set on every send, because the cache is keyed by the text alone.
  if (m_family == AF_INET) {
    reinterpret_cast<sockaddr_in&>(m_target).sin_port = htons(port);
  } else {
    reinterpret_cast<sockaddr_in6&>(m_target).sin6_port = htons(port);
  }
  // MSG_NOSIGNAL keeps a send error from raising SIGPIPE. MSG_DONTWAIT is needed because the
  // socket itself blocks.
  const ssize_t sent = ::sendto(m_fd, datagram.data(), datagram.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                                reinterpret_cast<const sockaddr*>(&m_target), m_targetLength);
  return sent < 0 ? SocketErrorFromErrno(errno) : 0;
}

void UdpDatagramSocket::DiscardPending() {
  if (m_fd < 0) return;
  std::array<char, 256> buffer;
  // Each recv drops one datagram, cut to 256 bytes. The loop ends when recv fails, which is EAGAIN
  // once the queue is empty.
  while (::recv(m_fd, buffer.data(), buffer.size(), MSG_DONTWAIT) >= 0) {
  }
}

}  // namespace mivo::link
