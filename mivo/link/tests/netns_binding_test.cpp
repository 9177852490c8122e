// The link's sockets bound to one network interface, on the real network stack: two
// phones answer at 192.168.1.1 behind two USB links that both carry 192.168.1.2/24, as on
// a bench with several ports. Everything runs in network namespaces the test makes and
// deletes; the test's own thread enters the bench's namespace only. Needs root.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link/command_channel.h"
#include "link/posix/udp_datagram_socket.h"
#include "link/qt/qt_stream_transport.h"
#include "testsupport/child_process.h"
#include "testsupport/network_namespace.h"
#include "testsupport/qt_wait.h"

namespace mivo::link {
namespace {

using testsupport::NetworkNamespace;

const std::unique_ptr<QCoreApplication> g_application = testsupport::EnsureCoreApplication();
const std::string kPhonesim = PHONESIM_PATH;

class LinkBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::CanMakeNamespaces()) GTEST_SKIP() << "network namespaces need root and ip";
    if (kPhonesim.empty()) GTEST_SKIP() << "phonesim not built";
    testsupport::RemoveStaleNamespaces("mivo-bind");
    m_bench = std::make_unique<NetworkNamespace>("mivo-bind");
    ASSERT_TRUE(m_bench->ok());
    for (int port = 0; port < 2; ++port) {
      auto phone = std::make_unique<NetworkNamespace>("mivo-bind");
      ASSERT_TRUE(phone->ok());
      const std::string usb = "usb" + std::to_string(port);
      ASSERT_EQ(m_bench->Ip("link add " + usb + " type veth peer name eth0 netns " + phone->name()),
                0);
      ASSERT_EQ(m_bench->Ip("addr add 192.168.1.2/24 dev " + usb), 0);
      ASSERT_EQ(m_bench->Ip("link set " + usb + " up"), 0);
      ASSERT_EQ(phone->Ip("addr add 192.168.1.1/24 dev eth0"), 0);
      ASSERT_EQ(phone->Ip("link set eth0 up"), 0);
      m_phones.push_back(std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{
          "ip", "netns", "exec", phone->name(), kPhonesim, "--allow-remote", "--listen",
          "192.168.1.1:5001", "--mac", "02:00:00:00:00:0" + std::to_string(port + 1)}));
      m_phoneSpaces.push_back(std::move(phone));
    }
  }
  void TearDown() override {
    m_phones.clear();
    m_phoneSpaces.clear();
    m_bench.reset();
  }

  // The getmac answer of the phone reached through `interfaceName`; empty when none came.
  // The phone may still be starting: a refused connect is tried again.
  std::string AskMac(const std::string& interfaceName) {
    std::string received;
    bool failed = false;
    std::unique_ptr<QtStreamTransport> transport;
    transport = std::make_unique<QtStreamTransport>([&](int event, int error) {
      if (error != 0) {
        failed = true;
      } else if (event == kEventConnect) {
        transport->Send(std::string_view("REQ getmac\r\n"));
      } else if (event == kEventRead) {
        char buffer[256];
        const ReceiveResult result = transport->Receive(buffer);
        received.append(buffer, result.bytes);
      }
    });
    transport->SetInterface(interfaceName);
    for (int attempt = 0; attempt < 50 && received.find("\r\n") == std::string::npos; ++attempt) {
      failed = false;
      transport->Open();
      transport->Connect("192.168.1.1", 5001);
      testsupport::WaitForEvents(
          [&] { return failed || received.find("\r\n") != std::string::npos; }, 5000);
      if (failed) testsupport::WaitForEvents([] { return false; }, 100);
    }
    transport->Close();
    return received;
  }

  std::unique_ptr<NetworkNamespace> m_bench;
  std::vector<std::unique_ptr<NetworkNamespace>> m_phoneSpaces;
  std::vector<std::unique_ptr<testsupport::ChildProcess>> m_phones;
};

TEST_F(LinkBinding, EachBoundConnectionReachesThePhoneOfItsOwnInterface) {
  testsupport::InNamespace inBench(m_bench->name());
  ASSERT_TRUE(inBench.ok());
  EXPECT_EQ(AskMac("usb1"), "CNF getmac 02:00:00:00:00:02\r\n");
  EXPECT_EQ(AskMac("usb0"), "CNF getmac 02:00:00:00:00:01\r\n");
  EXPECT_EQ(AskMac("usb1"), "CNF getmac 02:00:00:00:00:02\r\n");
}

// Each port's TFTP server listens on the same address and port as the others', on its
// own interface; unbound, the second one could not start.
TEST_F(LinkBinding, TftpServersOfSeveralPortsShareAddressAndPortOnTheirOwnInterfaces) {
  testsupport::InNamespace inBench(m_bench->name());
  ASSERT_TRUE(inBench.ok());
  UdpDatagramSocket first;
  UdpDatagramSocket second;
  UdpDatagramSocket unbound;
  ASSERT_EQ(first.Bind("192.168.1.2", 0, "usb0"), 0);
  EXPECT_EQ(second.Bind("192.168.1.2", first.LocalPort(), "usb1"), 0);
  EXPECT_EQ(unbound.Bind("192.168.1.2", first.LocalPort()), 10048);
  UdpDatagramSocket missing;
  EXPECT_EQ(missing.Bind("192.168.1.2", 0, "usb9"), 10022);
}

}  // namespace
}  // namespace mivo::link
