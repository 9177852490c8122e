#pragma once

#include <memory>
#include <string>
#include <vector>

struct nl_sock;

namespace mivo::link {

// A network interface as a bench port sees it.
struct InterfaceState {
  int index = 0;
  std::string name;      // "usb0"
  std::string alias;     // the adapter's description ("Velto 5837 USB ...")
  bool up = false;       // administratively up
  bool carrier = false;  // the lower layer is up: a phone is at the other end

  bool operator==(const InterfaceState&) const = default;
};

// The network interfaces of the namespace the process runs in, and their changes as they
// happen, through rtnetlink link notifications (libnl-route-3): an adapter plugged in, its
// alias set, its carrier gained or lost, the adapter gone. Qt-free: the caller waits for
// Descriptor() to become readable in its own loop and then calls Read(). One thread.
class LinkWatch {
 public:
  struct Change {
    InterfaceState state;
    bool removed = false;  // the interface is gone (state holds its index and name)
  };

  LinkWatch();
  ~LinkWatch();
  LinkWatch(const LinkWatch&) = delete;
  LinkWatch& operator=(const LinkWatch&) = delete;

  // False when the netlink sockets could not be opened; then nothing is ever read.
  bool IsOpen() const { return m_events != nullptr && m_dump != nullptr; }
  // Readable when notifications wait; -1 when not open.
  int Descriptor() const;

  // Every interface as it is now.
  std::vector<InterfaceState> Snapshot();
  // The notifications waiting, oldest first; never blocks. `lost` is set when the
  // kernel dropped notifications (the socket's buffer was full): the caller then takes a
  // new Snapshot() to know where it stands.
  std::vector<Change> Read(bool& lost);

 private:
  struct SocketDeleter {
    void operator()(nl_sock* socket) const;
  };
  std::unique_ptr<nl_sock, SocketDeleter> m_events;
  std::unique_ptr<nl_sock, SocketDeleter> m_dump;
};

// The target of the interface's sysfs link /sys/class/net/NAME/device, which names the
// device behind it ("../../../1-1.2:1.0" for a USB interface); empty when sysfs shows no
// device (veth and TAP interfaces have none) or the name cannot be an interface's.
std::string InterfaceDeviceLink(const std::string& name);

}  // namespace mivo::link
