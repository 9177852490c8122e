#include "scripted_phone.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace mivo::cli::testing {
namespace {

constexpr int kPollMs = 100;
constexpr int kAckWaitMs = 5000;
constexpr std::size_t kBlock = 512;

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

void SendText(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Waits for the server's ACK of `block`; false when none comes.
bool AwaitAck(int udp, std::uint16_t block) {
  for (int waited = 0; waited < kAckWaitMs; waited += kPollMs) {
    pollfd wait{udp, POLLIN, 0};
    if (::poll(&wait, 1, kPollMs) <= 0) continue;
    unsigned char packet[2048];
    const ssize_t n = ::recv(udp, packet, sizeof packet, 0);
    if (n >= 4 && packet[1] == 4 && ((packet[2] << 8) | packet[3]) == block) return true;
    if (n >= 2 && packet[1] == 5) return false;  // an ERROR
  }
  return false;
}

}  // namespace

ScriptedPhone::ScriptedPhone(std::string importText, std::uint16_t tftpPort, bool writes)
    : m_text(std::move(importText)), m_tftpPort(tftpPort), m_writes(writes) {
  m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (m_listener < 0 ||
      ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(m_listener, 4) != 0 ||
      ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  m_port = ntohs(address.sin_port);
  m_thread = std::thread([this] { Serve(); });
}

ScriptedPhone::~ScriptedPhone() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_listener >= 0) ::close(m_listener);
}

void ScriptedPhone::Serve() {
  while (!m_stop) {
    pollfd wait{m_listener, POLLIN, 0};
    if (::poll(&wait, 1, kPollMs) <= 0) continue;
    const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Converse(connection);
    ::close(connection);
  }
}

void ScriptedPhone::Converse(int connection) {
  std::string pending;
  while (!m_stop) {
    pollfd wait{connection, POLLIN, 0};
    if (::poll(&wait, 1, kPollMs) <= 0) continue;
    char bytes[1024];
    const ssize_t n = ::recv(connection, bytes, sizeof bytes, 0);
    if (n <= 0) return;
    pending.append(bytes, static_cast<std::size_t>(n));
    std::size_t end = 0;
    while ((end = pending.find_first_of("\r\n")) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      const std::size_t next = pending.find_first_not_of("\r\n", end);
      pending.erase(0, next == std::string::npos ? pending.size() : next);
      const auto is = [&](const char* request) { return line.rfind(request, 0) == 0; };
      if (is("REQ mode")) SendText(connection, "CNF mode 1\r\n");
      if (is("REQ login")) SendText(connection, "CNF login 0\r\n");
      if (is("REQ settimeout")) SendText(connection, "CNF settimeout\r\n");
      if (is("REQ probe")) SendText(connection, "CNF probe\r\n");
      if (is("REQ getmac")) SendText(connection, "CNF getmac 02:00:00:00:58:37\r\n");
      if (is("REQ getfirmwareinfo")) {
        SendText(connection, "CNF getfirmwareinfo FW:P006.1.20 BSP:B1.4 BOOT:R2.1\r\n");
      }
      if (is("REQ logout")) SendText(connection, "CNF logout\r\n");
      if (is("REQ import")) {
        SendText(connection, "IND import size " + std::to_string(m_text.size()) + "\r\n");
        if (m_writes) WriteSettings();
        SendText(connection, "CNF import 0\r\n");
      }
    }
  }
}

void ScriptedPhone::WriteSettings() {
  const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (udp < 0) return;
  const sockaddr_in server = Loopback(m_tftpPort);
  if (::connect(udp, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
    ::close(udp);
    return;
  }
  const std::string request = std::string("\0\2PhoneCNF.txt\0octet\0", 21);
  ::send(udp, request.data(), request.size(), 0);
  bool acknowledged = AwaitAck(udp, 0);
  for (std::uint16_t block = 1; acknowledged; ++block) {
    const std::size_t offset = (block - 1u) * kBlock;
    const std::size_t length = std::min(kBlock, m_text.size() - std::min(offset, m_text.size()));
    std::vector<char> packet = {0, 3, static_cast<char>(block >> 8), static_cast<char>(block)};
    packet.insert(packet.end(), m_text.begin() + static_cast<std::ptrdiff_t>(offset),
                  m_text.begin() + static_cast<std::ptrdiff_t>(offset + length));
    ::send(udp, packet.data(), packet.size(), 0);
    acknowledged = AwaitAck(udp, block);
    if (length < kBlock) break;
  }
  ::close(udp);
}

}  // namespace mivo::cli::testing
