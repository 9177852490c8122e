#pragma once

// The simulated device's far end on a TAP interface (the phone's side):
// frames the device decodes from bulk-out transfers are written to the
// interface, frames read from it go to the device's bulk-in queue.

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

#include "sim/sim_device.h"
#include "tap/tap_io.h"

namespace valmor::tap {

class PhoneSide : public sim::FarEnd {
 public:
  // `io` and `device` must outlive this object. Sets itself as the device's
  // far end; the destructor stops and unsets it.
  PhoneSide(TapIo& io, sim::SimDevice& device);
  ~PhoneSide() override;
  PhoneSide(const PhoneSide&) = delete;
  PhoneSide& operator=(const PhoneSide&) = delete;

  // Starts reading the interface; Stop ends and joins the reader.
  void Start();
  void Stop();

  // Runs with the device's lock held; never calls back into the device.
  void Transmit(std::span<const uint8_t> frame) override;

 private:
  void ReadLoop();

  TapIo& m_io;
  sim::SimDevice& m_device;
  std::atomic<bool> m_stopping{false};
  std::array<uint8_t, 2048> m_frame{};
  std::thread m_reader;
};

}  // namespace valmor::tap
