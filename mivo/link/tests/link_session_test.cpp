#include "link/qt/link_session.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include "link/qt/qt_event_loop_dialog.h"
#include "link/testing/link_fakes.h"
#include "link/tftp_packet.h"
#include "testsupport/qt_wait.h"

namespace mivo::link {
namespace {

using namespace testing;  // NOLINT: the fakes
using testsupport::EnsureCoreApplication;
using testsupport::WaitForEvents;

const std::unique_ptr<QCoreApplication> g_application = EnsureCoreApplication();
constexpr int kWaitMs = 5000;

// A session against loopback, with recorded dialogs that can run events while open.
struct SessionFixture : ::testing::Test {
  FakeMessages ui;
  FakeFrame windows;
  FakePause pause;
  EventLoopConnectingDialog dialog;
  FakeFiles files;
  std::array<char, 30720> settings{};
  BufferHold hold;

  std::unique_ptr<LinkSession> MakeSession(std::uint16_t phonePort, std::uint16_t tftpPort) {
    LinkEndpoints endpoints;
    endpoints.phoneAddress = "127.0.0.1";
    endpoints.phonePort = phonePort;
    endpoints.tftpPort = tftpPort;
    endpoints.addressOverridden = true;
    return std::make_unique<LinkSession>(
        LinkSessionPorts{ui, windows, pause, dialog, files, settings, hold}, endpoints);
  }
};

// The report box of a failed read request is open when the server is stopped: the server
// keeps living until its call has returned, then goes. (Destroyed at once, the call would
// return into freed memory; ASan builds catch that.)
TEST_F(SessionFixture, ServerStoppedFromInsideItsOwnReportBoxGoesAfterTheBox) {
  auto session = MakeSession(1, 0);
  ASSERT_TRUE(session->StartTftpServer());
  // Bound to the address that reaches the phone, not to every address.
  EXPECT_EQ(session->tftpServer()->LocalAddress(), QHostAddress(QHostAddress::LocalHost));
  const quint16 port = session->tftpServer()->LocalPort();
  bool stoppedInside = false;
  ui.whileOpen.push_back([&] {
    session->StopTftpServer();
    stoppedInside = session->retiredServerCount() == 1;
  });

  QUdpSocket phone;
  ASSERT_TRUE(phone.bind(QHostAddress::LocalHost, 0));
  const std::vector<std::uint8_t> request = tftp::MakeRequest(tftp::kRrq, "missing.bin");
  phone.writeDatagram(reinterpret_cast<const char*>(request.data()),
                      static_cast<qint64>(request.size()), QHostAddress::LocalHost, port);

  ASSERT_TRUE(WaitForEvents([&] { return !ui.shown.empty(); }, kWaitMs));
  EXPECT_TRUE(stoppedInside);
  EXPECT_EQ(session->tftpServer(), nullptr);
  EXPECT_TRUE(WaitForEvents([&] { return session->retiredServerCount() == 0; }, kWaitMs));
  // The port is free again: a new server starts on it.
  auto again = MakeSession(1, port);
  EXPECT_TRUE(again->StartTftpServer());
}

// A silent phone: the keep-alive runs out and its error dialog opens; meanwhile the phone
// drops the connection and the user stops everything. The session stays sound.
TEST_F(SessionFixture, ConnectionDroppedInsideTheKeepAliveErrorDialog) {
  QTcpServer phone;
  ASSERT_TRUE(phone.listen(QHostAddress::LocalHost, 0));
  auto session = MakeSession(phone.serverPort(), 0);
  ASSERT_EQ(session->Login(nullptr), 1);
  ASSERT_TRUE(WaitForEvents([&] { return phone.hasPendingConnections(); }, kWaitMs));
  std::unique_ptr<QTcpSocket> peer(phone.nextPendingConnection());
  CAsyncClientWnd& channel = session->channel();
  session->link().SetLinkState(PhoneLinkState::Online);
  ASSERT_TRUE(session->StartTftpServer());

  int shownInside = -1;
  ui.whileOpen.push_back([&] {
    peer->close();
    WaitForEvents([] { return false; }, 50);
    channel.Disconnect();
    session->StopTftpServer();
    shownInside = static_cast<int>(ui.shown.size());
  });
  for (int tick = 0; tick < 5; ++tick) channel.OnTimer(CAsyncClientWnd::kKeepAliveTimer);

  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"ERR 305"});
  EXPECT_EQ(shownInside, 1);
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_EQ(session->link().GetLinkState(), PhoneLinkState::Offline);
  EXPECT_EQ(session->tftpServer(), nullptr);
  // The session reconnects afterwards as if nothing happened.
  ASSERT_EQ(session->Login(nullptr), 1);
  EXPECT_TRUE(channel.IsOpen());
}

}  // namespace
}  // namespace mivo::link
