#pragma once

// TapIo on a Linux TAP interface made through /dev/net/tun. The interface
// lives as long as the object: closing the descriptor removes it.

#include <memory>
#include <string>

#include "tap/tap_io.h"

namespace valmor::tap {

class TunDevice : public TapIo {
 public:
  // Creates the TAP interface `name` (frames without packet information,
  // carrier off, interface down) in the network namespace `netns` (a name
  // under /run/netns, as `ip netns add` makes them; empty: the caller's own).
  // The calling thread returns to its own namespace before this returns.
  // Returns null with `*error` saying what failed: not root, no
  // /dev/net/tun, no such namespace, name too long or already taken.
  static std::unique_ptr<TunDevice> Create(const std::string& name, const std::string& netns,
                                           std::string* error);
  ~TunDevice() override;
  TunDevice(const TunDevice&) = delete;
  TunDevice& operator=(const TunDevice&) = delete;

  const std::string& name() const { return m_name; }

  int ReadFrame(std::span<uint8_t> buffer) override;
  bool WaitReadable(int timeout_ms) override;
  void Interrupt() override;
  bool WriteFrame(std::span<const uint8_t> head, std::span<const uint8_t> tail) override;
  bool SetCarrier(bool on) override;
  bool SetMacAddress(std::span<const uint8_t, 6> mac) override;
  bool SetAlias(std::string_view alias) override;
  bool SetMtu(uint32_t mtu) override;
  bool SetUp() override;

 private:
  TunDevice() = default;

  std::string m_name;
  int m_index = 0;
  int m_fd = -1;    // /dev/net/tun, non-blocking
  int m_sock = -1;  // datagram socket in the interface's namespace, for interface ioctls
  int m_nl = -1;    // rtnetlink socket in that namespace, for the alias
  int m_wake = -1;  // eventfd that Interrupt sets
};

}  // namespace valmor::tap
