// The Qt bindings on their own: error numbers and the TFTP server's peer filter on real
// loopback sockets.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QUdpSocket>
#include <array>
#include <memory>
#include <thread>

#include "link/qt/qt_pause.h"
#include "link/qt/qt_socket_errors.h"
#include "link/qt/qt_stream_transport.h"
#include "link/qt/qt_tftp_server.h"
#include "link/testing/link_fakes.h"
#include "link/tftp_packet.h"
#include "testsupport/qt_wait.h"
#include "testsupport/wait_until.h"

namespace mivo::link {
namespace {

using namespace testing;  // NOLINT: the fakes
using testsupport::EnsureCoreApplication;
using testsupport::WaitForEvents;

const std::unique_ptr<QCoreApplication> g_application = EnsureCoreApplication();

TEST(QtSocketErrors, TranslateToTheSocketNumbersOfTheTexts) {
  struct Case {
    QAbstractSocket::SocketError error;
    int number;
  } const cases[] = {
      {QAbstractSocket::ConnectionRefusedError, 10061},
      {QAbstractSocket::RemoteHostClosedError, 10054},
      {QAbstractSocket::SocketTimeoutError, 10060},
      {QAbstractSocket::AddressInUseError, 10048},
      {QAbstractSocket::NetworkError, 10065},
      {QAbstractSocket::SocketAddressNotAvailableError, 10049},
      {QAbstractSocket::TemporaryError, 10035},
  };
  for (const Case& c : cases) EXPECT_EQ(ToSocketErrorNumber(c.error), c.number) << c.error;
}

TEST(QtTftpServer, AnswersOnlyTheAcceptedAddressFromItsOwnPort) {
  FakeMessages ui;
  FakeFrame frame;
  FakeFiles files;
  SocketErrorReporter reporter(ui);
  std::array<char, 30720> settings{};
  const BufferHold hold;
  settings[0] = 'A';
  QtTftpServer server(ui, frame, reporter, files, settings, hold);
  ASSERT_EQ(server.Create(QHostAddress::AnyIPv4, 0, "127.0.0.1"), 0);

  // A second server on the same port cannot be created: 10048.
  QtTftpServer second(ui, frame, reporter, files, settings, hold);
  EXPECT_EQ(second.Create(QHostAddress::AnyIPv4, server.LocalPort(), "127.0.0.1"), 10048);

  // The same request from another loopback address first, then from the accepted one. The
  // server reads its datagrams in order, so once the accepted phone has its answer, an
  // answer to the other one would have arrived before it.
  const std::vector<std::uint8_t> request = tftp::MakeRequest(tftp::kRrq, "PhoneCNF.txt");
  QUdpSocket other;
  QUdpSocket phone;
  ASSERT_TRUE(other.bind(QHostAddress("127.0.0.2"), 0));
  ASSERT_TRUE(phone.bind(QHostAddress("127.0.0.1"), 0));
  for (QUdpSocket* sender : {&other, &phone}) {
    sender->writeDatagram(reinterpret_cast<const char*>(request.data()),
                          static_cast<qint64>(request.size()), QHostAddress::LocalHost,
                          server.LocalPort());
  }
  ASSERT_TRUE(WaitForEvents([&] { return phone.hasPendingDatagrams(); }));
  EXPECT_FALSE(other.hasPendingDatagrams()) << "answered an address it does not accept";
  std::array<char, 600> reply{};
  QHostAddress from;
  quint16 port = 0;
  const qint64 n = phone.readDatagram(reply.data(), reply.size(), &from, &port);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(port, server.LocalPort());
  EXPECT_EQ(reply[1], tftp::kData);
  EXPECT_EQ(reply[4], 'A');
  const std::vector<std::uint8_t> ack = tftp::MakeAck(1);
  phone.writeDatagram(reinterpret_cast<const char*>(ack.data()), 4, QHostAddress::LocalHost,
                      server.LocalPort());
  EXPECT_TRUE(WaitForEvents([&] { return frame.Kinds() == std::vector<int>{2, 0}; }));
  EXPECT_TRUE(ui.shown.empty());
}

// A listening TCP socket on a free loopback port, for the phone's side of a test.
struct LoopbackListener {
  LoopbackListener() {
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback listener";
    }
  }
  ~LoopbackListener() { ::close(fd); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  std::uint16_t Port() const { return ntohs(address.sin_port); }

  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
};

// Whether the peer's side has acknowledged everything sent on `fd`, or the connection is
// no longer established (a reset ended it).
bool ReplyTakenOrRefused(int fd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return true;
  return info.tcpi_unacked == 0 || info.tcpi_state != TCP_CLOSE_WAIT;
}

// Closing the command channel lets the phone finish: sending is shut down first and what
// the phone still sends is read and discarded until it closes too, so the phone sees an
// orderly close and no reset. A phone that never closes does not hold the close for good.
TEST(QtStreamTransport, CloseShutsSendingDownAndWaitsForThePhone) {
  for (const bool phoneCloses : {true, false}) {
    SCOPED_TRACE(phoneCloses ? "phone closes" : "phone stays silent");
    const LoopbackListener listener;
    std::vector<int> events;
    QtStreamTransport transport(
        [&events](int event, int error) { events.push_back(event + error); });
    ASSERT_EQ(transport.Open(), 0);
    ASSERT_EQ(transport.Connect("127.0.0.1", listener.Port()), 10035);
    const int phone = ::accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(phone, 0);
    ASSERT_TRUE(WaitForEvents([&] { return !events.empty(); }));
    ASSERT_EQ(events, std::vector<int>{0x10});

    // The phone's reads give up at the one generous limit, so a close that never comes
    // fails the test instead of hanging it.
    const timeval limit{testsupport::kWaitLimitMs / 1000, 0};
    ASSERT_EQ(::setsockopt(phone, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit), 0);
    int phoneShutdown = -2;
    ssize_t lastRead = -2;
    bool replyTaken = false;
    std::thread peer([&] {
      char buffer[64];
      while (::recv(phone, buffer, sizeof buffer, 0) > 0) {
      }
      // The PC has shut its sending down: a reply still goes through, then the phone closes.
      const char reply[] = "CNF logout\r\n";
      ::send(phone, reply, sizeof reply - 1, MSG_NOSIGNAL);
      // Once the PC's side has taken the reply (or refused it with a reset), a PC that
      // closed without waiting for the phone has shown it.
      replyTaken = testsupport::WaitUntil([phone] { return ReplyTakenOrRefused(phone); });
      if (!phoneCloses) return;
      // After a reset the connection is gone and the phone cannot shut down its side.
      phoneShutdown = ::shutdown(phone, SHUT_WR);
      lastRead = ::recv(phone, buffer, sizeof buffer, 0);
    });
    transport.Close();
    peer.join();
    EXPECT_TRUE(replyTaken);
    if (phoneCloses) {
      EXPECT_EQ(phoneShutdown, 0) << "the phone got a reset instead of the PC's close";
      EXPECT_EQ(lastRead, 0);
    }
    EXPECT_EQ(events, std::vector<int>{0x10});
    ::close(phone);
  }
}

// A phone that closes right after a reply: the channel, still inside the read event of that
// reply, pauses in a nested event loop (the keep-alive after a login), where the close event
// arrives and the channel closes the connection. The socket whose signal is still running
// must live until that signal has returned; it goes once the event loop is reached again.
TEST(QtStreamTransport, SocketClosedInsideItsOwnEventOutlivesThatEvent) {
  const LoopbackListener listener;
  int running = 0;  // handler calls on the stack
  std::vector<int> events;
  QtStreamTransport* self = nullptr;
  QtStreamTransport transport([&](int event, int error) {
    ++running;
    events.push_back(event + error);
    if (event == 0x01 && error == 0) {
      char buffer[64];
      while (self->Receive(buffer).bytes > 0) {
      }
      if (events.size() == 2) EventLoopPause().Pause(300);
    }
    if (event == 0x20) self->Close();
    --running;
  });
  self = &transport;
  ASSERT_EQ(transport.Open(), 0);
  const QList<QTcpSocket*> sockets = transport.findChildren<QTcpSocket*>();
  ASSERT_EQ(sockets.size(), 1);
  bool destroyed = false;
  bool destroyedInsideHandler = false;
  QObject::connect(sockets.front(), &QObject::destroyed, [&] {
    destroyed = true;
    destroyedInsideHandler = running > 0;
  });
  ASSERT_EQ(transport.Connect("127.0.0.1", listener.Port()), 10035);
  const int phone = ::accept(listener.fd, nullptr, nullptr);
  ASSERT_GE(phone, 0);
  ASSERT_TRUE(WaitForEvents([&] { return !events.empty(); }));
  const char reply[] = "CNF login 0\r\n";
  ASSERT_EQ(::send(phone, reply, sizeof reply - 1, MSG_NOSIGNAL), ssize_t(sizeof reply - 1));
  ::close(phone);

  EXPECT_TRUE(WaitForEvents([&] { return destroyed; }));
  EXPECT_EQ(events, (std::vector<int>{0x10, 0x01, 0x20}));
  EXPECT_FALSE(destroyedInsideHandler) << "the socket went while its own signal still ran";
  EXPECT_EQ(transport.RetiredSocketCount(), 0u);
}

// A box opened while a read event is handled runs a nested event loop: bytes the phone
// sends meanwhile are a read event of their own, delivered inside it, not after the box.
TEST(QtStreamTransport, BytesArrivingInsideANestedLoopOfAReadAreDeliveredThere) {
  const LoopbackListener listener;
  int running = 0;
  std::vector<std::pair<int, int>> reads;  // (handler calls running, bytes read)
  int phone = -1;
  QtStreamTransport* self = nullptr;
  QtStreamTransport transport([&](int event, int error) {
    ++running;
    if (event == 0x01 && error == 0) {
      char buffer[64];
      const ReceiveResult got = self->Receive(buffer);
      reads.emplace_back(running, static_cast<int>(got.bytes));
      if (reads.size() == 1) {
        // The box of the first reply: the phone answers while it is open.
        const char next[] = "CNF probe\r\n";
        ::send(phone, next, sizeof next - 1, MSG_NOSIGNAL);
        WaitForEvents([&] { return reads.size() > 1; }, 5000);
      }
    }
    --running;
  });
  self = &transport;
  ASSERT_EQ(transport.Open(), 0);
  ASSERT_EQ(transport.Connect("127.0.0.1", listener.Port()), 10035);
  phone = ::accept(listener.fd, nullptr, nullptr);
  ASSERT_GE(phone, 0);
  const char reply[] = "CNF login 0\r\n";
  ASSERT_EQ(::send(phone, reply, sizeof reply - 1, MSG_NOSIGNAL), ssize_t(sizeof reply - 1));

  EXPECT_TRUE(WaitForEvents([&] { return reads.size() > 1 && running == 0; }));
  const std::vector<std::pair<int, int>> expected = {{1, 13}, {2, 11}};
  EXPECT_EQ(reads, expected);
  ::close(phone);
}

}  // namespace
}  // namespace mivo::link
