// The phonesim program on real sockets, driven by a scripted utility: a TCP
// client for the command channel and a small TFTP server that answers from its
// own port, as the utility's does. Everything stays on loopback.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "socket_helpers.h"
#include "testsupport/phonesim_process.h"
#include "tftp_packet.h"

namespace phonesim {
namespace {

namespace fs = std::filesystem;
using test::Child;
using test::Readable;
using test::Socket;

// The utility's TFTP server, reduced to what the phone needs: files served by
// name, writes kept by name, requests only from 127.0.0.1 (others are noted and
// dropped).
class UtilityTftpServer {
 public:
  // The thread is built last because m_thread is the last member, so the socket, mutex and maps it
  // reads already exist when Loop starts.
  UtilityTftpServer() : m_thread([this] { Loop(); }) {}
  // Loop checks m_stop once per 50 ms poll, so the join waits at most about that long plus one
  // packet's handling.
  ~UtilityTftpServer() {
    m_stop = true;
    m_thread.join();
  }
  // Phonesim is pointed at this port with --tftp-port in ProgramTest::Start.
  uint16_t Port() const { return m_socket.Port(); }
  // Replaces any earlier text under the same name; the lock is needed because Loop reads m_files
  // on its own thread.
  void Serve(const std::string& name, const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_files[name] = text;
  }
  // operator[] inserts an empty entry for an unknown name, so a file never written comes back as
  // "".
  std::string Received(const std::string& name) {
    std::lock_guard lock(m_mutex);
    return m_received[name];
  }
  // Holds one "address name" line per RRQ or WRQ, in arrival order, including requests that were
  // then dropped for their address.
  std::vector<std::string> Requests() {
    std::lock_guard lock(m_mutex);
    return m_requests;
  }

 private:
  // Always replies to m_peer, the last accepted sender; a failed sendto goes unnoticed.
  void Send(const std::vector<uint8_t>& bytes) {
    ::sendto(m_socket.fd(), bytes.data(), bytes.size(), 0,
             reinterpret_cast<const sockaddr*>(&m_peer), sizeof m_peer);
  }
  // Block n carries bytes (n-1)*512 up to n*512; for 1300 bytes block 1 is 0..511, block 2 is
  // 512..1023 and block 3 is the last 276 bytes. The clamps let a block past the end come out
  // empty, which is how a file of exactly 1024 bytes gets its empty block 3.
  void SendBlock() {
    const size_t from = (m_block - 1) * 512;
    const size_t length =
        std::min<size_t>(512, m_sending.size() - std::min(from, m_sending.size()));
    std::vector<uint8_t> data(
        m_sending.begin() + static_cast<std::ptrdiff_t>(std::min(from, m_sending.size())),
        m_sending.begin() + static_cast<std::ptrdiff_t>(std::min(from, m_sending.size()) + length));
    Send(EncodeData(static_cast<uint16_t>(m_block), data));
  }
  // Each pass waits at most 50 ms for a datagram, so m_stop is seen soon after the destructor sets
  // it.
  void Loop() {
    while (!m_stop) {
      if (!Readable(m_socket.fd(), 50)) continue;
      uint8_t buffer[2048];
      sockaddr_in from{};
      socklen_t length = sizeof from;
      ssize_t got = ::recvfrom(m_socket.fd(), buffer, sizeof buffer, 0,
                               reinterpret_cast<sockaddr*>(&from), &length);
      if (got < 0) continue;
      // An undecodable datagram gives no packet and is skipped once the request log is updated.
      auto packet = DecodeTftpPacket(std::span<const uint8_t>(buffer, static_cast<size_t>(got)));
      char address[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
      std::lock_guard lock(m_mutex);
      // Requests are logged before the address check, so a test can see a request from another
      // loopback address that got no answer.
      if (packet && (packet->opcode == TftpOpcode::kRrq || packet->opcode == TftpOpcode::kWrq)) {
        m_requests.push_back(std::string(address) + " " + packet->file_name);
      }
      if (std::string(address) != "127.0.0.1" || !packet) continue;
      // One transfer at a time: a new sender takes over m_peer, m_block and the buffers of any
      // transfer in progress.
      m_peer = from;
      switch (packet->opcode) {
        case TftpOpcode::kRrq:
          // Error code 1 ends the phone's read at once; ReportsAFailedTransferInTheConfirmation
          // depends on it.
          if (!m_files.count(packet->file_name)) {
            Send(EncodeError(1, "File Not Found !"));
            break;
          }
          // The text is copied, so a later Serve does not change a transfer that is already
          // running.
          m_sending = m_files[packet->file_name];
          m_block = 1;
          SendBlock();
          break;
        case TftpOpcode::kAck:
          // Only an ACK for the current block advances, and only while that block was a full one:
          // for 1300 bytes the ACK of block 3 finds 1536 > 1300 and ends the transfer. Stale or
          // repeated ACKs get no resend.
          if (packet->block == m_block && m_block * 512 <= m_sending.size()) {
            ++m_block;
            SendBlock();
          }
          break;
        case TftpOpcode::kWrq:
          // A new write to a name drops what an earlier write left there; ACK 0 invites DATA block
          // 1.
          m_writing = packet->file_name;
          m_received[m_writing].clear();
          m_block = 0;
          Send(EncodeAck(0));
          break;
        case TftpOpcode::kData:
          // Only the next block in order is kept; a repeated or out-of-order block is not appended
          // but is still answered with the ACK of the last block kept.
          if (packet->block == m_block + 1) {
            m_received[m_writing].append(packet->data.begin(), packet->data.end());
            ++m_block;
          }
          Send(EncodeAck(static_cast<uint16_t>(m_block)));
          break;
        default:
          break;
      }
    }
  }

  Socket m_socket{SOCK_DGRAM};
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::map<std::string, std::string> m_files;
  std::map<std::string, std::string> m_received;
  std::vector<std::string> m_requests;
  sockaddr_in m_peer{};
  std::string m_sending;
  std::string m_writing;
  // Shared by reads and writes: the block last sent for an RRQ, or the last block kept for a WRQ.
  size_t m_block = 0;
  std::thread m_thread;
};

// The utility's end of the command channel.
class CommandClient {
 public:
  // Connect succeeds as soon as the kernel queues the connection, even while phonesim serves
  // another client; ServesOneClientAtATime relies on that.
  explicit CommandClient(uint16_t port) {
    sockaddr_in to = test::Loopback(port);
    m_connected = ::connect(m_socket.fd(), reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  bool Connected() const { return m_connected; }
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
  // would end the test binary; the result is not checked.
  void Send(const std::string& bytes) {
    ::send(m_socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  // Reads until `lines` line ends have arrived in all, the peer closed, or the time is up.
  std::string Read(size_t lines, int timeout_ms = 5000) {
    // Counts every '\n' buffered so far, blank lines included.
    auto ends = [this] {
      size_t n = 0;
      for (char c : m_received) n += c == '\n';
      return n;
    };
    // Each wait gets the full time-out, so text that trickles in can stretch the total; one recv
    // can also bring more lines than asked, and all of them are returned.
    while (ends() < lines && Readable(m_socket.fd(), timeout_ms)) {
      char buffer[512];
      ssize_t got = ::recv(m_socket.fd(), buffer, sizeof buffer, 0);
      if (got <= 0) {
        m_closed = true;
        break;
      }
      m_received.append(buffer, static_cast<size_t>(got));
    }
    // The moved-from string is cleared so the next Read starts empty.
    std::string text = std::move(m_received);
    m_received.clear();
    return text;
  }
  // What one receive call returns (empty after the time-out or a close).
  std::string ReadOnce(int timeout_ms = 5000) {
    if (!Readable(m_socket.fd(), timeout_ms)) return {};
    char buffer[512];
    ssize_t got = ::recv(m_socket.fd(), buffer, sizeof buffer, 0);
    if (got <= 0) m_closed = true;
    return got <= 0 ? std::string() : std::string(buffer, static_cast<size_t>(got));
  }
  // Waits up to 2 s for a close and throws away any text that arrives first; true only once recv
  // has returned 0 or an error.
  bool Closed() {
    Read(1, 2000);
    return m_closed;
  }

 private:
  Socket m_socket{SOCK_STREAM};
  bool m_connected = false;
  bool m_closed = false;
  std::string m_received;
};

class ProgramTest : public ::testing::Test {
 protected:
  // Starts phonesim on a free port, talking to our TFTP server.
  void Start(std::vector<std::string> extra = {}) {
    // The caller's options come after these defaults.
    std::vector<std::string> arguments = {"--tftp-port", std::to_string(m_tftp.Port()),
                                          "--tftp-timeout", "200", "-v"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // Capturing the log lets Stop and the tests search it with ReadAll(true).
    mivo::testsupport::PhonesimStart logged;
    logged.captureLog = true;
    m_phone =
        std::make_unique<mivo::testsupport::PhonesimProcess>(PHONESIM_PROGRAM, arguments, logged);
    // Port 0 means phonesim did not report a listening port; its first output line explains why.
    m_port = m_phone->Port();
    ASSERT_NE(m_port, 0) << m_phone->FirstLine();
  }
  // Stops phonesim; returns its log and checks that stdout held only the port.
  std::string Stop() {
    ::kill(m_phone->pid(), SIGTERM);
    // A clean exit on SIGTERM is part of what every test checks.
    EXPECT_EQ(m_phone->Wait(), 0);
    EXPECT_EQ(m_phone->ReadAll(false), "");
    std::string log = m_phone->ReadAll(true);
    // Setting PHONESIM_TRANSCRIPT prints the whole log of each run.
    if (std::getenv("PHONESIM_TRANSCRIPT")) std::cout << log;
    return log;
  }

  // Members are destroyed in reverse order, so the phonesim process object goes before the TFTP
  // server stops.
  UtilityTftpServer m_tftp;
  std::unique_ptr<mivo::testsupport::PhonesimProcess> m_phone;
  uint16_t m_port = 0;
};

// Runs a full utility session: handshake, an import (phone writes to our server), an upload (phone
// reads from it), and a second import that shows the uploaded values.
TEST_F(ProgramTest, LogsInImportsAndExports) {
  Start();
  CommandClient utility(m_port);
  ASSERT_TRUE(utility.Connected());
  utility.Send("REQ mode\r\n");
  EXPECT_EQ(utility.Read(1), "CNF mode 1\r\n");
  // The login request carries an extra empty line, yet gets a single reply line.
  utility.Send("REQ login admin qopwix\r\n\r\n");
  EXPECT_EQ(utility.Read(1), "CNF login 0\r\n");
  utility.Send("REQ settimeout 5\r\n");
  EXPECT_EQ(utility.Read(1), "CNF settimeout\r\n");
  // Two requests in one send get two replies, in order.
  utility.Send("REQ getmac\r\nREQ getfirmwareinfo\r\n");
  EXPECT_EQ(
      utility.Read(2),
      "CNF getmac 02:00:00:00:58:37\r\nCNF getfirmwareinfo FW:P006.1.20 BSP:B1.4 BOOT:R2.1\r\n");

  // The IND size must equal the byte count the phone actually wrote to the TFTP server.
  utility.Send("REQ import\r\n");
  const std::string import = utility.Read(2);
  const std::string imported = m_tftp.Received("PhoneCNF.txt");
  EXPECT_EQ(import, "IND import size " + std::to_string(imported.size()) + "\r\nCNF import 0\r\n");
  EXPECT_EQ(imported.rfind("Prof1_Name=Profile1\r\n", 0), 0u);
  EXPECT_NE(imported.find("\r\nCurUserProfile=Normal\r\nCurNetworkProfile=Profile1 (velto)\r\n"),
            std::string::npos);

  m_tftp.Serve("Desk.txt", "Prof1_Name=Desk\r\nBogus=1\r\nVDPTTL=7\r\n");
  // The file is served as Desk.txt alone, so this upload only reads it if the phone asks for the
  // name without its directory; status 1 comes with the unknown line.
  utility.Send("REQ upload C:\\Velto\\Desk.txt\r\n");
  EXPECT_EQ(utility.Read(2), "IND upload unknown Bogus=1\r\nCNF upload 1\r\n");

  utility.Send("REQ import\r\n");
  utility.Read(2);
  const std::string again = m_tftp.Received("PhoneCNF.txt");
  // The known lines of the rejected upload were applied anyway.
  EXPECT_EQ(again.rfind("Prof1_Name=Desk\r\n", 0), 0u);
  EXPECT_NE(again.find("\r\nVDPTTL=7\r\n"), std::string::npos);

  utility.Send("REQ logout\r\n");
  EXPECT_EQ(utility.Read(1), "CNF logout\r\n");
  // The log is read only after the process has ended.
  const std::string log = Stop();
  EXPECT_NE(log.find("<- REQ import"), std::string::npos);
  EXPECT_NE(log.find("tftp -> 127.0.0.1:" + std::to_string(m_tftp.Port()) + " WRQ"),
            std::string::npos);
}

// A second client that connects while the first is served gets no reply until the first connection
// ends.
TEST_F(ProgramTest, ServesOneClientAtATime) {
  Start();
  CommandClient first(m_port);
  CommandClient second(m_port);
  second.Send("REQ mode\r\n");
  EXPECT_EQ(second.Read(1, 300), "") << "waits while the first is connected";
  first.Send("REQ probe\r\n");
  EXPECT_EQ(first.Read(1), "CNF probe\r\n");
  first.Send("REQ FactoryDefault\r\n");
  // FactoryDefault makes the phone close the connection.
  EXPECT_TRUE(first.Closed());
  EXPECT_EQ(second.Read(1), "CNF mode 1\r\n");
  Stop();
}

// Waits, up to a generous limit, for the child to exit; kills it if it does not.
bool ExitsAfterSigterm(Child& child) {
  ::kill(child.pid(), SIGTERM);
  // Up to 100 polls of 50 ms, about 5 s in all.
  for (int i = 0; i < 100 && child.Running(); ++i) ::usleep(50000);
  if (!child.Running()) return true;
  ::kill(child.pid(), SIGKILL);
  // Reaps the killed child so no zombie is left behind.
  child.Wait();
  return false;
}

// A utility that sends requests and never reads the replies: the phone drops
// it instead of stalling, serves the next client and still ends on SIGTERM.
TEST_F(ProgramTest, DropsAClientThatDoesNotReadItsReplies) {
  Start();
  Socket flood(SOCK_STREAM);
  // A small receive buffer makes the phone's unread replies back up quickly.
  int small = 4096;
  ::setsockopt(flood.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in to = test::Loopback(m_port);
  ASSERT_EQ(::connect(flood.fd(), reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  CommandClient next(m_port);
  std::string requests;
  while (requests.size() < 65536) requests += "REQ getfirmwareinfo\r\n";
  // Send until the phone stops reading (its replies back up) or drops us;
  // 64 MiB at most.
  for (size_t sent = 0; sent < (64u << 20);) {
    // Non-blocking, so the test never hangs once the phone stops reading.
    const ssize_t n =
        ::send(flood.fd(), requests.data(), requests.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    // Any error other than a full send buffer, such as a reset after the phone drops us, ends the
    // flood.
    if (n < 0 && errno != EAGAIN) break;
    pollfd writable{flood.fd(), POLLOUT, 0};
    // One second with no room to write means the phone has stopped reading.
    if (::poll(&writable, 1, 1000) <= 0) break;
  }
  next.Send("REQ mode\r\n");
  // The next client must be served even after the flood.
  EXPECT_EQ(next.Read(1, 10000), "CNF mode 1\r\n");
  // ExitsAfterSigterm is used instead of Stop so that a hung process is killed rather than
  // blocking the test.
  EXPECT_TRUE(ExitsAfterSigterm(*m_phone));
  EXPECT_NE(m_phone->ReadAll(true).find("does not read"), std::string::npos);
}

// A client that goes silent is closed after three keep-alive periods (here
// settimeout 1: three seconds), and the next client is served.
TEST_F(ProgramTest, ClosesAClientThatStaysSilent) {
  Start();
  CommandClient silent(m_port);
  CommandClient next(m_port);
  silent.Send("REQ settimeout 1\r\n");
  EXPECT_EQ(silent.Read(1), "CNF settimeout\r\n");
  // No line ever comes; the read ends when the phone closes, well before 30 s if the silence rule
  // holds.
  EXPECT_EQ(silent.Read(1, 30000), "");
  EXPECT_TRUE(silent.Closed());
  next.Send("REQ mode\r\n");
  EXPECT_EQ(next.Read(1), "CNF mode 1\r\n");
  EXPECT_NE(Stop().find("silent"), std::string::npos);
}

TEST_F(ProgramTest, KeepsItsSettingsInTheStateFileAndFactoryDefaultResetsThem) {
  // The process id makes the state path unique to this run, and any leftover file is removed
  // first.
  const fs::path state =
      fs::temp_directory_path() / ("phonesim-state-" + std::to_string(::getpid()) + ".txt");
  fs::remove(state);
  m_tftp.Serve("a.txt", "Prof1_Name=Kept\r\n");
  Start({"--state", state.string()});
  {
    CommandClient utility(m_port);
    utility.Send("REQ upload a.txt\r\n");
    EXPECT_EQ(utility.Read(1), "CNF upload 0\r\n");
  }
  Stop();
  // Assigning the new process to m_phone destroys the object for the previous one.
  Start({"--state", state.string()});
  {
    CommandClient utility(m_port);
    utility.Send("REQ import\r\n");
    utility.Read(2);
    EXPECT_EQ(m_tftp.Received("PhoneCNF.txt").rfind("Prof1_Name=Kept\r\n", 0), 0u);
    utility.Send("REQ FactoryDefault\r\n");
    EXPECT_TRUE(utility.Closed());
  }
  // After FactoryDefault the same running phone answers with the defaults again.
  CommandClient utility(m_port);
  utility.Send("REQ import\r\n");
  utility.Read(2);
  EXPECT_EQ(m_tftp.Received("PhoneCNF.txt").rfind("Prof1_Name=Profile1\r\n", 0), 0u);
  Stop();
  fs::remove(state);
}

// A datagram from another loopback address is dropped by the utility; the
// phone's resend from its own address then carries the transfer.
TEST_F(ProgramTest, SendsAScriptedDatagramFromTheOtherAddress) {
  // 30721 bytes are 60 full blocks and a 1-byte block, so the write has to run to the end.
  Start({"--tftp-foreign", "1", "--import-size", "30721"});
  CommandClient utility(m_port);
  utility.Send("REQ import\r\n");
  EXPECT_EQ(utility.Read(2), "IND import size 30721\r\nCNF import 0\r\n");
  EXPECT_EQ(m_tftp.Requests(),
            (std::vector<std::string>{"127.0.0.2 PhoneCNF.txt", "127.0.0.1 PhoneCNF.txt"}));
  EXPECT_EQ(m_tftp.Received("PhoneCNF.txt").size(), 30721u);
  Stop();
}

TEST_F(ProgramTest, ReportsAFailedTransferInTheConfirmation) {
  // With a single retry the failing request finishes fast, though the File Not Found error already
  // ends it.
  Start({"--tftp-retries", "1"});
  CommandClient utility(m_port);
  utility.Send("REQ fwupgrade /nowhere/p006.bin\r\n");
  EXPECT_EQ(utility.Read(1), "CNF fwupgrade 1\r\n") << "the server's File Not Found ends it";
  // 1300 bytes need two full blocks and a 276-byte block.
  m_tftp.Serve("/images/p006.bin", std::string(1300, 'x'));
  utility.Send("REQ fwupgrade /images/p006.bin\r\n");
  EXPECT_EQ(utility.Read(1), "CNF fwupgrade 0\r\n");
  Stop();
}

// Each scripted fault as the utility sees it on the wire. A step sends its
// request, then either reads one receive call (`once`), or reads up to the
// expected number of lines, or checks that the phone closed the connection.
struct Step {
  std::string send;
  std::string expect;
  // kLines reads as many lines as expect holds, kOnce one receive call, kNothing checks 300 ms of
  // silence, kClosed reads expect then checks for a close.
  enum Read { kLines, kOnce, kNothing, kClosed } read = kLines;
};

struct FaultCase {
  const char* name;
  std::vector<std::string> options;
  std::vector<Step> steps;
  // find("") matches at 0, so an empty log_line passes any log.
  const char* log_line = "";
};

// Counts '\n' only; "CNF log" counts as 0 lines.
size_t LineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

class ProgramFaultTest : public ProgramTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ProgramFaultTest, ShowsTheScriptedFaultOnTheWire) {
  const FaultCase& c = GetParam();
  // 2000 bytes, three full blocks and 464 bytes, for the fwupgrade steps.
  m_tftp.Serve("p006.bin", std::string(2000, 'i'));
  Start(c.options);
  CommandClient utility(m_port);
  for (const Step& step : c.steps) {
    SCOPED_TRACE(step.send);
    // An empty send makes the step only read.
    if (!step.send.empty()) utility.Send(step.send);
    switch (step.read) {
      case Step::kLines:
        EXPECT_EQ(utility.Read(LineCount(step.expect)), step.expect);
        break;
      case Step::kOnce:
        EXPECT_EQ(utility.ReadOnce(), step.expect);
        break;
      case Step::kNothing:
        EXPECT_EQ(utility.Read(1, 300), "");
        break;
      case Step::kClosed:
        // With an empty expect this asks for 0 lines and returns at once.
        EXPECT_EQ(utility.Read(LineCount(step.expect), 2000), step.expect);
        EXPECT_TRUE(utility.Closed());
        break;
    }
  }
  const std::string log = Stop();
  EXPECT_NE(log.find(c.log_line), std::string::npos) << log;
}

// In SplitReply the first receive call sees only the first 7 bytes of the login reply and the
// second sees the rest; in JoinedReplies the login reply is held back and arrives in the same
// receive call as the mode reply.
const FaultCase kFaults[] = {
    {"SplitReply",
     {"--split-reply", "login:7:500"},
     {{"REQ login admin qopwix\r\n\r\n", "CNF log", Step::kOnce}, {"", "in 0\r\n", Step::kOnce}}},
    {"JoinedReplies",
     {"--join-reply", "login"},
     {{"REQ login admin qopwix\r\n\r\n", "", Step::kNothing},
      {"REQ mode\r\n", "CNF login 0\r\n\r\nCNF mode 1\r\n", Step::kOnce}}},
    {"ModeWithoutStatus", {"--mode-without-status"}, {{"REQ mode\r\n", "CNF mode\r\n"}}},
    {"BootCode",
     {"--boot-code"},
     {{"REQ mode\r\n", "CNF mode 0\r\n"},
      {"REQ login admin qopwix\r\n\r\n", "", Step::kNothing},
      {"REQ fwupgrade p006.bin\r\n", "CNF fwupgrade 0\r\n"}}},
    {"ProbeLimit",
     {"--probe-limit", "1"},
     {{"REQ probe\r\n", "CNF probe\r\n"},
      {"REQ probe\r\n", "", Step::kNothing},
      {"REQ getmac\r\n", "CNF getmac 02:00:00:00:58:37\r\n"}}},
    {"MacChange",
     {"--change-mac", "2:02:00:00:00:11:22"},
     {{"REQ getmac\r\n", "CNF getmac 02:00:00:00:58:37\r\n"},
      {"REQ getmac\r\n", "CNF getmac 02:00:00:00:11:22\r\n"}}},
    {"ForcedStatuses",
     {"--login-status", "1", "--fwupgrade-status", "11"},
     {{"REQ login admin qopwix\r\n\r\n", "CNF login 1\r\n"},
      {"REQ fwupgrade p006.bin\r\n", "CNF fwupgrade 11\r\n"}}},
    {"CloseOnRequest",
     {"--close-at", "login:request"},
     {{"REQ login admin qopwix\r\n\r\n", "", Step::kClosed}}},
    {"CloseAfterIndication",
     {"--close-at", "import:indication", "--import-size", "100"},
     {{"REQ import\r\n", "IND import size 100\r\n", Step::kClosed}}},
    {"CloseAfterReply",
     {"--close-at", "fwupgrade:reply"},
     {{"REQ fwupgrade p006.bin\r\n", "CNF fwupgrade 0\r\n", Step::kClosed}}},
    {"DroppedDelayedAndDoubledPackets",
     {"--tftp-drop", "2", "--tftp-delay", "4:300", "--tftp-duplicate", "5"},
     {{"REQ fwupgrade p006.bin\r\n", "CNF fwupgrade 0\r\n"}},
     "delayed 300 ms"},
};

// Each instance is named after its case, so a failure names the fault.
INSTANTIATE_TEST_SUITE_P(Faults, ProgramFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(ProgramCommandLine, HelpGoesToStdoutAndBadOptionsFail) {
  // Help exits 0 and goes to stdout.
  Child help({PHONESIM_PROGRAM, "--help"}, true);
  EXPECT_EQ(help.Wait(), 0);
  const std::string text = help.ReadAll(false);
  EXPECT_NE(text.find("--listen ADDR:PORT"), std::string::npos);
  EXPECT_NE(text.find("--tftp-port"), std::string::npos);

  Child bad({PHONESIM_PROGRAM, "--listen", "nowhere"}, true);
  // A malformed option exits 2 and writes only to stderr.
  EXPECT_EQ(bad.Wait(), 2);
  EXPECT_EQ(bad.ReadAll(false), "");
  EXPECT_NE(bad.ReadAll(true).find("--listen wants ADDR:PORT"), std::string::npos);
}

// Options and files that would make phonesim read or allocate without end stop it at
// once with a message: a size past its bound, a device as scenario or state file.
TEST(ProgramSafety, RefusesUnboundedSizesAndFiles) {
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
    const char* message;
  } cases[] = {
      {{"--import-size", "-1"}, 2, "--import-size"},
      {{"--scenario", "/dev/zero"}, 2, "cannot read /dev/zero: it is not a regular file"},
      {{"--state", "/dev/full"},
       1,
       "cannot read the state file /dev/full: it is not a regular file"},
  };
  for (const auto& c : cases) {
    // Port 0 leaves the choice of port to the system, so the run cannot collide with another.
    std::vector<std::string> arguments = {PHONESIM_PROGRAM, "--listen", "127.0.0.1:0"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    Child phone(arguments, true);
    // Bad options exit 2, while an unreadable state file exits 1.
    EXPECT_EQ(phone.Wait(), c.exit_code) << c.message;
    EXPECT_EQ(phone.ReadAll(false), "");
    EXPECT_NE(phone.ReadAll(true).find(c.message), std::string::npos) << c.message;
  }
}

TEST(ProgramSafety, RefusesAddressesOutsideLoopbackUnlessAllowed) {
  // A listen address off loopback, including the any-address, exits 1 with nothing on stdout.
  for (const char* listen : {"10.0.0.1:0", "0.0.0.0:0"}) {
    Child phone({PHONESIM_PROGRAM, "--listen", listen}, true);
    EXPECT_EQ(phone.Wait(), 1) << listen;
    EXPECT_EQ(phone.ReadAll(false), "");
    EXPECT_NE(phone.ReadAll(true).find("not a loopback address"), std::string::npos);
  }
  // A non-loopback --foreign-address is refused the same way.
  Child phone({PHONESIM_PROGRAM, "--listen", "127.0.0.1:0", "--foreign-address", "192.168.1.1"},
              true);
  EXPECT_EQ(phone.Wait(), 1);
}

}  // namespace
}  // namespace phonesim
