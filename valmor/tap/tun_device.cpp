/*
 * Creates a Linux TAP interface through /dev/net/tun, optionally inside a network namespace named
 * under /run/netns, and provides frame I/O and link settings on it. Create checks the name, the
 * device node and root, then moves the calling thread into the namespace with NamespaceVisit.
 * While there it opens the tun descriptor, a datagram socket and an rtnetlink socket, so later
 * ioctls and netlink requests act on that namespace. It then hands them to the object, which
 * closes them on destruction. Reads never block: WaitReadable polls the tun descriptor together
 * with an eventfd that Interrupt writes, so another thread can wake a waiter.
 */
#include "tap/tun_device.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace valmor::tap {
namespace {

// Closes a descriptor at scope end unless released.
class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  // Leaves -1 behind so the destructor no longer closes the descriptor; Create releases only after
  // every step has succeeded.
  int release() { return std::exchange(m_fd, -1); }
  void reset(int fd) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd;
};

// Runs the calling thread in another network namespace until destroyed.
class NamespaceVisit {
 public:
  // With an empty name the thread stays where it is and the destructor does nothing, because
  // m_entered stays false.
  bool Enter(const std::string& netns, std::string* error) {
    if (netns.empty()) return true;
    // setns switches only the calling thread, so the handle to return to must be this thread's own
    // namespace.
    m_home.reset(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC));
    Fd target(::open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC));
    if (m_home.get() < 0 || target.get() < 0) {
      *error = "no network namespace " + netns + " (make it with ip netns add " + netns + ")";
      return false;
    }
    if (::setns(target.get(), CLONE_NEWNET) != 0) {
      *error = "cannot enter network namespace " + netns + ": " + std::strerror(errno);
      return false;
    }
    // Set only after setns succeeded, so the destructor switches back only if the thread actually
    // left.
    m_entered = true;
    return true;
  }
  ~NamespaceVisit() {
    // The result is ignored because a destructor cannot report it.
    if (m_entered) ::setns(m_home.get(), CLONE_NEWNET);
  }

 private:
  Fd m_home;
  bool m_entered = false;
};

ifreq Request(const std::string& name) {
  ifreq request{};
  // Copies at most IFNAMSIZ-1 characters into the zeroed struct, so the name always stays
  // terminated.
  std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
  return request;
}

}  // namespace

std::unique_ptr<TunDevice> TunDevice::Create(const std::string& name, const std::string& netns,
                                             std::string* error) {
  if (name.empty() || name.size() >= IFNAMSIZ) {
    *error = "interface name '" + name + "' must have 1 to 15 characters";
    return nullptr;
  }
  if (::access("/dev/net/tun", F_OK) != 0) {
    *error = "no /dev/net/tun (the tun module is not loaded)";
    return nullptr;
  }
  if (::geteuid() != 0) {
    *error = "must run as root: creating TAP interface " + name + " needs CAP_NET_ADMIN";
    return nullptr;
  }
  // Must outlive every open and socket call below, because descriptors and sockets belong to the
  // namespace they were created in; the destructor returns the thread on every exit path.
  NamespaceVisit visit;
  if (!visit.Enter(netns, error)) return nullptr;
  const std::string where = netns.empty() ? "" : " in network namespace " + netns;
  // Runs inside the target namespace, so it finds names taken there rather than in the caller's
  // namespace.
  if (::if_nametoindex(name.c_str()) != 0) {
    *error = "interface name " + name + " is already taken" + where;
    return nullptr;
  }
  // Non-blocking, so ReadFrame returns at once and waiting is left to WaitReadable.
  Fd fd(::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    *error = std::string("cannot open /dev/net/tun: ") + std::strerror(errno);
    return nullptr;
  }
  ifreq request = Request(name);
  // With IFF_NO_PI, reads and writes carry bare Ethernet frames with no packet-information prefix.
  request.ifr_flags = IFF_TAP | IFF_NO_PI;
  if (::ioctl(fd.get(), TUNSETIFF, &request) != 0) {
    // Saved before building the message, since the string operations may change errno.
    const int e = errno;
    *error = "cannot create TAP interface " + name + where + ": " +
             (e == EBUSY || e == EEXIST ? "the name is already taken" : std::strerror(e));
    return nullptr;
  }
  Fd sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  Fd nl(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  // Looked up after TUNSETIFF, when the interface exists; SetAlias addresses the link by this
  // index.
  const int index = static_cast<int>(::if_nametoindex(name.c_str()));
  if (sock.get() < 0 || nl.get() < 0 || wake.get() < 0 || index == 0) {
    *error = "cannot set up TAP interface " + name + ": " + std::strerror(errno);
    return nullptr;
  }
  auto device = std::unique_ptr<TunDevice>(new TunDevice());
  device->m_name = name;
  device->m_index = index;
  // Every Fd above still owns its descriptor up to here, so any earlier return closes whatever was
  // opened.
  device->m_fd = fd.release();
  device->m_sock = sock.release();
  device->m_nl = nl.release();
  device->m_wake = wake.release();
  device->SetCarrier(false);  // until the driver indicates media connect
  return device;
}

TunDevice::~TunDevice() {
  for (int fd : {m_wake, m_nl, m_sock, m_fd}) {
    if (fd >= 0) ::close(fd);
  }
}

int TunDevice::ReadFrame(std::span<uint8_t> buffer) {
  // Returns the byte count; 0 also stands for no frame ready (EAGAIN) or an interrupted call, and
  // -1 for any other error.
  const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
  if (n >= 0) return static_cast<int>(n);
  return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

bool TunDevice::WaitReadable(int timeout_ms) {
  pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
  // A timeout and a poll error both give false.
  if (::poll(fds, 2, timeout_ms) <= 0) return false;
  if ((fds[1].revents & POLLIN) != 0) return false;  // interrupted; stays set
  return (fds[0].revents & POLLIN) != 0;
}

void TunDevice::Interrupt() {
  // An eventfd write must be exactly 8 bytes; it adds 1 to the counter, which nothing here reads
  // back.
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
}

bool TunDevice::WriteFrame(std::span<const uint8_t> head, std::span<const uint8_t> tail) {
  // The frame can arrive in two pieces without being copied together; the const_cast only
  // satisfies iovec, and writev reads the data.
  iovec parts[2] = {{const_cast<uint8_t*>(head.data()), head.size()},
                    {const_cast<uint8_t*>(tail.data()), tail.size()}};
  const ssize_t n = ::writev(m_fd, parts, tail.empty() ? 1 : 2);
  // A short write counts as failure, because the whole frame must go in one call.
  return n == static_cast<ssize_t>(head.size() + tail.size());
}

bool TunDevice::SetCarrier(bool on) {
  int carrier = on ? 1 : 0;
  // The carrier is set on the tun descriptor, not through the interface socket.
  return ::ioctl(m_fd, TUNSETCARRIER, &carrier) == 0;
}

bool TunDevice::SetMacAddress(std::span<const uint8_t, 6> mac) {
  ifreq request = Request(m_name);
  request.ifr_hwaddr.sa_family = ARPHRD_ETHER;
  std::memcpy(request.ifr_hwaddr.sa_data, mac.data(), 6);
  return ::ioctl(m_sock, SIOCSIFHWADDR, &request) == 0;
}

bool TunDevice::SetMtu(uint32_t mtu) {
  ifreq request = Request(m_name);
  request.ifr_mtu = static_cast<int>(mtu);
  return ::ioctl(m_sock, SIOCSIFMTU, &request) == 0;
}

bool TunDevice::SetUp() {
  ifreq request = Request(m_name);
  // Read-modify-write keeps every other flag as it was and only adds IFF_UP.
  if (::ioctl(m_sock, SIOCGIFFLAGS, &request) != 0) return false;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  return ::ioctl(m_sock, SIOCSIFFLAGS, &request) == 0;
}

bool TunDevice::SetAlias(std::string_view alias) {
  // RTM_SETLINK with IFLA_IFALIAS, acknowledged.
  struct {
    nlmsghdr header;
    ifinfomsg info;
    char attributes[512];
  } message{};
  // Capped so that the alias, its terminating zero and the attribute header fit well within the
  // 512-byte attribute area.
  if (alias.size() > 255) alias = alias.substr(0, 255);
  message.header.nlmsg_type = RTM_SETLINK;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
  message.header.nlmsg_seq = 1;
  message.info.ifi_family = AF_UNSPEC;
  message.info.ifi_index = m_index;
  auto* attribute = reinterpret_cast<rtattr*>(message.attributes);
  attribute->rta_type = IFLA_IFALIAS;
  // The +1 covers the terminating zero, which is present because the message is zero-initialised.
  attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(alias.size() + 1));
  std::memcpy(RTA_DATA(attribute), alias.data(), alias.size());
  // For the alias "eth": RTA_LENGTH(4) = 8, RTA_ALIGN(8) = 8, NLMSG_LENGTH(16) = 32, giving 40
  // bytes.
  message.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg)) + RTA_ALIGN(attribute->rta_len);
  if (::send(m_nl, &message, message.header.nlmsg_len, 0) < 0) return false;
  char reply[1024];
  // The socket is blocking, so this waits for the kernel's acknowledgement; the reply is matched
  // by type only, not by sequence number.
  const ssize_t n = ::recv(m_nl, reply, sizeof reply, 0);
  if (n < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr)))) return false;
  const auto* header = reinterpret_cast<const nlmsghdr*>(reply);
  if (header->nlmsg_type != NLMSG_ERROR) return false;
  // An NLMSG_ERROR with error 0 is the acknowledgement; any failure carries a negative errno.
  return static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error == 0;
}

}  // namespace valmor::tap
