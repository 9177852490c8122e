/*
 * Hosts the driver as both the wrapper it registers with and the port it calls back. Start runs
 * DriverEntry, which calls RegisterMiniport to store the handlers. It then runs initialize, which
 * calls SetAttributes to set m_context, and copies the driver's answers onto the TAP interface. A
 * non-null m_context is the loaded state shared by StartForwarding, Stats, SetInformation and the
 * query helpers; Stop clears it and halts. ForwardLoop reads frames into a fixed pool of packets
 * and hands them to send_packets, and SendComplete returns them to the pool. Receive indications
 * are written back to the interface.
 */
#include "tap/tap_binding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "miniport.h"
#include "oid.h"

namespace valmor::tap {

using namespace host;

// Each pool packet has one buffer over its own bytes, and its length is set per frame.
// ProtocolReserved[0] points back to the PoolPacket, so SendComplete can find its owner. The
// unique_ptrs keep every address fixed while m_pool grows.
TapBinding::TapBinding(TapIo& io, UsbDevice& device, TapConfig config)
    : m_io(io), m_device(device), m_config(std::move(config)) {
  m_pool.reserve(kPoolPackets);
  m_free.reserve(kPoolPackets);
  for (size_t i = 0; i < kPoolPackets; ++i) {
    auto packet = std::make_unique<PoolPacket>();
    packet->packet.buffers.push_back(NdisBuffer{packet->bytes.data(), 0});
    packet->packet.ProtocolReserved[0] = packet.get();
    m_free.push_back(packet.get());
    m_pool.push_back(std::move(packet));
  }
}

TapBinding::~TapBinding() { Stop(); }

std::string TapBinding::Start() {
  NtStatus status = valmor::DriverEntry(*this);
  if (status != NDIS_STATUS_SUCCESS) {
    char text[64];
    std::snprintf(text, sizeof text, "driver registration failed (status 0x%08X)", status);
    return text;
  }
  const NdisMedium media[] = {NdisMedium::k802_3};
  uint32_t selected = 0;
  // The context is set by SetAttributes during initialize.
  status = m_chars.initialize(&selected, media, 1, static_cast<NdisPort*>(this));
  if (status != NDIS_STATUS_SUCCESS) {
    // SetAttributes may already have stored a context. Clearing it keeps Stop from halting a
    // driver whose initialize failed.
    m_context = nullptr;
    char text[64];
    std::snprintf(text, sizeof text, "driver initialization failed (status 0x%08X)", status);
    return text;
  }
  std::string failure = ConfigureInterface();
  // The driver is loaded at this point, so Stop halts it and Start's failure contract holds.
  if (!failure.empty()) Stop();
  return failure;
}

std::string TapBinding::ConfigureInterface() {
  uint8_t mac[6] = {};
  uint32_t written = 0;
  if (QueryRaw(OID_802_3_CURRENT_ADDRESS, mac, sizeof mac, &written) != NDIS_STATUS_SUCCESS ||
      written != 6) {
    return "the driver gave no current address";
  }
  if (!m_io.SetMacAddress(std::span<const uint8_t, 6>(mac, 6))) {
    return "cannot set the interface's MAC address";
  }
  char description[256] = {};
  // The length passed is one less than the buffer, so the description stays NUL-terminated; the
  // alias itself uses the written length.
  if (QueryRaw(OID_GEN_VENDOR_DESCRIPTION, description, sizeof description - 1, &written) !=
      NDIS_STATUS_SUCCESS) {
    return "the driver gave no description";
  }
  if (written > 0 && !m_io.SetAlias(std::string_view(description, written))) {
    return "cannot set the interface's alias";
  }
  if (!m_io.SetMtu(QueryU32(OID_GEN_MAXIMUM_FRAME_SIZE))) return "cannot set the interface's MTU";
  // A failed query gives 0, which is raised to 1. An answer of 32 is lowered to kMaxSendBatch, 8.
  m_send_batch = std::clamp(QueryU32(OID_GEN_MAXIMUM_SEND_PACKETS), 1u, kMaxSendBatch);
  if (!m_io.SetUp()) return "cannot bring the interface up";
  return {};
}

void TapBinding::StartForwarding() {
  // Nothing starts without a loaded driver, and a second call does nothing.
  if (m_forwarder.joinable() || m_context == nullptr) return;
  m_stopping = false;
  m_forwarder = std::thread([this] { ForwardLoop(); });
}

void TapBinding::Stop() {
  {
    // m_stopping is set under the pool mutex so TakeFree's wait cannot check the predicate, miss
    // the flag and then sleep forever.
    std::lock_guard lock(m_pool_mutex);
    m_stopping = true;
  }
  m_pool_changed.notify_all();
  // Wakes a ReadFrame or WaitReadable in progress, so the forwarder can see m_stopping and exit.
  m_io.Interrupt();
  if (m_forwarder.joinable()) m_forwarder.join();
  // Halt completes every packet still queued, so the pool is whole afterwards.
  if (NdisHandle context = m_context.exchange(nullptr)) m_chars.halt(context);
}

TapBinding::PoolPacket* TapBinding::TakeFree(bool wait) {
  std::unique_lock lock(m_pool_mutex);
  // Once the pool ran dry, reading waits until half of it is back, so that
  // it is woken once for many completions, not for each.
  if (wait && m_free.empty()) {
    // With kPoolPackets 64 and all of them with the driver, the reader wakes only when the 32nd
    // packet comes back.
    m_pool_changed.wait(lock, [this] { return m_stopping || m_free.size() >= kRefillLevel; });
  }
  // Without `wait`, an empty pool returns null at once. Once Stop has begun, no packet is handed
  // out.
  if (m_free.empty() || m_stopping) return nullptr;
  PoolPacket* packet = m_free.back();
  m_free.pop_back();
  return packet;
}

void TapBinding::GiveBack(PoolPacket* packet) {
  bool refilled = false;
  {
    std::lock_guard lock(m_pool_mutex);
    m_free.push_back(packet);
    // Equality rather than >= means one notification, as the count goes from 31 to 32, not one on
    // every later return.
    refilled = m_free.size() == kRefillLevel;
  }
  if (refilled) m_pool_changed.notify_all();
}

size_t TapBinding::FreePackets() {
  std::lock_guard lock(m_pool_mutex);
  return m_free.size();
}

// Only the first TakeFree of a batch may block. Later ones do not, so a batch is sent as soon as
// either frames or free packets run out.
void TapBinding::ForwardLoop() {
  std::array<NdisPacket*, kMaxSendBatch> batch{};
  while (!m_stopping) {
    uint32_t count = 0;
    // Frames that wait already go in one call; the first one may wait for a
    // packet to come back from the driver.
    while (count < m_send_batch) {
      PoolPacket* packet = TakeFree(count == 0);
      if (packet == nullptr) break;
      const int length = m_io.ReadFrame(packet->bytes);
      if (length <= 0) {
        // When no frame was read, the packet goes back at once and whatever was gathered so far is
        // sent.
        GiveBack(packet);
        break;
      }
      packet->packet.buffers[0].length = static_cast<uint32_t>(length);
      packet->packet.status = NDIS_STATUS_SUCCESS;
      batch[count++] = &packet->packet;
    }
    if (count > 0) {
      // The driver keeps these packets until SendComplete returns each one to the pool.
      m_chars.send_packets(m_context, batch.data(), count);
    } else if (!m_stopping) {
      // Sleeps up to 100 ms for readability only when nothing was sent, so a busy interface is
      // never delayed.
      m_io.WaitReadable(100);
    }
  }
}

// QueryU32 gives 0 for any query that fails. device_state stays 0 unless its one-byte query
// succeeds.
AdapterStats TapBinding::Stats() {
  AdapterStats stats;
  if (m_context == nullptr) return stats;
  stats.xmit_ok = QueryU32(OID_GEN_XMIT_OK);
  stats.rcv_ok = QueryU32(OID_GEN_RCV_OK);
  stats.xmit_error = QueryU32(OID_GEN_XMIT_ERROR);
  stats.rcv_error = QueryU32(OID_GEN_RCV_ERROR);
  stats.rcv_no_buffer = QueryU32(OID_GEN_RCV_NO_BUFFER);
  stats.media_connect_status = QueryU32(OID_GEN_MEDIA_CONNECT_STATUS);
  uint8_t state = 0;
  uint32_t written = 0;
  if (QueryRaw(OID_VNET_DEVICE_STATE, &state, 1, &written) == NDIS_STATUS_SUCCESS) {
    stats.device_state = state;
  }
  return stats;
}

NtStatus TapBinding::SetInformation(NdisOid oid, std::span<const uint8_t> data) {
  NdisHandle context = m_context;
  if (context == nullptr) return NDIS_STATUS_FAILURE;
  // The set handler takes a non-const pointer, so the caller's bytes are copied into a buffer it
  // may change.
  std::vector<uint8_t> buffer(data.begin(), data.end());
  uint32_t read = 0;
  uint32_t needed = 0;
  return m_chars.set_information(context, oid, buffer.data(), static_cast<uint32_t>(buffer.size()),
                                 &read, &needed);
}

NtStatus TapBinding::QueryRaw(NdisOid oid, void* buffer, uint32_t length, uint32_t* written) {
  uint32_t needed = 0;
  *written = 0;
  NdisHandle context = m_context;
  if (context == nullptr) return NDIS_STATUS_FAILURE;
  return m_chars.query_information(context, oid, buffer, length, written, &needed);
}

// Copies only the bytes the driver wrote and leaves the rest zero. On little-endian, written 2
// with bytes {0x34, 0x12} gives 0x1234; a failed query gives 0.
uint32_t TapBinding::QueryU32(NdisOid oid) {
  uint8_t bytes[4] = {};
  uint32_t written = 0;
  QueryRaw(oid, bytes, sizeof bytes, &written);
  uint32_t value = 0;
  std::memcpy(&value, bytes, std::min<uint32_t>(written, 4));
  return value;
}

NtStatus TapBinding::RegisterMiniport(const MiniportCharacteristics& chars) {
  // Only major version 5 with these four handlers is accepted. transfer_data and set_information
  // are not checked here.
  if (chars.major_version != 5 || chars.initialize == nullptr || chars.halt == nullptr ||
      chars.send_packets == nullptr || chars.query_information == nullptr) {
    return NDIS_STATUS_FAILURE;
  }
  m_chars = chars;
  return NDIS_STATUS_SUCCESS;
}

void TapBinding::SetAttributes(NdisHandle context, uint32_t /*flags*/, NdisInterfaceType /*type*/) {
  // Called by the driver during initialize. This makes the binding count as loaded.
  m_context = context;
}

void TapBinding::SendComplete(NdisPacket* packet, NtStatus /*status*/) {
  // A frame the driver failed is lost, as on a wire; TCP sends it again.
  GiveBack(static_cast<PoolPacket*>(packet->ProtocolReserved[0]));
}

void TapBinding::EthIndicateReceive(NdisHandle receive_context, const uint8_t* header,
                                    uint32_t header_size, const uint8_t* lookahead,
                                    uint32_t lookahead_size, uint32_t packet_size) {
  bool written = false;
  // When the lookahead holds the whole packet, header and packet go out in one write. Otherwise
  // the frame is built in m_rx_frame. Example: header 14, lookahead 100, packet 1000. 114 bytes
  // are copied, transfer_data asks for 900 more at offset 100, and 114 plus the bytes transferred
  // are written. A frame longer than 1518 bytes is not written and counts as a write failure.
  if (lookahead_size >= packet_size) {
    written = m_io.WriteFrame(std::span<const uint8_t>(header, header_size),
                              std::span<const uint8_t>(lookahead, packet_size));
  } else if (header_size + packet_size <= m_rx_frame.size()) {
    // The rest of the frame comes from the driver's transfer-data handler.
    std::memcpy(m_rx_frame.data(), header, header_size);
    std::memcpy(m_rx_frame.data() + header_size, lookahead, lookahead_size);
    const uint32_t offset = header_size + lookahead_size;
    NdisPacket rest;
    rest.buffers.push_back(NdisBuffer{m_rx_frame.data() + offset, packet_size - lookahead_size});
    uint32_t transferred = 0;
    const NtStatus status = m_chars.transfer_data(&rest, &transferred, m_context, receive_context,
                                                  lookahead_size, packet_size - lookahead_size);
    if (status == NDIS_STATUS_SUCCESS) {
      written =
          m_io.WriteFrame(std::span<const uint8_t>(m_rx_frame.data(), offset + transferred), {});
    }
  }
  if (written) {
    ++m_frames_written;
  } else {
    ++m_write_failures;
  }
}

// Only the connect and disconnect statuses change the carrier; any other status is ignored.
void TapBinding::IndicateStatus(NtStatus status, const void* /*buffer*/, uint32_t /*size*/) {
  if (status == NDIS_STATUS_MEDIA_CONNECT) m_io.SetCarrier(true);
  if (status == NDIS_STATUS_MEDIA_DISCONNECT) m_io.SetCarrier(false);
}

NtStatus TapBinding::OpenConfiguration() { return NDIS_STATUS_SUCCESS; }

NtStatus TapBinding::ReadConfigurationInteger(std::string_view keyword, uint32_t* value) {
  // Only DbgLevel is answered, and only when --dbg-level was given; every other keyword fails.
  if (keyword != "DbgLevel" || !m_config.dbg_level) return NDIS_STATUS_FAILURE;
  *value = *m_config.dbg_level;
  return NDIS_STATUS_SUCCESS;
}

NtStatus TapBinding::ReadNetworkAddress(std::vector<uint8_t>* address) {
  // The address is passed on at whatever length it was parsed.
  if (!m_config.network_address) return NDIS_STATUS_FAILURE;
  *address = *m_config.network_address;
  return NDIS_STATUS_SUCCESS;
}

NtStatus TapBinding::ReadConfigurationString(std::string_view keyword, std::u16string* value) {
  if (keyword != "DriverDesc") return NDIS_STATUS_FAILURE;
  *value = m_config.driver_desc;
  return NDIS_STATUS_SUCCESS;
}

DeviceProperties TapBinding::QueryDeviceProperties() {
  // All three device interfaces come from the same device object.
  return DeviceProperties{&m_device, &m_device, &m_device};
}

// Reports every WDM version as available.
bool TapBinding::IsWdmVersionAvailable(uint8_t /*major*/, uint8_t /*minor*/) { return true; }

}  // namespace valmor::tap
