/*
 * Runs the simulated phone's network side on a single-threaded poll loop. It has a TCP listening
 * socket that serves one client at a time, a UDP socket for TFTP with that client, and a second
 * UDP socket on another address that is created on first use. Impl is the port through which
 * PhoneSession queues possibly delayed writes, starts transfers and asks for a close, and through
 * which TftpClient sends datagrams. Those calls only change queues and flags. Run then flushes
 * writes, closes clients, fires TFTP timers and reads ready sockets, so a session is never
 * destroyed inside its own call. Open must succeed before Run. Stop ends Run through a pipe.
 */
#include "phone_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>

#include "phone_session.h"
#include "tftp_packet.h"

namespace phonesim {
namespace {

// Replies not yet taken by a client that does not read; past this the client is
// dropped, so that the phone never waits on one client.
constexpr size_t kMaxQueuedBytes = 256 * 1024;
// Before the first settimeout the keep-alive period is this long (seconds); a
// client silent for three periods is closed.
constexpr int kDefaultKeepAliveS = 30;
constexpr int kSilentPeriods = 3;

// Uses the steady clock, so deadlines are not moved by changes to the wall clock. Every due time
// in this file comes from here.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Owns one file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() { Reset(); }
  // Moving sets the source to -1, so only one Fd ever closes a descriptor. Declaring the move
  // operations also removes copying. The self-check keeps a self-move from closing the descriptor
  // it holds.
  Fd(Fd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      m_fd = other.m_fd;
      other.m_fd = -1;
    }
    return *this;
  }
  int get() const { return m_fd; }
  explicit operator bool() const { return m_fd >= 0; }
  void Reset() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
};

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string AddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// Takes only dotted IPv4 text: a host name such as "localhost" or an IPv6 address gives nullopt.
std::optional<sockaddr_in> MakeAddress(const std::string& text, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (inet_pton(AF_INET, text.c_str(), &address.sin_addr) != 1) return std::nullopt;
  return address;
}

// SO_REUSEADDR lets a restarted simulator bind a port still held in TIME_WAIT. On failure the
// returned Fd is empty and error holds the reason.
Fd BoundSocket(int type, const sockaddr_in& address, std::string& error) {
  Fd fd(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
  if (!fd) {
    error = Errno("socket");
    return fd;
  }
  int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = Errno("cannot bind " + AddressText(address));
    fd.Reset();
  }
  return fd;
}

}  // namespace

bool IsLoopbackAddress(const std::string& address) {
  auto parsed = MakeAddress(address, 0);
  return parsed && (ntohl(parsed->sin_addr.s_addr) >> 24) == 127;
}

class PhoneServer::Impl : public PhoneSessionPort, public TftpClientPort {
 public:
  // m_tftp is built from m_config.tftp. That works only because m_config is declared before m_tftp
  // and so is already set up; reordering those members would break this.
  Impl(ServerConfig config, SettingsStore& settings, std::function<void()> settings_changed,
       std::ostream& log)
      : m_config(std::move(config)),
        m_settings(settings),
        m_settings_changed(std::move(settings_changed)),
        m_log(log),
        m_tftp(*this, m_config.tftp) {}

  std::string Open();
  uint16_t ListenPort() const;
  int Run();
  void Stop() {
    const char byte = 1;
    // The pipe is non-blocking and the result is ignored: if the pipe is full, a byte already
    // waits there, which is enough to end Run.
    [[maybe_unused]] ssize_t written = ::write(m_stop_pipe[1].get(), &byte, 1);
  }

  // PhoneSessionPort
  void Write(const std::string& bytes, int delay_ms) override {
    if (m_dropped) return;  // nobody takes it any more
    // Counts the bytes that are queued but not yet taken by the socket. FlushDue subtracts what
    // send takes.
    m_queued_bytes += bytes.size();
    if (m_queued_bytes > kMaxQueuedBytes) {
      // Closed by the loop, never from inside a session call.
      Drop("dropped: the utility does not read its replies");
      return;
    }
    // Written at once when nothing waits, so that a reply goes out before a
    // TFTP request that the same request starts.
    if (delay_ms == 0 && m_writes.empty() && m_client) {
      m_writes.push_back({NowMs(), bytes});
      FlushDue(NowMs());
      return;
    }
    // Delayed writes are serialized. For example, a split reply's second part queued at 1000 ms
    // with a 50 ms pause is due at 1050. A write queued at 1001 with no delay is then also due at
    // max(1001, 1050) = 1050, behind it in the deque, so output never reorders.
    const int64_t due = std::max(NowMs(), m_last_write_due) + delay_ms;
    m_last_write_due = due;
    m_writes.push_back({due, bytes});
  }
  void StartTransfer(const TransferRequest& request) override;
  // Only a flag: Run closes the client once every queued write has gone out, so the final replies
  // still arrive.
  void CloseConnection() override { m_close_pending = true; }
  void SettingsChanged() override {
    if (m_settings_changed) m_settings_changed();
  }
  void Log(const std::string& line) override {
    if (m_config.verbose) m_log << "phonesim: " << line << std::endl;
  }

  // TftpClientPort
  void SendDatagram(const TftpOutgoing& datagram) override;

 private:
  struct PendingWrite {
    int64_t due;
    std::string bytes;
    // Lets a partial send resume where the socket stopped.
    size_t sent = 0;  // bytes already taken by the socket
  };
  struct PendingDatagram {
    int64_t due;
    TftpOutgoing datagram;
  };

  void Accept();
  void ReadClient();
  void ReadDatagram(int fd, bool foreign);
  void FlushDue(int64_t now);
  void SendNow(const TftpOutgoing& datagram);
  void CloseClient(const std::string& why);
  // Forgets the queued writes and closes the client from the loop with `why`.
  void Drop(const std::string& why);
  // False without a client, so queued writes are never sent to a closed or newer connection.
  bool FrontWriteDue(int64_t now) const {
    return m_client && !m_writes.empty() && m_writes.front().due <= now;
  }
  int64_t SilenceDeadline() const;
  void DeliverTransferResult();
  int PollTimeout(int64_t now) const;

  ServerConfig m_config;
  SettingsStore& m_settings;
  std::function<void()> m_settings_changed;
  std::ostream& m_log;
  TftpClient m_tftp;

  // Index 0 is the read end that Run polls; index 1 is the write end that Stop uses.
  Fd m_stop_pipe[2];
  Fd m_listen;
  Fd m_udp;
  // Bound on the first datagram marked foreign, and bound again on a later one if that fails.
  Fd m_foreign_udp;
  Fd m_client;
  sockaddr_in m_peer{};
  std::unique_ptr<PhoneSession> m_session;
  std::deque<PendingWrite> m_writes;
  size_t m_queued_bytes = 0;
  // Due time of the last queued write; the base for the next delayed write.
  int64_t m_last_write_due = 0;
  int64_t m_last_received = 0;  // when the client last sent anything
  std::deque<PendingDatagram> m_datagrams;
  bool m_close_pending = false;
  bool m_dropped = false;  // queued writes forgotten; the client is closed next
  // Restored after every close, so a Drop reason applies to one connection only.
  std::string m_close_reason = "closed by the phone";
};

std::string PhoneServer::Impl::Open() {
  // Both addresses are checked before anything is bound, so a refused configuration opens no
  // socket.
  if (!m_config.allow_remote && !IsLoopbackAddress(m_config.listen_address)) {
    return "refusing to listen on " + m_config.listen_address +
           ", which is not a loopback address (give --allow-remote to allow it)";
  }
  if (!m_config.allow_remote && !IsLoopbackAddress(m_config.foreign_address)) {
    return "refusing to send from " + m_config.foreign_address +
           ", which is not a loopback address (give --allow-remote to allow it)";
  }
  auto address = MakeAddress(m_config.listen_address, m_config.listen_port);
  if (!address) return "not an IPv4 address: " + m_config.listen_address;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return Errno("pipe");
  m_stop_pipe[0] = Fd(pipe_fds[0]);
  m_stop_pipe[1] = Fd(pipe_fds[1]);

  std::string error;
  m_listen = BoundSocket(SOCK_STREAM, *address, error);
  if (!m_listen) return error;
  if (::listen(m_listen.get(), 4) != 0) return Errno("listen");
  // Port 0 lets the kernel pick an ephemeral port on the same address. TFTP traffic to the utility
  // uses that port.
  address->sin_port = 0;
  m_udp = BoundSocket(SOCK_DGRAM, *address, error);
  if (!m_udp) return error;
  return {};
}

// Reports the port actually bound, which matters when listen_port was 0. Returns 0 if getsockname
// fails.
uint16_t PhoneServer::Impl::ListenPort() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(m_listen.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

// The earliest of the TFTP deadline, the next not-yet-due write, the delayed datagrams and the
// client's silence deadline, clamped to 0–60000 ms. For example, at now 1000 with a write due at
// 1050 it gives 50. It is -1, an unlimited wait, only when none of these exist.
int PhoneServer::Impl::PollTimeout(int64_t now) const {
  std::optional<int64_t> next = m_tftp.Deadline();
  auto earlier = [&next](int64_t due) { next = next ? std::min(*next, due) : due; };
  // A due write that is still queued waits for the socket (POLLOUT), not the clock.
  if (!m_writes.empty() && !FrontWriteDue(now)) earlier(m_writes.front().due);
  for (const auto& pending : m_datagrams) earlier(pending.due);
  if (m_client) earlier(SilenceDeadline());
  if (!next) return -1;
  return static_cast<int>(std::clamp<int64_t>(*next - now, 0, 60000));
}

int PhoneServer::Impl::Run() {
  while (true) {
    int64_t now = NowMs();
    // Flushing first lets replies queued by the last read go out before the close and silence
    // checks below.
    FlushDue(now);
    // A Drop empties the queue, so a dropped client is closed on the very next pass.
    if (m_client && m_close_pending && m_writes.empty()) CloseClient(m_close_reason);
    if (m_client && SilenceDeadline() <= now) {
      // With settimeout 10 the client is closed after 30 s of silence; before any settimeout,
      // after 90 s.
      const int period =
          m_session->KeepAliveSeconds() > 0 ? m_session->KeepAliveSeconds() : kDefaultKeepAliveS;
      CloseClient("closed: the utility was silent for " + std::to_string(kSilentPeriods * period) +
                  " s");
    }
    if (auto deadline = m_tftp.Deadline(); deadline && *deadline <= now) {
      m_tftp.OnTimer(now);
      DeliverTransferResult();
      // Restarts the pass so that writes and closes caused by the timer are handled before polling
      // again.
      continue;
    }

    pollfd fds[5] = {};
    nfds_t count = 0;
    fds[count++] = {m_stop_pipe[0].get(), POLLIN, 0};
    fds[count++] = {m_udp.get(), POLLIN, 0};
    const short client_events = static_cast<short>(POLLIN | (FrontWriteDue(now) ? POLLOUT : 0));
    // While a client is connected the listening socket is not polled, so further connections wait
    // in the backlog until this one closes.
    fds[count++] = {m_client ? m_client.get() : m_listen.get(),
                    m_client ? client_events : static_cast<short>(POLLIN), 0};
    if (m_foreign_udp) fds[count++] = {m_foreign_udp.get(), POLLIN, 0};
    if (::poll(fds, count, PollTimeout(now)) < 0) {
      if (errno == EINTR) continue;
      m_log << "phonesim: " << Errno("poll") << std::endl;
      return 1;
    }
    // Returns without reading the stop byte; the loop is over.
    if (fds[0].revents != 0) return 0;
    if (fds[1].revents != 0) ReadDatagram(m_udp.get(), false);
    if (fds[2].revents != 0) {
      if (!m_client) {
        Accept();
      } else if ((fds[2].revents & ~POLLOUT) != 0) {
        ReadClient();
      }
    }
    // When present, the foreign socket is always in slot 3.
    if (count > 3 && fds[3].revents != 0) ReadDatagram(m_foreign_udp.get(), true);
  }
}

void PhoneServer::Impl::Accept() {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  // Never blocking: a client that does not read must not stall the phone.
  Fd client(::accept4(m_listen.get(), reinterpret_cast<sockaddr*>(&peer), &length,
                      SOCK_CLOEXEC | SOCK_NONBLOCK));
  // Refused peers are closed as `client` goes out of scope.
  if (!client) return;
  if (!m_config.allow_remote && (ntohl(peer.sin_addr.s_addr) >> 24) != 127) {
    Log("connection from " + AddressText(peer) + " refused: not loopback");
    return;
  }
  int on = 1;
  ::setsockopt(client.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  m_client = std::move(client);
  m_peer = peer;
  m_close_pending = false;
  m_last_write_due = 0;
  m_last_received = NowMs();
  // A new session per connection, so counters, keep-alive period and queued requests start fresh.
  m_session = std::make_unique<PhoneSession>(*this, m_settings, m_config.behaviour);
  Log("connection from " + AddressText(peer));
}

void PhoneServer::Impl::CloseClient(const std::string& why) {
  Log("connection " + why);
  // Aborts any running transfer and throws away its result, so it can never reach the next
  // connection's session.
  m_tftp.Abort();
  (void)m_tftp.TakeResult();
  m_client.Reset();
  m_session.reset();
  m_writes.clear();
  m_queued_bytes = 0;
  m_datagrams.clear();
  m_close_pending = false;
  m_dropped = false;
  m_close_reason = "closed by the phone";
}

void PhoneServer::Impl::Drop(const std::string& why) {
  m_close_reason = why;
  m_writes.clear();
  m_queued_bytes = 0;
  m_close_pending = true;
  m_dropped = true;
}

int64_t PhoneServer::Impl::SilenceDeadline() const {
  const int period = m_session && m_session->KeepAliveSeconds() > 0 ? m_session->KeepAliveSeconds()
                                                                    : kDefaultKeepAliveS;
  // For example, a 20 s period and a last receive at 5000 ms give 5000 + 3 × 20 × 1000 = 65000 ms.
  return m_last_received + int64_t{kSilentPeriods} * period * 1000;
}

void PhoneServer::Impl::ReadClient() {
  // At most 512 bytes per call; more waiting data makes poll report the socket ready again.
  char buffer[512];
  const ssize_t got = ::recv(m_client.get(), buffer, sizeof buffer, 0);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (got <= 0) {
    CloseClient(got == 0 ? "closed by the utility" : "failed: " + Errno("recv"));
    return;
  }
  m_last_received = NowMs();
  // While a close is pending, input still counts as activity but no longer reaches the session.
  if (m_close_pending) return;
  m_session->OnBytes(std::string_view(buffer, static_cast<size_t>(got)));
}

void PhoneServer::Impl::FlushDue(int64_t now) {
  while (FrontWriteDue(now)) {
    PendingWrite& front = m_writes.front();
    const ssize_t sent = ::send(m_client.get(), front.bytes.data() + front.sent,
                                front.bytes.size() - front.sent, MSG_NOSIGNAL);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      break;  // the rest goes when the socket takes it (POLLOUT)
    }
    if (sent < 0) {
      // Closed by the loop, never from inside a session call.
      Drop("failed: " + Errno("send"));
      return;
    }
    front.sent += static_cast<size_t>(sent);
    m_queued_bytes -= static_cast<size_t>(sent);
    // The front is removed only once fully sent, so a partly sent reply keeps its place ahead of
    // later writes.
    if (front.sent == front.bytes.size()) m_writes.pop_front();
  }
  while (!m_datagrams.empty()) {
    // Due datagrams go out in queue order. Each is erased before it is sent, and the search
    // restarts from the front.
    auto due = std::find_if(m_datagrams.begin(), m_datagrams.end(),
                            [now](const PendingDatagram& d) { return d.due <= now; });
    if (due == m_datagrams.end()) break;
    TftpOutgoing datagram = std::move(due->datagram);
    m_datagrams.erase(due);
    SendNow(datagram);
  }
}

void PhoneServer::Impl::StartTransfer(const TransferRequest& request) {
  char address[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &m_peer.sin_addr, address, sizeof address);
  // The transfer goes to the connected client's address at the configured TFTP port.
  Log(std::string("TFTP ") + (request.direction == TftpDirection::kRead ? "read" : "write") +
      " of \"" + request.file_name + "\" with " + address + ":" +
      std::to_string(m_config.tftp_port));
  if (request.direction == TftpDirection::kRead) {
    m_tftp.StartRead(request.file_name, m_config.tftp_port, NowMs(), request.max_read);
  } else {
    m_tftp.StartWrite(request.file_name, request.data, m_config.tftp_port, NowMs());
  }
}

void PhoneServer::Impl::SendDatagram(const TftpOutgoing& datagram) {
  // Zero copies means the datagram is dropped as scripted.
  if (datagram.copies == 0) {
    Log("tftp dropped as scripted: " + DescribeTftpPacket(datagram.bytes));
    return;
  }
  if (datagram.delay_ms > 0) {
    Log("tftp delayed " + std::to_string(datagram.delay_ms) +
        " ms as scripted: " + DescribeTftpPacket(datagram.bytes));
    TftpOutgoing later = datagram;
    // Delay cleared so that SendNow, reached later through FlushDue, sends it instead of queuing
    // it again.
    later.delay_ms = 0;
    m_datagrams.push_back({NowMs() + datagram.delay_ms, std::move(later)});
    return;
  }
  SendNow(datagram);
}

void PhoneServer::Impl::SendNow(const TftpOutgoing& datagram) {
  sockaddr_in to = m_peer;
  // The destination is always the client's address; only the port comes from the datagram.
  to.sin_port = htons(datagram.port);
  int fd = m_udp.get();
  if (datagram.foreign) {
    if (!m_foreign_udp) {
      std::string error;
      m_foreign_udp = BoundSocket(SOCK_DGRAM, *MakeAddress(m_config.foreign_address, 0), error);
      if (!m_foreign_udp) {
        // Nothing is sent; the next foreign datagram tries to bind again.
        Log("tftp cannot send from " + m_config.foreign_address + ": " + error);
        return;
      }
    }
    fd = m_foreign_udp.get();
  }
  for (int copy = 0; copy < datagram.copies; ++copy) {
    if (m_config.verbose) {  // describing a packet costs a copy of it
      Log(std::string("tftp -> ") + AddressText(to) +
          (datagram.foreign ? " (from the other address)" : "") + " " +
          DescribeTftpPacket(datagram.bytes));
    }
    ::sendto(fd, datagram.bytes.data(), datagram.bytes.size(), 0,
             reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
}

void PhoneServer::Impl::ReadDatagram(int fd, bool foreign) {
  // recvfrom cuts a longer datagram to 2048 bytes.
  uint8_t buffer[2048];
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t got =
      ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
  if (got < 0) return;
  std::span<const uint8_t> bytes(buffer, static_cast<size_t>(got));
  if (m_config.verbose) Log("tftp <- " + AddressText(from) + " " + DescribeTftpPacket(bytes));
  // Only datagrams on the main socket from the client's address reach TFTP; the source port is
  // left to TftpClient.
  if (foreign || !m_client || from.sin_addr.s_addr != m_peer.sin_addr.s_addr) {
    Log("tftp datagram not from the utility's address, dropped");
    return;
  }
  m_tftp.OnDatagram(bytes, ntohs(from.sin_port), NowMs());
  DeliverTransferResult();
}

void PhoneServer::Impl::DeliverTransferResult() {
  auto result = m_tftp.TakeResult();
  // The result is taken even with no session, so it cannot linger.
  if (result && m_session) m_session->OnTransferDone(*result);
}

PhoneServer::PhoneServer(ServerConfig config, SettingsStore& settings,
                         std::function<void()> settings_changed, std::ostream& log)
    : m_impl(
          std::make_unique<Impl>(std::move(config), settings, std::move(settings_changed), log)) {}
PhoneServer::~PhoneServer() = default;
std::string PhoneServer::Open() { return m_impl->Open(); }
uint16_t PhoneServer::ListenPort() const { return m_impl->ListenPort(); }
int PhoneServer::Run() { return m_impl->Run(); }
void PhoneServer::Stop() { m_impl->Stop(); }

}  // namespace phonesim
