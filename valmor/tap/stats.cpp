/*
 * Turns the driver's statistics and the simulated device's counters into text, and serves that
 * text over a Unix stream socket. StatsServer::Start binds the socket and makes an eventfd, then
 * runs Serve on its own thread. Serve polls both descriptors, answers each client with one report
 * and closes it. Stop writes the eventfd to end the poll, joins the thread and removes the socket
 * file. QueryStats is the client: it connects to the same path and reads until the server closes
 * the connection.
 */
#include "tap/stats.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <utility>

namespace valmor::tap {
namespace {

// The path and its terminating NUL must both fit in sun_path, so a path exactly as long as
// sun_path is refused.
bool MakeAddress(const std::string& path, sockaddr_un* address) {
  if (path.size() >= sizeof address->sun_path) return false;
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

// The lines come in a fixed order, one counter each. The reset and stall counters are cast to
// uint64_t so that they go through the same line helper as the others.
std::string FormatStats(const AdapterStats& a, const sim::BulkCounters& d) {
  std::ostringstream out;
  const auto line = [&out](const char* name, uint64_t value) {
    out << name << ' ' << value << '\n';
  };
  line("xmit_ok", a.xmit_ok);
  line("rcv_ok", a.rcv_ok);
  line("xmit_error", a.xmit_error);
  line("rcv_error", a.rcv_error);
  line("rcv_no_buffer", a.rcv_no_buffer);
  line("media_connect_status", a.media_connect_status);
  line("device_state", a.device_state);
  line("bulk_out_transfers", d.out_transfers);
  line("bulk_out_changed_packets", d.out_changed_packets);
  line("bulk_out_first_packet_marker", d.out_marked);
  line("bulk_out_pad_none", d.out_pad_none);
  line("bulk_out_pad_wrapped", d.out_pad_wrapped);
  line("bulk_out_failed", d.out_failed);
  line("bulk_in_transfers", d.in_transfers);
  line("bulk_in_padded", d.in_padded);
  line("bulk_in_failed", d.in_failed);
  line("far_end_dropped", d.far_end_dropped);
  line("reset_pipe_in", static_cast<uint64_t>(d.reset_pipe_in));
  line("reset_pipe_out", static_cast<uint64_t>(d.reset_pipe_out));
  line("reset_port", static_cast<uint64_t>(d.reset_port));
  line("stalls", static_cast<uint64_t>(d.stalls));
  return out.str();
}

std::string FormatStatsLine(const AdapterStats& a, const sim::BulkCounters& d) {
  std::ostringstream out;
  // media_connect_status 0 means connected, as in AdapterStats. device_state is cast to unsigned
  // because a uint8_t would print as a character. The resets print as in/out/port, e.g.
  // "resets=0/2/1".
  out << "xmit_ok=" << a.xmit_ok << " rcv_ok=" << a.rcv_ok << " xmit_error=" << a.xmit_error
      << " rcv_error=" << a.rcv_error << " rcv_no_buffer=" << a.rcv_no_buffer
      << " media=" << (a.media_connect_status == 0 ? "connected" : "disconnected")
      << " state=" << static_cast<unsigned>(a.device_state) << " resets=" << d.reset_pipe_in << '/'
      << d.reset_pipe_out << '/' << d.reset_port;
  return out.str();
}

std::string StatsSocketPath(const std::string& ifname) {
  return "/run/valmor-tap/" + ifname + ".sock";
}

StatsServer::~StatsServer() { Stop(); }

// On an early return the descriptors made so far stay open until Stop or the destructor closes
// them. A mkdir failure is ignored, so a folder that already exists does no harm.
std::string StatsServer::Start(const std::string& path, std::function<std::string()> report) {
  sockaddr_un address;
  if (!MakeAddress(path, &address)) return "stats socket path too long: " + path;
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!folder.empty()) ::mkdir(folder.c_str(), 0755);
  m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_listen < 0 || m_wake < 0)
    return std::string("cannot make a socket: ") + std::strerror(errno);
  ::unlink(path.c_str());  // left by a run that was killed
  if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(m_listen, 4) != 0) {
    return "cannot listen on " + path + ": " + std::strerror(errno);
  }
  m_path = path;
  m_report = std::move(report);
  // The thread starts only after the socket is listening, so Stop joins only a server that was
  // fully started.
  m_thread = std::thread([this] { Serve(); });
  return {};
}

// Stop can be called again: the path is cleared and each descriptor is reset to -1. The destructor
// relies on this.
void StatsServer::Stop() {
  if (m_thread.joinable()) {
    const uint64_t one = 1;
    // Writing 1 to the eventfd makes it readable, which ends the poll in Serve.
    [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    m_thread.join();
  }
  if (!m_path.empty()) ::unlink(m_path.c_str());
  m_path.clear();
  for (int* fd : {&m_listen, &m_wake}) {
    if (*fd >= 0) ::close(std::exchange(*fd, -1));
  }
}

void StatsServer::Serve() {
  for (;;) {
    pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    // The wake descriptor is checked before the listen socket, so Stop wins over clients that are
    // still waiting.
    if ((fds[1].revents & POLLIN) != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // The report is built on the server thread, so the callback passed to Start must be callable
    // from another thread.
    const std::string text = m_report();
    size_t sent = 0;
    while (sent < text.size()) {
      const ssize_t n = ::send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      // A client that closes early ends the send. MSG_NOSIGNAL turns a broken pipe into an error
      // instead of SIGPIPE.
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    ::close(client);
  }
}

// Appends to `*report` without clearing it. Reading stops at end of stream or on an error; either
// way it returns true with what arrived.
bool QueryStats(const std::string& path, std::string* report, std::string* error) {
  sockaddr_un address;
  if (!MakeAddress(path, &address)) {
    *error = "path too long: " + path;
    return false;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    *error = "no valmor-tap answers at " + path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
    report->append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return true;
}

}  // namespace valmor::tap
