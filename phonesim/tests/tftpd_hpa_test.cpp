// The TFTP client against a real server: tftpd-hpa on a loopback port in a
// temporary folder, in both directions.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "socket_helpers.h"
#include "testsupport/temp_folder.h"
#include "testsupport/wait_until.h"
#include "tftp_client.h"
#include "tftp_packet.h"

namespace phonesim {
namespace {

namespace fs = std::filesystem;

// Milliseconds on the steady clock. The client's start times, deadlines and event times all use
// this base, so Run can subtract NowMs from Deadline to get the time left.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Runs one TftpClient over a real UDP socket until its transfer ends.
class UdpDriver : public TftpClientPort {
 public:
  // The client gets this object as its port, so its sends and logs come back through SendDatagram
  // and Log. m_socket is declared before m_client, so the socket is bound before the client
  // exists.
  explicit UdpDriver(TftpClient::Settings settings) : m_client(*this, std::move(settings)) {}

  TftpResult Read(const std::string& name, uint16_t port) {
    m_client.StartRead(name, port, NowMs());
    return Run();
  }
  TftpResult Write(const std::string& name, const std::string& data, uint16_t port) {
    m_client.StartWrite(name, std::vector<uint8_t>(data.begin(), data.end()), port, NowMs());
    return Run();
  }

  // The datagram is sent `copies` times to the loopback port it names. A count of 2 gives the
  // server a doubled packet, and 0 sends nothing.
  void SendDatagram(const TftpOutgoing& datagram) override {
    sockaddr_in to = test::Loopback(datagram.port);
    for (int copy = 0; copy < datagram.copies; ++copy) {
      ::sendto(m_socket.fd(), datagram.bytes.data(), datagram.bytes.size(), 0,
               reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
  }
  void Log(const std::string&) override {}

 private:
  // Each pass waits on the socket until the client's deadline. A datagram goes to OnDatagram, and
  // a time-out goes to OnTimer. For example, with a deadline of 1200 and a current time of 1050,
  // poll waits 150 ms. At 1300 the wait is clamped to 0, so poll returns at once and the timer
  // fires.
  TftpResult Run() {
    while (m_client.Busy()) {
      const int wait = static_cast<int>(std::max<int64_t>(0, *m_client.Deadline() - NowMs()));
      if (test::Readable(m_socket.fd(), wait)) {
        uint8_t buffer[2048];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        // The sender's port is passed on because a TFTP server answers from a transfer port of its
        // own, not the one the request went to. A failed receive is skipped and the loop polls
        // again.
        ssize_t got = ::recvfrom(m_socket.fd(), buffer, sizeof buffer, 0,
                                 reinterpret_cast<sockaddr*>(&from), &length);
        if (got >= 0) {
          m_client.OnDatagram(std::span<const uint8_t>(buffer, static_cast<size_t>(got)),
                              ntohs(from.sin_port), NowMs());
        }
      } else {
        m_client.OnTimer(NowMs());
      }
    }
    // The result is taken only after Busy turns false, when the transfer has ended.
    return *m_client.TakeResult();
  }

  test::Socket m_socket{SOCK_DGRAM};
  TftpClient m_client;
};

class TftpdHpaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/sbin/in.tftpd")) GTEST_SKIP() << "tftpd-hpa is not installed";
    if (::geteuid() != 0) GTEST_SKIP() << "tftpd-hpa needs root for its chroot folder";
    // Another test may take the free port before the server binds it; the
    // server then exits at once and we try another port.
    for (int attempt = 0; attempt < 5; ++attempt) {
      // Binding port 0 lets the kernel pick a port. The probe socket closes on return, which frees
      // the port for the server.
      m_port = test::FreeUdpPort();
      m_server = std::make_unique<test::Child>(std::vector<std::string>{
          "/usr/sbin/in.tftpd", "-L", "-u", "root", "-c", "-s", m_folder.path().string(), "-a",
          "127.0.0.1:" + std::to_string(m_port)});
      // If the server does not answer, the next attempt replaces m_server, and the old child is
      // destroyed.
      if (Answers()) return;
    }
    FAIL() << "tftpd-hpa did not start";
  }

  // Whether the server just started answers on m_port: a read request for a file that
  // is not there brings a reply (its ERROR). Asked again until one comes or the server
  // has exited.
  bool Answers() {
    test::Socket probe(SOCK_DGRAM);
    const std::vector<uint8_t> request = EncodeRequest(TftpOpcode::kRrq, "no-such-file");
    const sockaddr_in to = test::Loopback(m_port);
    const bool answered = mivo::testsupport::WaitUntil([&] {
      if (!m_server->Running()) return true;
      ::sendto(probe.fd(), request.data(), request.size(), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof to);
      // Each try sends the request again and waits up to 20 ms for any reply.
      return test::Readable(probe.fd(), 20);
    });
    return answered && m_server->Running();
  }
  // The server is ended before the fixture's members, its folder among them, are destroyed.
  void TearDown() override { m_server.reset(); }

  static TftpClient::Settings Fast() {
    TftpClient::Settings settings;
    settings.timeout_ms = 200;
    settings.retries = 10;
    return settings;
  }
  // The text repeats the alphabet by position, so byte 27 is 'B'. A misplaced or repeated block
  // therefore changes the text.
  static std::string Text(size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) text += static_cast<char>('A' + i % 26);
    return text;
  }
  std::string FileText(const std::string& name) {
    return mivo::testsupport::ReadFile(m_folder / name);
  }

  mivo::testsupport::TempFolder m_folder;
  uint16_t m_port = 0;
  std::unique_ptr<test::Child> m_server;
};

TEST_F(TftpdHpaTest, ReadsFilesOfSeveralSizes) {
  // 0 is an empty file. 1024 is an exact multiple of TFTP's 512-byte block, so it ends with an
  // empty block. 30720 is 60 full blocks.
  for (size_t size : {0u, 700u, 1024u, 30720u}) {
    SCOPED_TRACE(size);
    const std::string name = "file" + std::to_string(size) + ".bin";
    std::ofstream(m_folder / name, std::ios::binary) << Text(size);
    UdpDriver driver(Fast());
    TftpResult result = driver.Read(name, m_port);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(std::string(result.data.begin(), result.data.end()), Text(size));
  }
}

TEST_F(TftpdHpaTest, WritesFilesOfSeveralSizes) {
  // 512 is one full block followed by an empty one. 30721 is 60 blocks plus a single byte.
  for (size_t size : {0u, 512u, 1500u, 30721u}) {
    SCOPED_TRACE(size);
    const std::string name = "PhoneCNF" + std::to_string(size) + ".txt";
    UdpDriver driver(Fast());
    TftpResult result = driver.Write(name, Text(size), m_port);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(FileText(name), Text(size));
  }
}

TEST_F(TftpdHpaTest, ReportsTheServersErrorForAMissingFile) {
  UdpDriver driver(Fast());
  TftpResult result = driver.Read("missing.txt", m_port);
  EXPECT_FALSE(result.ok);
  // TFTP error code 1 means the file was not found.
  EXPECT_EQ(result.error_code, 1);
}

// Lost and doubled packets of ours are made good by the resends of either side.
TEST_F(TftpdHpaTest, CompletesDespiteDroppedAndDuplicatedPackets) {
  std::ofstream(m_folder / "tone.wav", std::ios::binary) << Text(2000);
  TftpClient::Settings settings = Fast();
  settings.faults = {{TftpFault::Kind::kDrop, 2, 0}, {TftpFault::Kind::kDuplicate, 4, 0}};
  UdpDriver reader(settings);
  TftpResult read = reader.Read("tone.wav", m_port);
  ASSERT_TRUE(read.ok) << read.message;
  EXPECT_EQ(std::string(read.data.begin(), read.data.end()), Text(2000));

  // A new driver has its own socket and client, so the write starts from a fresh port with the
  // same faults.
  UdpDriver writer(settings);
  TftpResult written = writer.Write("up.txt", Text(2000), m_port);
  ASSERT_TRUE(written.ok) << written.message;
  EXPECT_EQ(FileText("up.txt"), Text(2000));
}

}  // namespace
}  // namespace phonesim
