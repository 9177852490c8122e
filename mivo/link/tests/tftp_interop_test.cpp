// mivo-cli tftp-serve against real TFTP clients on loopback: curl, tftp-hpa and atftp.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <memory>

#include "link/tftp_packet.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_folder.h"

namespace mivo::link {
namespace {

using testsupport::ChildProcess;
using testsupport::ReadFile;
using testsupport::RunShell;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Text that looks like configuration lines, n bytes long.
std::string TextOfSize(std::size_t n, unsigned seed = 1) {
  std::string text;
  text.reserve(n);
  unsigned value = seed;
  while (text.size() < n) {
    value = value * 1103515245u + 12345u;
    text += static_cast<char>(value % 26 == 0 ? '\n' : 'a' + (value >> 16) % 26);
  }
  return text;
}

// The build's mivo-cli; MIVO_CLI in the environment overrides it.
const std::string kCli = std::getenv("MIVO_CLI") ? std::getenv("MIVO_CLI") : MIVO_CLI_PATH;

struct Client {
  const char* name;
  const char* program;
  // Shell commands; {P} is the port, {R} the remote name, {L} the local file.
  const char* get;
  const char* put;
};

const Client kClients[] = {
    {"curl", "curl", "curl -sS -o {L} tftp://127.0.0.1:{P}/{R}",
     "curl -sS -T {L} tftp://127.0.0.1:{P}/{R}"},
    {"curl_no_options", "curl", "curl -sS --tftp-no-options -o {L} tftp://127.0.0.1:{P}/{R}",
     "curl -sS --tftp-no-options -T {L} tftp://127.0.0.1:{P}/{R}"},
    // tftp-hpa's client exits 0 even after an ERROR packet: the tests compare files.
    {"tftp_hpa", "tftp", "tftp -m binary 127.0.0.1 {P} -c get {R} {L}",
     "tftp -m binary 127.0.0.1 {P} -c put {L} {R}"},
    {"atftp", "atftp", "atftp -g -r {R} -l {L} 127.0.0.1 {P}",
     "atftp -p -l {L} -r {R} 127.0.0.1 {P}"},
};

std::string Fill(std::string pattern, const std::string& port, const std::string& remote,
                 const std::string& local) {
  for (const auto& [key, value] :
       {std::pair{"{P}", port}, std::pair{"{R}", remote}, std::pair{"{L}", local}}) {
    for (std::size_t at; (at = pattern.find(key)) != std::string::npos;) {
      pattern.replace(at, 3, value);
    }
  }
  return pattern + " >/dev/null 2>&1";
}

class TftpInterop : public ::testing::TestWithParam<Client> {
 protected:
  void SetUp() override {
    if (kCli.empty()) GTEST_SKIP() << "mivo-cli is not part of this build";
    if (RunShell(std::string("command -v ") + GetParam().program + " >/dev/null") != 0) {
      GTEST_SKIP() << GetParam().program << " is not installed";
    }
  }

  // Starts the server answering 127.0.0.1 with the given settings text.
  // Files named in `offered` (inside the test's folder) may be read besides the settings.
  void StartServer(const std::string& settings, const std::vector<std::string>& offered = {}) {
    WriteFile(m_folder / "settings.txt", settings);
    std::vector<std::string> argv = {
        kCli,        "tftp-serve",  "--port",     "0",
        "--peer",    "127.0.0.1",   "--settings", (m_folder / "settings.txt").string(),
        "--receive", ReceivedPath()};
    for (const std::string& name : offered) {
      argv.push_back("--file");
      argv.push_back((m_folder / name).string());
    }
    m_server = std::make_unique<ChildProcess>(argv);
    const std::string line = m_server->ReadLine();
    ASSERT_TRUE(line.starts_with("listening on ")) << line;
    m_port = line.substr(13);
  }
  int Get(const std::string& remote, const std::string& local) {
    return RunShell(Fill(GetParam().get, m_port, remote, (m_folder / local).string()));
  }
  int Put(const std::string& local, const std::string& remote) {
    return RunShell(Fill(GetParam().put, m_port, remote, (m_folder / local).string()));
  }
  std::string ReceivedPath() const { return (m_folder / "received.txt").string(); }

  TempFolder m_folder;
  std::unique_ptr<ChildProcess> m_server;
  std::string m_port;
};

TEST_P(TftpInterop, GetsSettingsAndOfferedFilesFromDisk) {
  const std::string settings = TextOfSize(1024, 7);
  ASSERT_NO_FATAL_FAILURE(StartServer(settings, {"ring.dat", "empty.dat", "fifo"}));
  struct Case {
    std::string remote;
    std::string expected;
  };
  const std::string disk = TextOfSize(1500, 3);
  WriteFile(m_folder / "ring.dat", disk);
  WriteFile(m_folder / "empty.dat", "");
  WriteFile(m_folder / "secret.dat", "not offered");
  const Case cases[] = {
      {"PhoneCNF.txt", settings},
      {"any/other.txt", settings},
      {(m_folder / "ring.dat").string(), disk},
      {(m_folder / "empty.dat").string(), ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string local = "got" + std::to_string(n++);
    Get(c.remote, local);
    EXPECT_TRUE(ReadFile(m_folder / local) == c.expected) << c.remote;
  }

  // Nothing else is served: files never offered, and an offered name that is no regular
  // file (a FIFO would block a server that opened it for reading and waited).
  ASSERT_EQ(RunShell("mkfifo " + (m_folder / "fifo").string()), 0);
  for (const std::string& remote :
       {(m_folder / "secret.dat").string(), std::string("/etc/passwd"),
        std::string("../../../../etc/passwd"), (m_folder / "fifo").string()}) {
    const std::string local = "refused" + std::to_string(n++);
    const int status = Get(remote, local);
    if (std::string(GetParam().program) != "tftp") {
      EXPECT_NE(status, 0) << remote;
    }
    EXPECT_TRUE(ReadFile(m_folder / local).empty()) << remote;
  }
  // The server still answers after the refusals.
  Get("PhoneCNF.txt", "last");
  EXPECT_TRUE(ReadFile(m_folder / "last") == settings);
}

TEST_P(TftpInterop, PutFillsTheSettingsBufferUpTo30720Bytes) {
  ASSERT_NO_FATAL_FAILURE(StartServer("A=1\r\n"));
  const std::string fits = TextOfSize(30720, 5);
  WriteFile(m_folder / "fits.txt", fits);
  Put("fits.txt", "PhoneCNF.txt");
  // The server writes the file once the transfer has ended and then says so.
  EXPECT_EQ(m_server->ReadLine(), "received 30720 bytes");
  EXPECT_TRUE(ReadFile(ReceivedPath()) == fits);

  std::filesystem::remove(ReceivedPath());
  WriteFile(m_folder / "over.txt", TextOfSize(30721, 6));
  const int status = Put("over.txt", "PhoneCNF.txt");
  if (std::string(GetParam().program) != "tftp") {
    EXPECT_NE(status, 0);
  }
  EXPECT_FALSE(std::filesystem::exists(ReceivedPath()));

  // The server is idle again, and the refused file left the settings as they were.
  Get("PhoneCNF.txt", "after.txt");
  EXPECT_EQ(m_server->ReadLine(), "sent");
  EXPECT_TRUE(ReadFile(m_folder / "after.txt") == fits);
}

INSTANTIATE_TEST_SUITE_P(Clients, TftpInterop, ::testing::ValuesIn(kClients),
                         [](const auto& param) { return std::string(param.param.name); });

// Options that cannot work end the command at once: a peer that is no IPv4 address is a
// usage error, and a settings "file" without end is read only as far as can count.
TEST(TftpServeOptions, BadPeerAndEndlessSettingsEndAtOnce) {
  if (kCli.empty()) GTEST_SKIP() << "mivo-cli is not part of this build";
  struct Case {
    std::string arguments;
    int status;
  } const cases[] = {
      {"--port 0 --peer localhost", 2},
      {"--port 0 --peer 127.0.0.1.5", 2},
      {"--port 0 --peer 127.0.0.1 --settings /dev/zero", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunShell(kCli + " tftp-serve " + c.arguments + " >/dev/null 2>&1 </dev/null"),
              c.status)
        << c.arguments;
  }
}

bool Installed(const Client& client) {
  return RunShell(std::string("command -v ") + client.program + " >/dev/null") == 0;
}

// tftp-serve --qt-event-loop runs the server as the Qt program does (its Qt binding on the
// event loop) instead of tftp-serve's own loop: every client reads the settings and a
// file from it and writes the settings to it.
TEST(TftpServeQtEventLoop, ServesEveryClientAsTheOwnLoopDoes) {
  if (kCli.empty()) GTEST_SKIP() << "mivo-cli is not part of this build";
  TempFolder folder;
  std::string settings = TextOfSize(1300, 9);
  const std::string disk = TextOfSize(2000, 4);
  WriteFile(folder / "settings.txt", settings);
  WriteFile(folder / "ring.dat", disk);
  const std::string received = (folder / "received.txt").string();
  ChildProcess server({kCli, "tftp-serve", "--qt-event-loop", "--port", "0", "--peer", "127.0.0.1",
                       "--settings", (folder / "settings.txt").string(), "--file",
                       (folder / "ring.dat").string(), "--receive", received});
  const std::string line = server.ReadLine();
  ASSERT_TRUE(line.starts_with("listening on ")) << line;
  const std::string port = line.substr(13);
  unsigned seed = 20;
  for (const Client& client : kClients) {
    if (!Installed(client)) continue;
    SCOPED_TRACE(client.name);
    const std::string local = (folder / "got").string();
    RunShell(Fill(client.get, port, "PhoneCNF.txt", local));
    EXPECT_EQ(server.ReadLine(), "sent");
    EXPECT_TRUE(ReadFile(local) == settings);
    RunShell(Fill(client.get, port, (folder / "ring.dat").string(), local));
    EXPECT_EQ(server.ReadLine(), "sent");
    EXPECT_TRUE(ReadFile(local) == disk);
    // The written file becomes the settings the next client reads.
    settings = TextOfSize(3000, ++seed);
    WriteFile(folder / "upload.txt", settings);
    RunShell(Fill(client.put, port, "PhoneCNF.txt", (folder / "upload.txt").string()));
    EXPECT_EQ(server.ReadLine(), "received 3000 bytes");
    EXPECT_TRUE(ReadFile(received) == settings);
  }
  EXPECT_EQ(server.Stop(), 0);
}

// Sends a read request for the settings to the server at `port` and waits for its first
// block, which it never acknowledges. False when no block came.
bool RequestAndLeave(int port) {
  const int phone = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<std::uint16_t>(port));
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::vector<std::uint8_t> request = tftp::MakeRequest(tftp::kRrq, "PhoneCNF.txt");
  ::sendto(phone, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&server),
           sizeof server);
  pollfd answer{phone, POLLIN, 0};
  const bool answered = ::poll(&answer, 1, 2000) == 1;
  ::close(phone);
  return answered;
}

// Either loop ends at SIGINT or SIGTERM with status 0, also in the middle of a transfer
// (a read request answered, its acknowledgement never sent, the retransmission timer
// running).
TEST(TftpServeEventLoops, EndWithStatus0OnSigintAndSigterm) {
  if (kCli.empty()) GTEST_SKIP() << "mivo-cli is not part of this build";
  for (const bool qt : {false, true}) {
    for (const int signal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(qt ? "qt" : "own") + " loop, signal " + std::to_string(signal));
      std::vector<std::string> argv = {kCli, "tftp-serve", "--port", "0", "--peer", "127.0.0.1"};
      if (qt) argv.push_back("--qt-event-loop");
      ChildProcess server(argv);
      const std::string line = server.ReadLine();
      ASSERT_TRUE(line.starts_with("listening on ")) << line;
      ASSERT_TRUE(RequestAndLeave(std::stoi(line.substr(13))));
      ::kill(server.pid(), signal);
      EXPECT_EQ(server.Wait(), 0);
    }
  }
}

// Files of 65535 blocks and more: the block number wraps on the wire (65535 → 0) and the
// file arrives whole. Under the sanitizers (several times slower per packet) only the first
// wrap is taken; the core's unit tests cover every size in-process.
TEST(TftpInteropLarge, BlockNumberWrapsForFilesOf65535BlocksAndMore) {
  if (kCli.empty()) GTEST_SKIP() << "mivo-cli is not part of this build";
  TempFolder folder;
  ChildProcess server({kCli, "tftp-serve", "--port", "0", "--peer", "127.0.0.1", "--file",
                       (folder / "big.img").string()});
  const std::string line = server.ReadLine();
  ASSERT_TRUE(line.starts_with("listening on ")) << line;
  const std::string port = line.substr(13);
  struct Case {
    std::size_t size;
    const Client* client;
  };
#if defined(__SANITIZE_ADDRESS__)
  const std::vector<Case> cases = {{33553920, &kClients[0]}};
#else
  const std::vector<Case> cases = {{33553919, &kClients[0]},
                                   {33553920, &kClients[0]},
                                   {33554432, &kClients[0]},
                                   {33554432, &kClients[2]}};
#endif
  const std::string pattern = TextOfSize(65536 + 4096, 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.client->name) + " " + std::to_string(c.size));
    const std::filesystem::path source = folder / "big.img";
    const std::filesystem::path target = folder / "copy.img";
    {
      std::ofstream file(source, std::ios::binary | std::ios::trunc);
      for (std::size_t written = 0; written < c.size; written += 65536) {
        const std::size_t n = std::min<std::size_t>(65536, c.size - written);
        file.write(pattern.data() + (written / 65536) % 4096, static_cast<std::streamsize>(n));
      }
    }
    std::filesystem::remove(target);
    RunShell(Fill(c.client->get, port, source.string(), target.string()));
    ASSERT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(std::filesystem::file_size(target), c.size);
    EXPECT_EQ(RunShell("cmp -s " + source.string() + " " + target.string()), 0);
  }
}

}  // namespace
}  // namespace mivo::link
