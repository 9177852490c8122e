// valmor-tap on real interfaces: the kernel's TCP/IP on one side, the phone's
// side in a second network namespace. The test makes both namespaces and
// deletes them; nothing leaves them. Needs root and /dev/net/tun.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// posix_spawnp gets this process's environment, so the children see the same overrides
// (VALMOR_TAP, PHONESIM, MIVO_CLI) and PATH as the test.
extern char** environ;

namespace valmor::tap::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The environment variable wins over the path compiled in. A variable that is set but empty yields
// an empty string, which makes the phonesim and mivo-cli tests skip.
std::string FromEnv(const char* name, const char* built) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : built;
}
const std::string kValmorTap = FromEnv("VALMOR_TAP", VALMOR_TAP_PATH);
const std::string kPhonesim = FromEnv("PHONESIM", PHONESIM_PATH);
const std::string kMivoCli = FromEnv("MIVO_CLI", MIVO_CLI_PATH);

// Returns the command's exit code, or -1 when the shell did not exit normally (for example, killed
// by a signal).
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only stdout is captured, and the exit status is dropped. Callers that need the status append
// `echo "exit $?"` and search the text. A failed popen gives an empty string.
std::string ShellOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// The pid, kept to five digits, separates parallel test runs, and the counter separates names
// within one run. Pid 1234567 with role "a" and counter 0 gives "vt34567a0", nine characters,
// inside Linux's 15-character interface name limit.
std::string Unique(const std::string& role) {
  static std::atomic<int> counter{0};
  return "vt" + std::to_string(::getpid() % 100000) + role + std::to_string(counter++);
}

// A network namespace of the test's own, deleted with everything in it.
class Namespace {
 public:
  // ok only if the namespace was created and its loopback brought up. The destructor still tries
  // the delete either way, with its error silenced.
  explicit Namespace(std::string name) : m_name(std::move(name)) {
    m_ok =
        Shell("ip netns add " + m_name) == 0 && Shell("ip -n " + m_name + " link set lo up") == 0;
  }
  ~Namespace() { Shell("ip netns delete " + m_name + " 2>/dev/null"); }
  Namespace(const Namespace&) = delete;
  Namespace& operator=(const Namespace&) = delete;
  bool ok() const { return m_ok; }
  const std::string& name() const { return m_name; }
  // Output is discarded; only the exit code of `ip -n <ns> ...` is returned.
  int Ip(const std::string& arguments) const {
    return Shell("ip -n " + m_name + " " + arguments + " >/dev/null 2>&1");
  }
  // Runs `command` inside the namespace and returns its stdout; the exit status is lost as in
  // ShellOutput.
  std::string Exec(const std::string& command) const {
    return ShellOutput("ip netns exec " + m_name + " " + command);
  }

 private:
  std::string m_name;
  bool m_ok = false;
};

// A program started by the test: stdout on a pipe, stderr into a file.
class Process {
 public:
  // If pipe() fails, m_pid stays -1 and m_out stays null, so ReadLine returns "" and Stop returns
  // -1. posix_spawnp searches PATH, which is how a bare "ip" is found.
  Process(const std::vector<std::string>& argv, const std::string& stderr_file) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // The child drops the read end, so only the parent holds it.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    // The pointers point into `argv`'s strings, which outlive the spawn call because `argv` is
    // held by reference for the whole constructor.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    m_out = ::fdopen(fds[0], "r");
  }
  ~Process() { Stop(); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Blocks until a newline or EOF, and drops the newline. At EOF with nothing read it returns "",
  // which the tests take as "never became ready".
  std::string ReadLine() {
    std::string line;
    if (m_out == nullptr) return line;
    for (int c = std::fgetc(m_out); c != EOF && c != '\n'; c = std::fgetc(m_out)) line += char(c);
    return line;
  }
  // Sends `signal` and waits up to 10 s; the exit status, or -1.
  int Stop(int signal = SIGTERM) {
    // A second Stop, including the destructor's, returns the stored status without signalling.
    // Stop(0) sends signal 0, which only checks the process, so it just waits for a process
    // expected to exit by itself.
    if (m_pid <= 0) return m_status;
    ::kill(m_pid, signal);
    int status = 0;
    // Polls every 5 ms for up to 10 s, then kills with SIGKILL and reaps, so the test never hangs
    // on a stuck child.
    const auto end = Clock::now() + 10s;
    while (::waitpid(m_pid, &status, WNOHANG) != m_pid) {
      if (Clock::now() > end) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(5ms);
    }
    m_pid = -1;
    if (m_out != nullptr) std::fclose(std::exchange(m_out, nullptr));
    // A process ended by a signal gives -1. A clean exit after SIGTERM gives its exit code, which
    // the halt test expects to be 0.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m_status;
  }

 private:
  pid_t m_pid = -1;
  FILE* m_out = nullptr;
  int m_status = -1;
};

// A missing file gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads whitespace-separated "name value" pairs and stops at the first pair that does not parse. A
// repeated name keeps its last value. "xmit_ok 12\nrcv_ok 7" gives {rcv_ok: 7, xmit_ok: 12}. The
// tests read absent names through operator[] and so get 0.
std::map<std::string, uint64_t> ParseStats(const std::string& text) {
  std::map<std::string, uint64_t> stats;
  std::istringstream in(text);
  std::string name;
  uint64_t value = 0;
  while (in >> name >> value) stats[name] = value;
  return stats;
}

// Runs the calling thread in the namespace `name` until destroyed.
class InNamespace {
 public:
  // setns switches only the calling thread. /proc/thread-self saves that thread's own namespace to
  // return to, and /run/netns/<name> is where `ip netns add` leaves the namespace handle.
  explicit InNamespace(const std::string& name) {
    m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    m_ok = m_home >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    if (target >= 0) ::close(target);
  }
  ~InNamespace() {
    // The thread goes back only if it actually switched.
    if (m_ok) ::setns(m_home, CLONE_NEWNET);
    if (m_home >= 0) ::close(m_home);
  }
  bool ok() const { return m_ok; }

 private:
  int m_home = -1;
  bool m_ok = false;
};

uint64_t Fnv1a(uint64_t hash, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001B3ull;
  return hash;
}
constexpr uint64_t kFnvStart = 0xCBF29CE484222325ull;

// A TCP stream of `total` pseudo-random bytes from the host namespace to the
// phone's, each end on a thread of this process inside its namespace. Both
// ends checksum what they see.
struct Transfer {
  uint64_t sent_hash = kFnvStart;
  uint64_t received_hash = kFnvStart;
  uint64_t received = 0;
  bool ok = false;
};

Transfer RunTransfer(const std::string& host_ns, const std::string& phone_ns, uint64_t total,
                     std::atomic<bool>* stop = nullptr, time_t patience_s = 5) {
  Transfer result;
  int listener = -1;
  {
    InNamespace in(phone_ns);
    if (!in.ok()) return result;
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(5002);
  ::inet_pton(AF_INET, "192.168.1.1", &address.sin_addr);
  // Any failure here returns with ok false and zero bytes received.
  if (listener < 0 ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 1) != 0) {
    if (listener >= 0) ::close(listener);
    return result;
  }
  // Neither end waits longer than this for the other: after a halt no FIN
  // or reset ever arrives.
  const timeval patience{patience_s, 0};
  std::thread receiver([&] {
    // If the sender never connects, the shutdown of the listener after the sending block wakes
    // this accept with an error.
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::vector<uint8_t> buffer(1 << 16);
    ssize_t n = 0;
    // The loop ends at the sender's FIN (0), or on an error or the receive time-out (-1), so a
    // halted path ends it after `patience`.
    while ((n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0) {
      result.received_hash = Fnv1a(result.received_hash, buffer.data(), static_cast<size_t>(n));
      result.received += static_cast<uint64_t>(n);
    }
    ::close(fd);
  });
  bool sent_all = false;
  {
    InNamespace in(host_ns);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    if (in.ok() && fd >= 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      std::vector<uint8_t> block(1 << 16);
      // Each block is generated from the running state, so blocks differ and neither end has to
      // keep the data. The hashes stand in for comparing bytes.
      uint64_t state = 0x9E3779B97F4A7C15ull;
      uint64_t sent = 0;
      // `stop` is checked only between blocks.
      while (sent < total && (stop == nullptr || !*stop)) {
        for (uint8_t& b : block) {
          state ^= state << 13, state ^= state >> 7, state ^= state << 17;
          b = static_cast<uint8_t>(state);
        }
        // The last block is cut to what is left: with total 100000, the second block is 100000 -
        // 65536 = 34464 bytes. 64 MiB is exactly 1024 full blocks.
        const size_t size = static_cast<size_t>(std::min<uint64_t>(block.size(), total - sent));
        size_t done = 0;
        while (done < size) {
          const ssize_t n = ::send(fd, block.data() + done, size - done, MSG_NOSIGNAL);
          if (n <= 0) break;
          done += static_cast<size_t>(n);
        }
        // Only the bytes actually handed to the kernel are hashed, so after a partial send the
        // sender's hash covers what the receiver could have got.
        result.sent_hash = Fnv1a(result.sent_hash, block.data(), done);
        sent += done;
        // A send error or time-out ends the transfer, and sent_all stays false.
        if (done < size) break;
      }
      sent_all = sent == total;
    }
    if (fd >= 0) {
      ::shutdown(fd, SHUT_WR);
      ::close(fd);
    }
  }
  ::shutdown(listener, SHUT_RDWR);
  // The receiver writes `result` by reference, so it must be joined before the listener is closed
  // and the result returned.
  receiver.join();
  ::close(listener);
  result.ok = sent_all;
  return result;
}

// Two namespaces with valmor-tap between them: the adapter in the host
// namespace, the phone's interface (192.168.1.1) in the phone's.
class ValmorTapNetns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "TAP interfaces and network namespaces need root";
    if (::access("/dev/net/tun", F_OK) != 0) GTEST_SKIP() << "no /dev/net/tun";
    if (Shell("command -v ip >/dev/null") != 0) GTEST_SKIP() << "ip (iproute2) missing";
    // Fresh namespaces per test. TearDown deletes them, with whatever interfaces are left in them.
    m_host = std::make_unique<Namespace>(Unique("h"));
    m_phone = std::make_unique<Namespace>(Unique("p"));
    ASSERT_TRUE(m_host->ok() && m_phone->ok());
    m_ifname = Unique("a");
    // valmor-tap's stderr goes here, so failed assertions can print it.
    m_stderr = ::testing::TempDir() + m_ifname + ".err";
  }
  void TearDown() override {
    // The valmor-tap process is stopped first, while the namespaces it works in still exist.
    m_tap.reset();
    m_phone.reset();
    m_host.reset();
  }

  // Starts valmor-tap with `extra` options and addresses both ends.
  void StartTap(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {
        "ip",     "netns",         "exec",          m_host->name(),   kValmorTap, "--ifname",
        m_ifname, "--phone-netns", m_phone->name(), "--phone-ifname", "eth0"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    m_tap = std::make_unique<Process>(argv, m_stderr);
    // The "<ifname> ready" line on stdout is the only readiness signal. The phone's address is
    // added only after it, because eth0 in the phone's namespace exists only while valmor-tap runs
    // (see the halt test).
    ASSERT_EQ(m_tap->ReadLine(), m_ifname + " ready") << ReadFile(m_stderr);
    ASSERT_EQ(m_phone->Ip("addr add 192.168.1.1/24 dev eth0"), 0);
  }
  // Kept apart from StartTap so the mivo-cli tests can leave addressing the adapter to mivo-cli.
  void AddressHost() { ASSERT_EQ(m_host->Ip("addr add 192.168.1.2/24 dev " + m_ifname), 0); }

  // A second valmor-tap invocation, run in the host namespace, prints the running instance's
  // counters.
  std::map<std::string, uint64_t> Stats() {
    return ParseStats(m_host->Exec(kValmorTap + " --stats --ifname " + m_ifname));
  }

  std::unique_ptr<Namespace> m_host;
  std::unique_ptr<Namespace> m_phone;
  std::string m_ifname;
  std::string m_stderr;
  std::unique_ptr<Process> m_tap;
};

TEST_F(ValmorTapNetns, InterfaceTakesTheDriversAddressAliasAndMtu) {
  StartTap({"--network-address", "02:00:00:00:58:02"});
  const std::string link = m_host->Exec("ip -d link show dev " + m_ifname);
  EXPECT_NE(link.find("link/ether 02:00:00:00:58:02"), std::string::npos) << link;
  EXPECT_NE(link.find("alias Velto 5837 USB Ethernet Adapter"), std::string::npos) << link;
  EXPECT_NE(link.find("mtu 1500"), std::string::npos) << link;
  EXPECT_NE(link.find("LOWER_UP"), std::string::npos) << link;  // carrier on
  // The same device_state the binding tests expect after a successful start.
  EXPECT_EQ(Stats()["device_state"], 5u);
}

TEST_F(ValmorTapNetns, SetupFailuresSayWhatFailed) {
  StartTap();
  // The name is taken now: a second instance refuses to start.
  Process second({"ip", "netns", "exec", m_host->name(), kValmorTap, "--ifname", m_ifname,
                  "--phone-netns", m_phone->name()},
                 m_stderr + "2");
  // EOF without a ready line: the instance exited during setup.
  EXPECT_EQ(second.ReadLine(), "");
  EXPECT_EQ(second.Stop(0), 1);
  EXPECT_NE(ReadFile(m_stderr + "2").find("is already taken"), std::string::npos)
      << ReadFile(m_stderr + "2");
  // Run in the test's own namespace with a fresh interface name, so the only thing wrong is the
  // phone namespace.
  Process no_ns({kValmorTap, "--ifname", Unique("x"), "--phone-netns", "no-such-ns-" + m_ifname},
                m_stderr + "3");
  EXPECT_EQ(no_ns.ReadLine(), "");
  EXPECT_EQ(no_ns.Stop(0), 1);
  EXPECT_NE(ReadFile(m_stderr + "3").find("no network namespace"), std::string::npos);
}

// Every payload size from 0 to 1472 bytes: frames of 42 to 1514 bytes both
// ways, so the bulk-out pad rule wraps (33 + L modulo 64 from 61 to 63) and
// needs no pad (50 to 60), and the packet-change rule changes packets.
TEST_F(ValmorTapNetns, PingOfEverySizeGoesThroughWithoutLoss) {
  if (Shell("command -v ping >/dev/null") != 0) GTEST_SKIP() << "ping (iputils-ping) missing";
  StartTap();
  AddressHost();
  // Each size gets one request with two seconds for an answer. A size is printed only when ping
  // failed.
  const std::string failures = m_host->Exec(
      "sh -c 'for s in $(seq 0 1472); do ping -n -q -c 1 -W 2 -s $s 192.168.1.1 >/dev/null "
      "|| echo $s; done'");
  EXPECT_EQ(failures, "") << "sizes without an answer";
  auto stats = Stats();
  // 1473 is the number of sizes from 0 to 1472, one request and one reply each.
  EXPECT_GE(stats["xmit_ok"], 1473u);
  EXPECT_GE(stats["rcv_ok"], 1473u);
  EXPECT_EQ(stats["xmit_error"], 0u);
  EXPECT_EQ(stats["rcv_error"], 0u);
  EXPECT_GT(stats["bulk_out_pad_none"], 0u);
  EXPECT_GT(stats["bulk_out_pad_wrapped"], 0u);
  EXPECT_GT(stats["bulk_out_changed_packets"], 0u);
  EXPECT_GT(stats["bulk_out_first_packet_marker"], 0u);
  EXPECT_GE(stats["bulk_in_transfers"], 1473u);
  EXPECT_GT(stats["bulk_in_padded"], 0u);
}

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
// 16 MiB instead of 64 MiB keeps the sanitizer builds' run time bounded.
constexpr uint64_t kTransferBytes = 16ull << 20;  // the sanitizers slow every frame down
#else
constexpr uint64_t kTransferBytes = 64ull << 20;
#endif

TEST_F(ValmorTapNetns, TcpTransferSurvivesFailedTransfersIntact) {
  // TCP resends what the injected failures lose. The counters below prove that failures and pipe
  // resets did happen, and the equal hashes prove the stream still arrived whole.
  StartTap({"--fail-bulk-in", "200", "--fail-bulk-out", "200"});
  AddressHost();
  const Transfer transfer = RunTransfer(m_host->name(), m_phone->name(), kTransferBytes);
  EXPECT_TRUE(transfer.ok);
  EXPECT_EQ(transfer.received, kTransferBytes);
  EXPECT_EQ(transfer.received_hash, transfer.sent_hash);
  auto stats = Stats();
  EXPECT_GT(stats["xmit_error"], 0u);
  EXPECT_GT(stats["rcv_error"], 0u);
  EXPECT_GT(stats["reset_pipe_out"], 0u);
  EXPECT_GT(stats["reset_pipe_in"], 0u);
  EXPECT_EQ(stats["device_state"], 5u);
}

TEST_F(ValmorTapNetns, SigtermDuringATransferHaltsWithinTwoSeconds) {
  StartTap();
  AddressHost();
  std::atomic<bool> stop{false};
  // 2^40 bytes never finishes. A patience of 1 s makes both ends give up soon after the halt stops
  // all traffic, and `stop` ends the sender once set.
  std::thread traffic([&] { RunTransfer(m_host->name(), m_phone->name(), 1ull << 40, &stop, 1); });
  std::this_thread::sleep_for(1s);
  // More than 100 frames sent in the first second shows frames are in flight when SIGTERM arrives.
  EXPECT_GT(Stats()["xmit_ok"], 100u);
  const auto start = Clock::now();
  EXPECT_EQ(m_tap->Stop(SIGTERM), 0);
  const auto took = Clock::now() - start;
  stop = true;
  traffic.join();
  EXPECT_LT(took, 2s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  // Any sanitizer report would be in valmor-tap's stderr.
  EXPECT_EQ(ReadFile(m_stderr).find("Sanitizer"), std::string::npos) << ReadFile(m_stderr);
  // Both interfaces must be gone once valmor-tap exits.
  EXPECT_NE(m_host->Ip("link show dev " + m_ifname), 0);
  EXPECT_NE(m_phone->Ip("link show dev eth0"), 0);
}

// phonesim as the phone on its own address in the phone's namespace.
std::unique_ptr<Process> StartPhonesim(const Namespace& phoneSide, const std::string& log) {
  auto phone = std::make_unique<Process>(
      std::vector<std::string>{"ip", "netns", "exec", phoneSide.name(), kPhonesim, "--allow-remote",
                               "--listen", "192.168.1.1:5001"},
      log);
  // Polls up to 100 × 50 ms = 5 s for a listening socket on port 5001. On nullptr, the Process is
  // destroyed and phonesim stopped.
  for (int i = 0; i < 100; ++i) {
    if (!phoneSide.Exec("ss -Hltn 'sport = :5001'").empty()) return phone;
    std::this_thread::sleep_for(50ms);
  }
  return nullptr;
}

// mivo-cli as a user runs it, without endpoint overrides.
const std::string kPlainCli = "env -u MIVO_PHONE_ADDRESS -u MIVO_PHONE_PORT -u MIVO_TFTP_PORT ";

// mivo-cli without endpoint overrides finds the adapter by its alias, gives it
// 192.168.1.2 and reaches phonesim at 192.168.1.1 through the driver.
TEST_F(ValmorTapNetns, MivoCliConnectsThroughTheAdapter) {
  if (kPhonesim.empty() || kMivoCli.empty()) GTEST_SKIP() << "phonesim or mivo-cli not built";
  StartTap();
  const auto phone = StartPhonesim(*m_phone, m_stderr + ".phonesim");
  ASSERT_TRUE(phone) << ReadFile(m_stderr + ".phonesim");
  // 2>&1 and the appended echo put mivo-cli's messages and exit status into the captured text.
  const std::string out = m_host->Exec(kPlainCli + kMivoCli + " connect 2>&1; echo \"exit $?\"");
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
  EXPECT_NE(out.find("MAC address: 02:00:00:00:58:37"), std::string::npos) << out;
  // AddressHost is not called here, so this address can only have come from mivo-cli.
  EXPECT_NE(m_host->Exec("ip -4 -o addr show dev " + m_ifname).find("192.168.1.2/24"),
            std::string::npos);
  auto stats = Stats();
  EXPECT_GT(stats["xmit_ok"], 0u);
  EXPECT_GT(stats["rcv_ok"], 0u);
}

// The main job through the adapter: a configuration file exported to the phone over the
// command channel and TFTP, and imported back; the edited value makes the round trip.
TEST_F(ValmorTapNetns, ExportAndImportGoThroughTheAdapter) {
  if (kPhonesim.empty() || kMivoCli.empty()) GTEST_SKIP() << "phonesim or mivo-cli not built";
  StartTap();
  const auto phone = StartPhonesim(*m_phone, m_stderr + ".phonesim");
  ASSERT_TRUE(phone) << ReadFile(m_stderr + ".phonesim");
  // Files go beside the stderr file in the test's temporary folder.
  const std::string file = m_stderr + ".PhoneCNF.txt";
  const std::string back = m_stderr + ".back.txt";
  // No store at this path: the administrator password is the default one. The history
  // goes to a folder of the test's own, never the user's.
  const std::string cli = kPlainCli + "MIVO_ADMIN_STORE=" + m_stderr +
                          ".no-store MIVO_STATE_DIR=" + m_stderr + ".state " + kMivoCli;
  // Runs outside both namespaces; making the default file needs no network.
  ASSERT_EQ(Shell(kMivoCli + " defaults -o " + file), 0);
  // The replacement ends in \r, so the line keeps the file's CRLF ending, which the check after
  // the import relies on.
  ASSERT_EQ(Shell("sed -i 's/^Prof1_Name=.*/Prof1_Name=ThroughTap\r/' " + file), 0);
  const std::string exported =
      m_host->Exec(cli + " export " + file + " --password tarbu --yes 2>&1; echo \"exit $?\"");
  ASSERT_NE(exported.find("exit 0"), std::string::npos) << exported;
  const std::string imported =
      m_host->Exec(cli + " import -o " + back + " --password tarbu 2>&1; echo \"exit $?\"");
  ASSERT_NE(imported.find("exit 0"), std::string::npos) << imported;
  // The edited value coming back proves the export reached the phone and the import read it back.
  EXPECT_NE(ReadFile(back).find("Prof1_Name=ThroughTap\r\n"), std::string::npos) << ReadFile(back);
  auto stats = Stats();
  EXPECT_GT(stats["rcv_ok"], 60u);  // the settings text came through in TFTP blocks
}

}  // namespace
}  // namespace valmor::tap::test
