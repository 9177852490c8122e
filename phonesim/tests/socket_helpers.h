#pragma once

// Small socket helpers for the tests that use real sockets. All addresses are on
// loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "testsupport/child_process.h"

namespace phonesim::test {

inline sockaddr_in Loopback(uint16_t port, const char* address = "127.0.0.1") {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, address, &a.sin_addr);
  return a;
}

// A bound socket that closes itself.
class Socket {
 public:
  Socket(int type, uint16_t port = 0, const char* address = "127.0.0.1")
      : m_fd(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
    sockaddr_in a = Loopback(port, address);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  struct Adopt {};
  Socket(Adopt, int fd) : m_fd(fd) {}
  ~Socket() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return m_fd; }
  uint16_t Port() const {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
  }

 private:
  int m_fd;
};

inline bool Readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeout_ms) > 0;
}

inline uint16_t FreeUdpPort() {
  Socket probe(SOCK_DGRAM);
  return probe.Port();
}

// Child processes come from the shared test support.
using Child = mivo::testsupport::ChildProcess;

}  // namespace phonesim::test
