/*
 * Finds the local IPv4 address the kernel routes towards a peer by connecting a throwaway UDP
 * socket and reading the name it was bound to. Every opened socket is closed before returning.
 */
#include "link/qt/local_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mivo::link {

QHostAddress LocalAddressTowards(const std::string& peer, const std::string& interfaceName) {
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(9);  // any port: a UDP connect only picks the route
  // Any text that is not IPv4, IPv6 included, returns a null address before a socket is opened.
  if (::inet_pton(AF_INET, peer.c_str(), &remote.sin_addr) != 1) return {};
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  QHostAddress local;
  sockaddr_in own{};
  socklen_t length = sizeof own;
  // A failed SO_BINDTODEVICE, such as an unknown interface name, skips the connect and leaves the
  // result null.
  const bool bound =
      interfaceName.empty() || ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, interfaceName.data(),
                                            static_cast<socklen_t>(interfaceName.size())) == 0;
  if (bound && ::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) == 0) {
    // sin_addr is in network byte order; ntohl yields the host-order value QHostAddress takes.
    local = QHostAddress(ntohl(own.sin_addr.s_addr));
  }
  ::close(fd);
  return local;
}

}  // namespace mivo::link
