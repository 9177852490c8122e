#include "tap/phone_side.h"

#include <chrono>

namespace valmor::tap {

PhoneSide::PhoneSide(TapIo& io, sim::SimDevice& device) : m_io(io), m_device(device) {
  m_device.SetFarEnd(this);
}

PhoneSide::~PhoneSide() {
  Stop();
  m_device.SetFarEnd(nullptr);
}

void PhoneSide::Start() {
  if (m_reader.joinable()) return;
  m_stopping = false;
  m_reader = std::thread([this] { ReadLoop(); });
}

void PhoneSide::Stop() {
  m_stopping = true;
  m_io.Interrupt();
  if (m_reader.joinable()) m_reader.join();
}

void PhoneSide::Transmit(std::span<const uint8_t> frame) { m_io.WriteFrame(frame, {}); }

void PhoneSide::ReadLoop() {
  using namespace std::chrono_literals;
  while (!m_stopping) {
    const int length = m_io.ReadFrame(m_frame);
    if (length <= 0) {
      m_io.WaitReadable(100);
      continue;
    }
    // While the driver takes no bulk-in transfers (recovery, halt) the
    // device's queue fills; a frame that finds no room in time is dropped
    // and counted by the device, as a device with full buffers would.
    m_device.ReceiveFromFarEnd(
        std::span<const uint8_t>(m_frame.data(), static_cast<size_t>(length)), 200ms);
  }
}

}  // namespace valmor::tap
