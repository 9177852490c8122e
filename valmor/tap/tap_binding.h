#pragma once

// The network stack side of the host layer on a Linux TAP interface: frames
// the kernel sends on the interface go to the driver's send handler, the
// driver's receive indications are written to the interface, its media
// indications set the carrier, and its address, description and frame size
// become the interface's MAC address, alias and MTU.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/ndis.h"
#include "tap/tap_io.h"

namespace valmor::tap {

// The adapter's configuration as the registry would hold it.
struct TapConfig {
  std::u16string driver_desc = u"Velto 5837 USB Ethernet Adapter";  // "DriverDesc"
  std::optional<std::vector<uint8_t>> network_address;              // the network address override
  std::optional<uint32_t> dbg_level;                                // "DbgLevel"
};

// The driver's statistics and state, as its query handler answers them.
struct AdapterStats {
  uint32_t xmit_ok = 0;
  uint32_t rcv_ok = 0;
  uint32_t xmit_error = 0;
  uint32_t rcv_error = 0;
  uint32_t rcv_no_buffer = 0;
  uint32_t media_connect_status = 1;  // 0 connected
  uint8_t device_state = 0;
};

class TapBinding : public host::NdisWrapper, public host::NdisPort {
 public:
  // Packets the binding owns for frames on their way to the device; when all
  // are with the driver, reading from the interface waits (the kernel queues
  // or drops, as with any slow adapter).
  static constexpr size_t kPoolPackets = 64;
  static constexpr size_t kRefillLevel = kPoolPackets / 2;
  // Frames handed to one send-packets call at most; the driver's
  // OID_GEN_MAXIMUM_SEND_PACKETS lowers it.
  static constexpr uint32_t kMaxSendBatch = 8;

  // `io` and `device` must outlive the binding.
  TapBinding(TapIo& io, host::UsbDevice& device, TapConfig config);
  ~TapBinding() override;  // Stop()
  TapBinding(const TapBinding&) = delete;
  TapBinding& operator=(const TapBinding&) = delete;

  // Loads the driver (driver entry, then its initialize handler), then gives
  // the interface the driver's current address, description and frame size
  // and brings it up. Returns an empty string on success, else what failed;
  // after a failure the driver is not loaded (or is halted again).
  std::string Start();
  // Starts the thread that hands frames read from the interface to the
  // driver's send handler, up to kMaxSendBatch per call.
  void StartForwarding();
  // Stops forwarding and halts the driver. Afterwards every packet is back,
  // the driver's threads are joined and nothing touches `io` any more.
  void Stop();

  // Any thread while started; zeroes when the driver is not loaded.
  AdapterStats Stats();
  // A set request to the driver, as a protocol would send it; any thread
  // while started. Returns the driver's status.
  host::NtStatus SetInformation(host::NdisOid oid, std::span<const uint8_t> data);
  uint64_t FramesWritten() const { return m_frames_written; }
  uint64_t WriteFailures() const { return m_write_failures; }
  size_t FreePackets();

  // NdisWrapper.
  host::NtStatus RegisterMiniport(const host::MiniportCharacteristics& chars) override;

  // NdisPort.
  void SetAttributes(host::NdisHandle context, uint32_t flags,
                     host::NdisInterfaceType type) override;
  void SendComplete(host::NdisPacket* packet, host::NtStatus status) override;
  void EthIndicateReceive(host::NdisHandle receive_context, const uint8_t* header,
                          uint32_t header_size, const uint8_t* lookahead, uint32_t lookahead_size,
                          uint32_t packet_size) override;
  void EthIndicateReceiveComplete() override {}
  void IndicateStatus(host::NtStatus status, const void* buffer, uint32_t size) override;
  void IndicateStatusComplete() override {}
  host::NtStatus OpenConfiguration() override;
  host::NtStatus ReadConfigurationInteger(std::string_view keyword, uint32_t* value) override;
  host::NtStatus ReadNetworkAddress(std::vector<uint8_t>* address) override;
  host::NtStatus ReadConfigurationString(std::string_view keyword, std::u16string* value) override;
  void CloseConfiguration() override {}
  host::DeviceProperties QueryDeviceProperties() override;
  bool IsWdmVersionAvailable(uint8_t major, uint8_t minor) override;

 private:
  static constexpr uint32_t kFrameBuffer =
      1518;  // a longer frame is cut, and refused by the driver

  struct PoolPacket {
    host::NdisPacket packet;
    std::array<uint8_t, kFrameBuffer> bytes{};
  };

  host::NtStatus QueryRaw(host::NdisOid oid, void* buffer, uint32_t length, uint32_t* written);
  uint32_t QueryU32(host::NdisOid oid);
  std::string ConfigureInterface();
  void ForwardLoop();
  // A free packet; with `wait`, blocks until one is back or Stop begins.
  PoolPacket* TakeFree(bool wait);
  void GiveBack(PoolPacket* packet);

  TapIo& m_io;
  host::UsbDevice& m_device;
  TapConfig m_config;
  host::MiniportCharacteristics m_chars;
  std::atomic<host::NdisHandle> m_context{nullptr};

  std::vector<std::unique_ptr<PoolPacket>> m_pool;
  std::mutex m_pool_mutex;
  std::condition_variable m_pool_changed;
  std::vector<PoolPacket*> m_free;  // under m_pool_mutex

  std::atomic<bool> m_stopping{false};
  uint32_t m_send_batch = kMaxSendBatch;  // set by Start, read by the forwarder
  std::thread m_forwarder;

  // Receive side: used by the driver's RXThread only.
  std::array<uint8_t, kFrameBuffer> m_rx_frame{};
  std::atomic<uint64_t> m_frames_written{0};
  std::atomic<uint64_t> m_write_failures{0};
};

}  // namespace valmor::tap
