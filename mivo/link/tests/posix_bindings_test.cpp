// The plain-socket bindings of the TFTP server on real loopback sockets: the UDP socket
// with its address caches and its waiting read, the deadline timer, and the server on a
// loop of its own.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include "link/posix/posix_tftp_server.h"
#include "link/posix/udp_datagram_socket.h"
#include "link/testing/link_fakes.h"
#include "link/tftp_packet.h"
#include "testsupport/wait_until.h"

namespace mivo::link {
namespace {

using namespace testing;  // NOLINT: the fakes
using std::chrono::milliseconds;

// A test's own UDP socket on an IPv4 loopback address.
class Peer {
 public:
  explicit Peer(const char* address = "127.0.0.1") {
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in own = Address(address, 0);
    ::bind(m_fd, reinterpret_cast<const sockaddr*>(&own), sizeof own);
    socklen_t length = sizeof own;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&own), &length);
    m_port = ntohs(own.sin_port);
  }
  ~Peer() { ::close(m_fd); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  std::uint16_t port() const { return m_port; }

  void Send(const std::vector<std::uint8_t>& bytes, std::uint16_t port,
            const char* address = "127.0.0.1") const {
    const sockaddr_in to = Address(address, port);
    ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
  }
  // The next datagram within `limit`; none when nothing came.
  std::optional<std::vector<std::uint8_t>> Receive(milliseconds limit = milliseconds(2000)) const {
    pollfd readable{m_fd, POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(limit.count())) != 1) return std::nullopt;
    std::vector<std::uint8_t> bytes(4096);
    const ssize_t n = ::recv(m_fd, bytes.data(), bytes.size(), 0);
    if (n < 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
  }

  static sockaddr_in Address(const char* text, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, text, &address.sin_addr);
    return address;
  }

 private:
  int m_fd = -1;
  std::uint16_t m_port = 0;
};

// Waits until the socket has a datagram (the sender's datagram crosses loopback at once).
void WaitReadable(const UdpDatagramSocket& socket) {
  pollfd readable{socket.Descriptor(), POLLIN, 0};
  ASSERT_EQ(::poll(&readable, 1, 2000), 1);
}

TEST(SocketErrorFromErrno, TranslatesToTheSocketNumbersOfTheTexts) {
  struct Case {
    int error;
    int number;
  } const cases[] = {
      {EADDRINUSE, 10048}, {EADDRNOTAVAIL, 10049}, {ECONNREFUSED, 10061}, {EAGAIN, 10035},
      {EACCES, 10013},     {EMSGSIZE, 10040},      {EHOSTUNREACH, 10065}, {EBADF, 10038},
      {ENOBUFS, 10055},    {EINVAL, 10022},        {ENOSYS, 10022},
  };
  for (const Case& c : cases) EXPECT_EQ(SocketErrorFromErrno(c.error), c.number) << c.error;
}

TEST(UdpDatagramSocket, BindRefusesATakenPortAndAnAddressNotOfThisMachine) {
  UdpDatagramSocket first;
  ASSERT_EQ(first.Bind("127.0.0.1", 0), 0);
  EXPECT_NE(first.LocalPort(), 0);
  EXPECT_EQ(first.LocalAddress(), "127.0.0.1");

  struct Case {
    std::string address;
    std::uint16_t port;
    int error;
  } const cases[] = {
      {"127.0.0.1", first.LocalPort(), 10048},
      {"192.0.2.1", 0, 10049},
      {"no address", 0, 10049},
  };
  for (const Case& c : cases) {
    UdpDatagramSocket socket;
    EXPECT_EQ(socket.Bind(c.address, c.port), c.error) << c.address;
    EXPECT_FALSE(socket.IsOpen()) << c.address;
    EXPECT_EQ(socket.LocalPort(), 0) << c.address;
  }
}

// The sender's text is made once per sender: each datagram must still name its own.
TEST(UdpDatagramSocket, ReceivesEachDatagramWithItsOwnSender) {
  UdpDatagramSocket socket;
  ASSERT_EQ(socket.Bind("0.0.0.0", 0), 0);
  std::array<std::uint8_t, 2048> buffer{};
  EXPECT_EQ(socket.Receive(buffer).size, -1) << "nothing is waiting yet";
  EXPECT_EQ(socket.Receive(buffer).error, 0);

  const Peer first("127.0.0.1");
  const Peer second("127.0.0.2");
  struct Case {
    const Peer* from;
    const char* sender;
    std::size_t sent;
    std::int64_t read;
  } const cases[] = {
      {&first, "127.0.0.1", 4, 4},        {&second, "127.0.0.2", 516, 516},
      {&second, "127.0.0.2", 0, 0},       {&first, "127.0.0.1", 3000, 2048},
      {&second, "127.0.0.2", 2048, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sender) + " " + std::to_string(c.sent));
    c.from->Send(std::vector<std::uint8_t>(c.sent, 7), socket.LocalPort());
    ASSERT_NO_FATAL_FAILURE(WaitReadable(socket));
    const UdpDatagramSocket::Received received = socket.Receive(buffer);
    EXPECT_EQ(received.size, c.read);
    EXPECT_EQ(received.sender, c.sender);
    EXPECT_EQ(received.senderPort, c.from->port());
  }
}

// The target's address is parsed once per address: each send must still reach the port
// and address it names.
TEST(UdpDatagramSocket, SendsEachDatagramToItsOwnAddressAndPort) {
  UdpDatagramSocket socket;
  ASSERT_EQ(socket.Bind("0.0.0.0", 0), 0);
  const Peer a("127.0.0.1");
  const Peer b("127.0.0.1");
  const Peer c("127.0.0.2");
  struct Case {
    const Peer* to;
    const char* address;
    std::uint8_t mark;
  } const cases[] = {
      {&a, "127.0.0.1", 1}, {&b, "127.0.0.1", 2}, {&c, "127.0.0.2", 3}, {&a, "127.0.0.1", 4}};
  for (const Case& t : cases) {
    const std::vector<std::uint8_t> datagram = {t.mark};
    ASSERT_EQ(socket.SendTo(datagram, t.address, t.to->port()), 0);
    EXPECT_EQ(t.to->Receive(), std::optional(datagram)) << int(t.mark);
  }
  EXPECT_FALSE(a.Receive(milliseconds(0)) || b.Receive(milliseconds(0)) ||
               c.Receive(milliseconds(0)))
      << "a datagram went to the wrong peer";

  // A text that is no address fails and leaves the next send unharmed.
  const std::vector<std::uint8_t> datagram = {5};
  EXPECT_EQ(socket.SendTo(datagram, "phone", a.port()), 10049);
  EXPECT_EQ(socket.SendTo(datagram, "127.0.0.1", a.port()), 0);
  EXPECT_EQ(a.Receive(), std::optional(datagram));

  socket.Close();
  EXPECT_EQ(socket.SendTo(datagram, "127.0.0.1", a.port()), 10038);
}

TEST(UdpDatagramSocket, DiscardPendingEmptiesTheQueue) {
  UdpDatagramSocket socket;
  ASSERT_EQ(socket.Bind("127.0.0.1", 0), 0);
  const Peer peer;
  for (std::size_t size : {4, 0, 600})
    peer.Send(std::vector<std::uint8_t>(size), socket.LocalPort());
  ASSERT_NO_FATAL_FAILURE(WaitReadable(socket));
  socket.DiscardPending();
  std::array<std::uint8_t, 2048> buffer{};
  EXPECT_EQ(socket.Receive(buffer).size, -1);
}

void OnTestSignal(int) {}

// The waiting read ends when a datagram comes, when the limit passes (each call's own
// limit), and when a signal is handled, even one whose handler asks for restarts.
TEST(UdpDatagramSocket, WaitingReadEndsOnADatagramItsLimitOrASignal) {
  using Clock = std::chrono::steady_clock;
  UdpDatagramSocket socket;
  ASSERT_EQ(socket.Bind("127.0.0.1", 0), 0);
  std::array<std::uint8_t, 2048> buffer{};
  for (const milliseconds limit : {milliseconds(300), milliseconds(20)}) {
    const Clock::time_point start = Clock::now();
    const UdpDatagramSocket::Received received = socket.ReceiveWaiting(buffer, limit);
    const Clock::duration took = Clock::now() - start;
    EXPECT_EQ(received.size, -1);
    EXPECT_EQ(received.error, 0);
    EXPECT_GE(took, limit);
    EXPECT_LT(took, limit + milliseconds(200)) << "waited for an earlier, longer limit";
  }

  // The datagram and the signal come while the read waits: nothing in the read can be
  // waited on from outside, so they come a moment after it started.
  const Peer peer;
  std::thread sender([&] {
    std::this_thread::sleep_for(milliseconds(50));
    peer.Send({9}, socket.LocalPort());
  });
  Clock::time_point start = Clock::now();
  EXPECT_EQ(socket.ReceiveWaiting(buffer, milliseconds(5000)).size, 1);
  EXPECT_LT(Clock::now() - start, milliseconds(2000));
  sender.join();

  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = OnTestSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  const pthread_t waiting = ::pthread_self();
  std::thread signaller([waiting] {
    std::this_thread::sleep_for(milliseconds(50));
    ::pthread_kill(waiting, SIGUSR1);
  });
  start = Clock::now();
  const UdpDatagramSocket::Received interrupted = socket.ReceiveWaiting(buffer, milliseconds(5000));
  EXPECT_LT(Clock::now() - start, milliseconds(2000));
  EXPECT_EQ(interrupted.size, -1);
  EXPECT_EQ(interrupted.error, 0);
  signaller.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
}

// Bound to "::", IPv4 peers are served too, under their IPv4 text both ways.
TEST(UdpDatagramSocket, AnIPv6SocketServesIPv4PeersUnderTheirIPv4Text) {
  UdpDatagramSocket socket;
  if (socket.Bind("::", 0) != 0) GTEST_SKIP() << "no IPv6 on this machine";
  const Peer peer;
  peer.Send({1, 2}, socket.LocalPort());
  ASSERT_NO_FATAL_FAILURE(WaitReadable(socket));
  std::array<std::uint8_t, 2048> buffer{};
  const UdpDatagramSocket::Received received = socket.Receive(buffer);
  EXPECT_EQ(received.size, 2);
  EXPECT_EQ(received.sender, "127.0.0.1");
  const std::vector<std::uint8_t> answer = {3};
  ASSERT_EQ(socket.SendTo(answer, received.sender, received.senderPort), 0);
  EXPECT_EQ(peer.Receive(), std::optional(answer));
}

TEST(DeadlineTimerPort, TicksEveryPeriodFromTheLastStartUntilStopped) {
  using Clock = DeadlineTimerPort::Clock;
  DeadlineTimerPort timer;
  EXPECT_EQ(timer.TimeLeft(Clock::now()), std::nullopt);
  timer.StartTimer(11, 3000);
  const Clock::time_point start = Clock::now();
  ASSERT_TRUE(timer.TimeLeft(start));
  EXPECT_LE(*timer.TimeLeft(start), milliseconds(3000));
  EXPECT_GT(*timer.TimeLeft(start), milliseconds(2900));
  EXPECT_EQ(timer.TakeDueTick(start + milliseconds(2900)), 0);

  // Due: the tick is taken once and the next one is a period later.
  const Clock::time_point due = start + milliseconds(3000);
  EXPECT_EQ(timer.TimeLeft(due), Clock::duration::zero());
  EXPECT_EQ(timer.TakeDueTick(due), 11);
  EXPECT_EQ(timer.TakeDueTick(due), 0);
  EXPECT_EQ(timer.TimeLeft(due), std::optional<Clock::duration>(milliseconds(3000)));

  // Stopping another id changes nothing; stopping its own ends the ticks.
  timer.StopTimer(10);
  EXPECT_EQ(timer.TakeDueTick(due + milliseconds(3000)), 11);
  timer.StopTimer(11);
  EXPECT_EQ(timer.TimeLeft(due), std::nullopt);
  EXPECT_EQ(timer.TakeDueTick(due + milliseconds(9000)), 0);
}

// The server on its own loop, in a thread of the test: a read whose first block goes
// unanswered is sent again when the retransmission timer runs out, then completes; the
// loop ends soon after it is told to stop.
TEST(PosixTftpServer, ResendsAnUnansweredBlockOnTheTimerAndStopsWhenTold) {
  FakeMessages ui;
  FakeFrame frame;
  FakeFiles files;
  SocketErrorReporter reporter(ui);
  std::array<char, 30720> settings{};
  const BufferHold hold;
  std::fill_n(settings.begin(), 700, 'x');
  PosixTftpServer server(ui, frame, reporter, files, settings, hold);
  std::atomic<bool> stop = false;
  EXPECT_EQ(server.Serve(stop), EBADF) << "serves nothing before Create";
  ASSERT_EQ(server.Create("127.0.0.1", 0, "127.0.0.1"), 0);
  std::atomic<bool> ended = false;
  frame.onHint = [&ended](const FakeFrame::Hint& hint) {
    if (hint.kind == 0) ended = true;
  };
  int served = -1;
  std::thread loop([&] { served = server.Serve(stop, milliseconds(20)); });

  const Peer phone;
  phone.Send(tftp::MakeRequest(tftp::kRrq, "PhoneCNF.txt"), server.LocalPort());
  const auto first = phone.Receive();
  const auto sentAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 4u + 512u);
  const auto again = phone.Receive(milliseconds(6000));
  const auto resentAfter = std::chrono::steady_clock::now() - sentAt;
  EXPECT_EQ(again, first) << "block 1 was not sent again";
  EXPECT_GE(resentAfter, milliseconds(2900));

  phone.Send(tftp::MakeAck(1), server.LocalPort());
  const auto last = phone.Receive();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->size(), 4u + 188u);
  phone.Send(tftp::MakeAck(2), server.LocalPort());
  EXPECT_TRUE(mivo::testsupport::WaitUntil([&ended] { return ended.load(); }, 2000));
  stop = true;
  loop.join();

  EXPECT_EQ(served, 0);
  EXPECT_EQ(frame.Kinds(), (std::vector<int>{2, 0}));
  EXPECT_TRUE(server.Server()->LastTransferComplete());
  EXPECT_TRUE(ui.shown.empty());
}

}  // namespace
}  // namespace mivo::link
