#pragma once

// The descriptor and interface operations the TAP binding needs, as a port:
// TunDevice does them on a Linux TAP interface, tests with a fake.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace valmor::tap {

class TapIo {
 public:
  virtual ~TapIo() = default;

  // Reads one frame into `buffer` without blocking. Returns its length, 0 when
  // no frame waits, -1 when the interface failed.
  virtual int ReadFrame(std::span<uint8_t> buffer) = 0;
  // Blocks until a frame waits, Interrupt is called or `timeout_ms` passes.
  // Returns false on time-out or interruption.
  virtual bool WaitReadable(int timeout_ms) = 0;
  // Ends a WaitReadable of another thread (and every later one) at once.
  virtual void Interrupt() = 0;
  // Writes one frame made of `head` followed by `tail`. Returns false when the
  // interface refused it (the frame is lost, as on a wire).
  virtual bool WriteFrame(std::span<const uint8_t> head, std::span<const uint8_t> tail) = 0;

  // Interface settings. Each returns false when the system refused it.
  virtual bool SetCarrier(bool on) = 0;
  virtual bool SetMacAddress(std::span<const uint8_t, 6> mac) = 0;
  virtual bool SetAlias(std::string_view alias) = 0;
  virtual bool SetMtu(uint32_t mtu) = 0;
  virtual bool SetUp() = 0;
};

}  // namespace valmor::tap
