#include "testsupport/udp_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <random>
#include <string>

namespace mivo::testsupport {
namespace {

constexpr unsigned kFirstPort = 20000;
constexpr unsigned kPorts = 12000;  // below 32768, where the ephemeral ports start

bool Bindable(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return free;
}

}  // namespace

std::uint16_t ReserveUdpPort() {
  static std::mutex mutex;
  static std::mt19937 draw{std::random_device{}()};
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  for (int attempt = 0; attempt < 500; ++attempt) {
    std::uint16_t port = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      port = static_cast<std::uint16_t>(kFirstPort + draw() % kPorts);
    }
    const std::string path = folder + "/velto-test-udp-" + std::to_string(port) + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    // Each open is a lock of its own, so two threads of one process exclude each other too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !Bindable(port)) {
      ::close(fd);
      continue;
    }
    // The descriptor stays open: the lock lasts until the process ends.
    return port;
  }
  return 0;
}

}  // namespace mivo::testsupport
