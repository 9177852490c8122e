/*
 * Simulates the phone's USB function under the driver: CallDriver takes each request packet under
 * m_mutex and answers descriptor, configuration, control, DFU, pipe-reset, port-reset and bulk
 * requests. Answers are queued by Finish and their completion routines run on StackThread with the
 * lock released, except in the inline modes, where CallDriver calls the routine itself. Bulk IN
 * keeps one pending request in m_pending_in and fills it from the m_bulk_in queue in PumpBulkIn,
 * which must run after anything that adds data, failures or a request. Tests inject faults, stalls
 * and DFU behaviour through setters, and read counters and records through the locked getters.
 */
#include "sim/sim_device.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "framing.h"

namespace valmor::sim {

using namespace host;

namespace {

// State numbers the DFU emulation reports in GETSTATE and GETSTATUS; m_dfu_state starts at, and
// each port reset returns it to, kDfuIdle.
constexpr uint8_t kDfuIdle = 2, kDfuDnloadSync = 3, kDfuDnbusy = 4, kDfuDnloadIdle = 5,
                  kDfuManifestSync = 6, kDfuError = 10;

// Maps the URB status to the request packet's status, for example USBD_STATUS_STALL_PID to
// STATUS_UNSUCCESSFUL.
NtStatus IrpStatusFor(UsbdStatus status) {
  if (status == USBD_STATUS_SUCCESS) return STATUS_SUCCESS;
  if (status == USBD_STATUS_CANCELED) return STATUS_CANCELLED;
  return STATUS_UNSUCCESSFUL;
}

}  // namespace

SimDevice::SimDevice() : m_thread([this] { StackThread(); }) {}

// m_stop is set under the lock, and all three condition variables are woken, so the stack thread,
// the Wait functions and a ReceiveFromFarEnd caller blocked for room all see it before the join.
// Completions still queued at that moment are not called.
SimDevice::~SimDevice() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  m_work.notify_all();
  m_far_end_room.notify_all();
  m_thread.join();
}

void SimDevice::StackThread() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    // The stack thread waits only on m_work and returns on m_stop even when completions are still
    // queued.
    m_work.wait(lock, [this] { return m_stop || !m_completions.empty(); });
    if (m_stop) return;
    // The completion is copied and popped before unlocking. While its routine runs, the packet is
    // neither pending nor queued, so Holds lets the routine submit it again.
    const Completion c = m_completions.front();
    m_completions.pop_front();
    c.irp->status = c.status;
    lock.unlock();
    // The routine may submit again or free the packet: nothing here touches
    // the packet after the call.
    c.irp->completion(c.irp, c.irp->context);
    m_changed.notify_all();
    lock.lock();
  }
}

// When the packet carries no URB, only its packet status is set; Finish is called under m_mutex
// and never calls the routine itself.
void SimDevice::Finish(Irp* irp, UsbdStatus urb_status) {
  if (irp->urb != nullptr) irp->urb->status = urb_status;
  m_completions.push_back(Completion{irp, IrpStatusFor(urb_status)});
  // The stack thread has a condition of its own, so that the many changes
  // that queue nothing (say a bulk-out transfer completed inline) never wake it.
  m_work.notify_one();
}

NtStatus SimDevice::CallDriver(Irp* irp) {
  std::unique_lock lock(m_mutex);
  // A port reset needs no URB; its answer is always queued by ResetPort, so the caller always sees
  // STATUS_PENDING.
  if (irp->code == Irp::Code::kResetPort) {
    ResetPort(irp);
    lock.unlock();
    m_changed.notify_all();
    return STATUS_PENDING;
  }
  Urb* urb = irp->urb;
  const bool bulk_out = urb->function == UrbFunction::kBulkTransfer && !urb->transfer_in;
  // Checked before any counting: a refused double submission changes neither m_bulk_in_submissions
  // nor m_pending_in, and it is never completed.
  if (urb->function == UrbFunction::kBulkTransfer && urb->transfer_in && Holds(irp)) {
    // A real stack would corrupt its request list; the device refuses it
    // and leaves the packet where it is.
    ++m_bulk_in_double_submissions;
    return STATUS_INVALID_PARAMETER;
  }
  if (urb->function == UrbFunction::kBulkTransfer && urb->transfer_in) {
    ++m_bulk_in_submissions;
    // Only one bulk-in request is pending at a time; every bulk-in request takes this path, so
    // HandleUrb only ever sees bulk-out transfers.
    m_pending_in = irp;
    PumpBulkIn();
  } else if (bulk_out && m_hold_out) {
    // The held transfer stays unanswered until HoldBulkOut(false), CancelIrp or a port reset.
    m_held_out = irp;
  } else if ((bulk_out && m_inline_out) || (!bulk_out && m_inline_control)) {
    // Completed before the call returns, on the caller's thread, as a USB
    // stack may do; the completion routine runs without the device's lock.
    // A bridged frame goes to the far end after the unlock, so that bulk-in
    // is not held up by the far end's write; the buffer it lies in stays
    // untouched until this transfer completes, below.
    std::span<const uint8_t> bridged;
    FarEnd* far_end = m_far_end;
    const UsbdStatus status = bulk_out ? HandleBulkOut(urb, &bridged) : HandleUrb(irp);
    urb->status = status;
    irp->status = IrpStatusFor(status);
    // Lets a frame looped back by this transfer complete a pending bulk-in request before the
    // unlock; its completion still runs later on the stack thread.
    PumpBulkIn();
    lock.unlock();
    m_changed.notify_all();
    if (!bridged.empty()) far_end->Transmit(bridged);
    // The status is read before the routine runs, because the routine may free or resubmit the
    // packet.
    const NtStatus result = irp->status;
    irp->completion(irp, irp->context);
    return result;
  } else {
    Finish(irp, HandleUrb(irp));
    // Pumping after Finish queues the bulk-out completion ahead of the looped-back bulk-in
    // completion, so the stack thread reports them in that order.
    if (bulk_out) PumpBulkIn();  // a looped-back frame
  }
  // Notified after the unlock, so that the stack thread does not wake into
  // a held lock.
  lock.unlock();
  m_changed.notify_all();
  return STATUS_PENDING;
}

// Only the pending bulk-in request or the held bulk-out transfer can be cancelled; a packet whose
// completion is already queued, or one the device never held, is left alone.
void SimDevice::CancelIrp(Irp* irp) {
  {
    std::lock_guard lock(m_mutex);
    if (irp == m_pending_in) {
      m_pending_in = nullptr;
    } else if (irp == m_held_out) {
      m_held_out = nullptr;
    } else {
      return;
    }
    irp->cancelled = true;
    Finish(irp, USBD_STATUS_CANCELED);
  }
  m_changed.notify_all();
}

bool SimDevice::Holds(const Irp* irp) const {
  return irp == m_pending_in || std::any_of(m_completions.begin(), m_completions.end(),
                                            [irp](const Completion& c) { return c.irp == irp; });
}

// Order of checks: a one-shot failure set by FailNextBulkIn ends the pending request even with no
// data queued, then a stall, then waiting for data, then injected faults, then the size check.
void SimDevice::PumpBulkIn() {
  if (m_pending_in == nullptr) return;
  Irp* irp = m_pending_in;
  if (m_fail_next_in != 0) {
    m_pending_in = nullptr;
    irp->urb->transfer_length = 0;
    Finish(irp, std::exchange(m_fail_next_in, 0));
    return;
  }
  if (m_stalled) {
    m_pending_in = nullptr;
    irp->urb->transfer_length = 0;
    ++m_counters.in_failed;
    Finish(irp, USBD_STATUS_STALL_PID);
    return;
  }
  if (m_bulk_in.empty()) return;
  m_pending_in = nullptr;
  if (BulkFault(&m_in_attempts, m_faults.fail_bulk_in_every)) {
    // The data stays queued for the transfer after the recovery.
    irp->urb->transfer_length = 0;
    ++m_counters.in_failed;
    Finish(irp, m_stalled ? USBD_STATUS_STALL_PID : USBD_STATUS_DEV_NOT_RESPONDING);
    return;
  }
  const std::vector<uint8_t> data = std::move(m_bulk_in.front());
  m_bulk_in.pop_front();
  // The queue has shrunk, so one ReceiveFromFarEnd caller waiting for room may go on.
  m_far_end_room.notify_one();
  // The transfer is already popped, so on overrun its data is lost: 600 queued bytes against a
  // 512-byte request give BUFFER_OVERRUN, length 0, and the next request gets the next transfer.
  if (data.size() > irp->urb->transfer_length) {
    irp->urb->transfer_length = 0;
    Finish(irp, USBD_STATUS_BUFFER_OVERRUN);
    return;
  }
  if (!data.empty()) std::memcpy(irp->urb->buffer, data.data(), data.size());
  irp->urb->transfer_length = static_cast<uint32_t>(data.size());
  ++m_counters.in_transfers;
  // Byte 2 of a bulk-in transfer is its pad count; only transfers with a non-zero count are
  // counted as padded.
  if (data.size() >= kBulkInHeaderSize && data[2] != 0) ++m_counters.in_padded;
  Finish(irp, USBD_STATUS_SUCCESS);
}

// Attempts are counted per direction, the transfers toward the stall across both. With every = 3,
// attempts 3, 6 and 9 fail. The stall starts only when the shared count equals stall_after
// exactly, so it happens once; m_bulk_transfers advances only while stall_after is non-zero. Once
// stalled, every bulk transfer fails until a port reset.
bool SimDevice::BulkFault(uint64_t* attempts, uint32_t every) {
  ++*attempts;
  if (m_faults.stall_after != 0 && ++m_bulk_transfers == m_faults.stall_after) {
    m_stalled = true;
    ++m_counters.stalls;
  }
  return m_stalled || (every != 0 && *attempts % every == 0);
}

// Builds one configuration with one interface and its endpoints, then the vendor descriptors.
// Bytes 2 and 3 receive the total length, low byte first: with the interrupt endpoint and no
// extras that is 9 + 9 + 3 × 7 = 39.
std::vector<uint8_t> SimDevice::ConfigurationDescriptor() const {
  std::vector<uint8_t> d;
  const auto append = [&d](std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) d.push_back(b);
  };
  append({9, USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, 1, 1, 0, 0x80, 50});
  if (!m_config.no_interface) {
    const uint8_t endpoints = m_config.interrupt_endpoint ? 3 : 2;
    append({9, USB_INTERFACE_DESCRIPTOR_TYPE, 0, 0, endpoints, 0xFF, 0, 0, 0});
    append({7, USB_ENDPOINT_DESCRIPTOR_TYPE, 0x81, 2, 64, 0, 0});
    append({7, USB_ENDPOINT_DESCRIPTOR_TYPE, 0x02, 2, 64, 0, 0});
    if (m_config.interrupt_endpoint) append({7, USB_ENDPOINT_DESCRIPTOR_TYPE, 0x83, 3, 8, 0, 10});
  }
  // Vendor descriptors of up to 32 bytes each (type 0x41), as many as asked for.
  for (uint32_t left = m_config.extra_descriptor_bytes; left > 0;) {
    const auto size = static_cast<uint8_t>(std::min<uint32_t>(left, 32));
    for (uint8_t i = 0; i < size; ++i) d.push_back(i == 0 ? size : i == 1 ? 0x41 : 0);
    left -= size;
  }
  d[2] = static_cast<uint8_t>(d.size() & 0xFF);
  d[3] = static_cast<uint8_t>(d.size() >> 8);
  return d;
}

UsbdStatus SimDevice::HandleUrb(Irp* irp) {
  Urb* urb = irp->urb;
  switch (urb->function) {
    case UrbFunction::kGetDescriptor: {
      std::vector<uint8_t> d;
      // Any descriptor type other than the device descriptor gets the configuration descriptor,
      // and every such read records the length asked for.
      if (urb->descriptor_type == USB_DEVICE_DESCRIPTOR_TYPE) {
        d = {18,   USB_DEVICE_DESCRIPTOR_TYPE,
             0x10, 0x01,
             0,    0,
             0,    64,
             0x25, 0x04,
             0x37, 0x58,
             0x00, 0x01,
             1,    2,
             3,    1};
      } else {
        m_config_reads.push_back(urb->transfer_length);
        d = ConfigurationDescriptor();
      }
      // A short read gets a truncated copy: 9 bytes requested return just the header, whose
      // total-length field still gives the full size for a second read.
      const auto n = std::min<uint32_t>(urb->transfer_length, static_cast<uint32_t>(d.size()));
      std::memcpy(urb->buffer, d.data(), n);
      urb->transfer_length = n;
      return USBD_STATUS_SUCCESS;
    }
    case UrbFunction::kSelectConfiguration: {
      ++m_selects;
      urb->configuration_handle = 1;
      // Up to three of the caller's pipes are overwritten in this fixed order, keeping the maximum
      // transfer size the caller chose; further pipes are left as given.
      const UsbPipeInformation all[] = {
          {0x81, UsbPipeType::kBulk, 64, 0, kBulkInPipe},
          {0x02, UsbPipeType::kBulk, 64, 0, kBulkOutPipe},
          {0x83, UsbPipeType::kInterrupt, 8, 0, kInterruptPipe},
      };
      std::vector<UsbPipeInformation>& pipes = urb->interface->pipes;
      for (size_t i = 0; i < pipes.size() && i < 3; ++i) {
        const uint32_t max_transfer = pipes[i].maximum_transfer_size;
        pipes[i] = all[i];
        pipes[i].maximum_transfer_size = max_transfer;
      }
      return USBD_STATUS_SUCCESS;
    }
    case UrbFunction::kBulkTransfer:
      return HandleBulkOut(urb);
    case UrbFunction::kControlTransfer:
      return HandleControl(urb);
    case UrbFunction::kResetPipe:
      if (m_stalled) return USBD_STATUS_STALL_PID;  // only a port reset clears the stall
      if (m_fail_reset_pipe > 0) {
        --m_fail_reset_pipe;
        return USBD_STATUS_STALL_PID;
      }
      // The pipe handle indexes a four-entry array; resets of larger handles succeed uncounted.
      if (urb->pipe < 4) ++m_reset_pipe[urb->pipe];
      return USBD_STATUS_SUCCESS;
  }
  // Any other URB function is answered with a stall.
  return USBD_STATUS_STALL_PID;
}

// m_out_count counts every bulk-out attempt, failed ones included. A faulted transfer is neither
// bridged, looped back nor recorded, and it leaves the one-shot failure for the next transfer.
UsbdStatus SimDevice::HandleBulkOut(Urb* urb, std::span<const uint8_t>* deferred) {
  ++m_out_count;
  if (BulkFault(&m_out_attempts, m_faults.fail_bulk_out_every)) {
    ++m_counters.out_failed;
    return m_stalled ? USBD_STATUS_STALL_PID : USBD_STATUS_DEV_NOT_RESPONDING;
  }
  if (m_far_end != nullptr) {
    const std::span<const uint8_t> frame = BridgeBulkOut(urb);
    // With `deferred`, the returned span points into m_bridge_buffer, which the next bridged
    // transfer overwrites.
    if (deferred != nullptr) {
      *deferred = frame;
    } else if (!frame.empty()) {
      m_far_end->Transmit(frame);
    }
  }
  if (m_loopback) {
    // The device undoes the packet-change map and sends the frame back, no
    // pad. The transfer is decoded in the bulk-in buffer itself: one
    // allocation per frame. The caller pumps bulk-in once this transfer's own
    // completion is queued, since the device answers the transfer first.
    std::vector<uint8_t> in(kBulkInHeaderSize + urb->transfer_length);
    std::memcpy(in.data() + kBulkInHeaderSize, urb->buffer, urb->transfer_length);
    const std::span<uint8_t> transfer(in.data() + kBulkInHeaderSize, urb->transfer_length);
    const std::span<const uint8_t> frame = DecodeBulkOut(transfer);
    // The decoded frame may overlap the area it is moved to, hence memmove. A 60-byte frame gives
    // header bytes 60, 0 and pad 0, and the transfer is then cut to header plus frame.
    if (!frame.empty()) std::memmove(in.data() + kBulkInHeaderSize, frame.data(), frame.size());
    in[0] = static_cast<uint8_t>(frame.size() & 0xFF);
    in[1] = static_cast<uint8_t>(frame.size() >> 8);
    in[2] = 0;
    in.resize(kBulkInHeaderSize + frame.size());
    m_bulk_in.push_back(std::move(in));
  }
  if (m_record_out) m_out.emplace_back(urb->buffer, urb->buffer + urb->transfer_length);
  // The frame has already been bridged, looped back and recorded; the one-shot status set by
  // FailNextBulkOut only changes what the transfer reports, and it is cleared here.
  return std::exchange(m_fail_next_out, 0);
}

std::span<const uint8_t> SimDevice::BridgeBulkOut(const Urb* urb) {
  // The device decodes a copy: the transfer buffer belongs to the driver.
  const auto n = std::min<uint32_t>(urb->transfer_length, sizeof m_bridge_buffer);
  if (n != 0) std::memcpy(m_bridge_buffer, urb->buffer, n);
  ++m_counters.out_transfers;
  // Shorter transfers are counted but not inspected; the decoder then decides the frame, which the
  // header describes as empty when the header does not fit.
  if (n >= kHeaderSize) {
    const uint8_t pad = m_bridge_buffer[2];
    if (pad == 0) ++m_counters.out_pad_none;
    if (pad >= 51) ++m_counters.out_pad_wrapped;
    if (m_bridge_buffer[kMarkerOffset] == kChangeMarker) ++m_counters.out_marked;
    const uint8_t* map = m_bridge_buffer + kMapOffset;
    // The first map byte is skipped; any other non-zero byte counts the transfer as changed.
    if (std::any_of(map + 1, map + (kHeaderSize - kMapOffset), [](uint8_t b) { return b != 0; })) {
      ++m_counters.out_changed_packets;
    }
  }
  return DecodeBulkOut(std::span<uint8_t>(m_bridge_buffer, n));
}

UsbdStatus SimDevice::HandleControl(Urb* urb) {
  // Every control request is recorded before it is answered, stalled ones included.
  m_control.push_back(
      ControlRecord{urb->request_type, urb->request, urb->value, urb->transfer_length});
  if (urb->request_type == 0xC1 && urb->request == 0x33) {
    // Value 1 returns the one-byte mode and value 2 the six-byte MAC; a buffer shorter than the
    // answer is stalled.
    if (urb->value == 1) {
      if (m_config.stall_mode_request || urb->transfer_length < 1) return USBD_STATUS_STALL_PID;
      urb->buffer[0] = m_config.mode;
      urb->transfer_length = 1;
      return USBD_STATUS_SUCCESS;
    }
    if (urb->value == 2) {
      if (m_config.fail_mac_request || urb->transfer_length < 6) return USBD_STATUS_STALL_PID;
      std::memcpy(urb->buffer, m_config.mac.data(), 6);
      urb->transfer_length = 6;
      return USBD_STATUS_SUCCESS;
    }
    return USBD_STATUS_STALL_PID;
  }
  if (urb->request_type == 0x41 && urb->request == 0x00) {
    // Detach is accepted only in mode 1; the switch to mode 3 happens at the next port reset.
    if (m_config.dfu.fail_detach || m_config.mode != 1) return USBD_STATUS_STALL_PID;
    m_detached = true;
    return USBD_STATUS_SUCCESS;
  }
  return HandleDfu(urb);
}

// Answers DFU requests only in mode 3. With busy_after_block: DNLOAD of block 0 goes to
// DNLOAD-SYNC, GETSTATUS to DNBUSY, GETSTATE back to DNLOAD-SYNC, and the next GETSTATUS to
// DNLOAD-IDLE.
UsbdStatus SimDevice::HandleDfu(Urb* urb) {
  if (m_config.mode != 3) return USBD_STATUS_STALL_PID;
  const DfuBehaviour& dfu = m_config.dfu;
  if (urb->request_type == 0xA1 && urb->request == 5) {  // GETSTATE
    if (m_dfu_state == kDfuDnbusy && !dfu.busy_forever) m_dfu_state = kDfuDnloadSync;
    urb->buffer[0] = m_dfu_state;
    urb->transfer_length = 1;
    return USBD_STATUS_SUCCESS;
  }
  if (urb->request_type == 0xA1 && urb->request == 3) {  // GETSTATUS
    if (m_dfu_state == kDfuDnloadSync) {
      if (dfu.busy_after_block && !m_dfu_busy_done) {
        m_dfu_state = kDfuDnbusy;
        m_dfu_busy_done = true;
      } else {
        m_dfu_state = kDfuDnloadIdle;
      }
    } else if (m_dfu_state == kDfuManifestSync) {
      m_dfu_state = dfu.final_state;
      m_dfu_manifested = true;
    }
    // The poll timeout is sent as three bytes, low first: 1000 ms gives 0xE8, 0x03, 0x00; bits
    // above 24 are dropped.
    const uint32_t t = dfu.poll_timeout_ms;
    const uint8_t reply[6] = {static_cast<uint8_t>(m_dfu_state == kDfuError ? 0x0E : 0),
                              static_cast<uint8_t>(t),
                              static_cast<uint8_t>(t >> 8),
                              static_cast<uint8_t>(t >> 16),
                              m_dfu_state,
                              0};
    const auto n = std::min<uint32_t>(urb->transfer_length, 6);
    std::memcpy(urb->buffer, reply, n);
    urb->transfer_length = n;
    return USBD_STATUS_SUCCESS;
  }
  if (urb->request_type == 0x21 && urb->request == 1) {  // DNLOAD
    const bool idle = m_dfu_state == kDfuIdle || m_dfu_state == kDfuDnloadIdle;
    // Blocks must come in order from 0 while idle; a wrong number or state puts the device into
    // dfuERROR and stalls. The default error_at_block of -1 never equals a block number.
    if (!idle || urb->value != m_dfu_expected_block) {
      m_dfu_state = kDfuError;
      return USBD_STATUS_STALL_PID;
    }
    ++m_dfu_expected_block;
    m_dfu_busy_done = false;
    // A zero-length DNLOAD ends the download and is not stored as a block; the next GETSTATUS
    // moves to final_state and marks the image manifested.
    if (urb->transfer_length == 0) {
      m_dfu_state = kDfuManifestSync;
      return USBD_STATUS_SUCCESS;
    }
    m_dfu_blocks.emplace_back(urb->buffer, urb->buffer + urb->transfer_length);
    if (dfu.error_at_block == urb->value) {
      m_dfu_state = kDfuError;
    } else if (dfu.sync_after_block || dfu.busy_after_block) {
      m_dfu_state = kDfuDnloadSync;
    } else {
      m_dfu_state = kDfuDnloadIdle;
    }
    return USBD_STATUS_SUCCESS;
  }
  return USBD_STATUS_STALL_PID;
}

void SimDevice::ResetPort(Irp* irp) {
  // The count and the stall clearing happen even when the reset is made to fail, so a failed reset
  // still ends a stall.
  ++m_reset_port;
  m_stalled = false;
  if (m_fail_reset_port > 0) {
    --m_fail_reset_port;
    Finish(irp, USBD_STATUS_DEV_NOT_RESPONDING);
    return;
  }
  if (m_pending_in != nullptr) {
    Irp* pending = std::exchange(m_pending_in, nullptr);
    // With kDiscard the pending bulk-in request is dropped without ever being completed.
    if (m_config.pending_on_reset == PendingOnReset::kCompleteCancelled) {
      pending->urb->transfer_length = 0;
      Finish(pending, USBD_STATUS_CANCELED);
    }
  }
  if (m_held_out != nullptr) Finish(std::exchange(m_held_out, nullptr), USBD_STATUS_CANCELED);
  if (m_detached && m_config.mode == 1) {
    // The application firmware hands over to its DFU mode.
    m_config.mode = 3;
    m_detached = false;
    m_dfu_blocks.clear();
  } else if (m_config.mode == 3 && m_dfu_manifested) {
    m_config.mode = 1;  // runs the new image
  }
  // The DFU download restarts at block 0, though blocks stored earlier are kept unless the reset
  // enters mode 3 from a detach.
  m_dfu_state = kDfuIdle;
  m_dfu_expected_block = 0;
  m_dfu_manifested = false;
  Finish(irp, USBD_STATUS_SUCCESS);
}

void SimDevice::QueueBulkIn(std::vector<uint8_t> transfer) {
  {
    std::lock_guard lock(m_mutex);
    m_bulk_in.push_back(std::move(transfer));
    // Pumping at once lets the new transfer complete a bulk-in request that is already pending.
    PumpBulkIn();
  }
  m_changed.notify_all();
}

void SimDevice::QueueFrame(std::span<const uint8_t> frame, uint8_t pad) {
  // Three header bytes: length low, length high, then the pad count, followed by the frame and
  // that many zero bytes.
  std::vector<uint8_t> transfer{static_cast<uint8_t>(frame.size() & 0xFF),
                                static_cast<uint8_t>(frame.size() >> 8), pad};
  transfer.insert(transfer.end(), frame.begin(), frame.end());
  transfer.resize(transfer.size() + pad, 0);
  QueueBulkIn(std::move(transfer));
}

void SimDevice::SetFarEnd(FarEnd* far_end) {
  std::lock_guard lock(m_mutex);
  m_far_end = far_end;
}

bool SimDevice::ReceiveFromFarEnd(std::span<const uint8_t> frame, std::chrono::milliseconds wait) {
  constexpr size_t kMinimumFrame = 60;
  // An oversized frame is dropped at once, without waiting for room.
  if (frame.size() > kMaxFrame) {
    std::lock_guard lock(m_mutex);
    ++m_counters.far_end_dropped;
    return false;
  }
  const size_t length = std::max(frame.size(), kMinimumFrame);
  const auto r = static_cast<uint32_t>((kBulkInHeaderSize + length) % kUsbPacketSize);
  // With the header's 3 bytes and 64-byte packets, a 60-byte frame gives 63, padded by 51 to 114,
  // which ends at 50 in the second packet; a 100-byte frame gives 39, padded by 11. Frames shorter
  // than 60 bytes are zero-filled to 60.
  const uint32_t pad = r < 50 ? 50 - r : r > 60 ? 114 - r : 0;
  std::vector<uint8_t> transfer(kBulkInHeaderSize + length + pad, 0);
  transfer[0] = static_cast<uint8_t>(length & 0xFF);
  transfer[1] = static_cast<uint8_t>(length >> 8);
  transfer[2] = static_cast<uint8_t>(pad);
  if (!frame.empty()) std::memcpy(transfer.data() + kBulkInHeaderSize, frame.data(), frame.size());
  {
    std::unique_lock lock(m_mutex);
    // Fails on timeout with the queue still full, or on shutdown; both count as a drop.
    if (!m_far_end_room.wait_for(lock, wait,
                                 [this] { return m_stop || m_bulk_in.size() < kFarEndQueue; }) ||
        m_stop) {
      ++m_counters.far_end_dropped;
      return false;
    }
    m_bulk_in.push_back(std::move(transfer));
    PumpBulkIn();
  }
  m_changed.notify_all();
  return true;
}

void SimDevice::SetFaults(const BulkFaults& faults) {
  std::lock_guard lock(m_mutex);
  m_faults = faults;
}

// Returns a copy taken under the lock, with the pipe and port reset counts merged in.
BulkCounters SimDevice::Counters() const {
  std::lock_guard lock(m_mutex);
  BulkCounters counters = m_counters;
  counters.reset_pipe_in = m_reset_pipe[kBulkInPipe];
  counters.reset_pipe_out = m_reset_pipe[kBulkOutPipe];
  counters.reset_port = m_reset_port;
  return counters;
}

void SimDevice::FailNextBulkIn(UsbdStatus status) {
  {
    std::lock_guard lock(m_mutex);
    m_fail_next_in = status;
    // Pumping now fails an already pending bulk-in request at once; otherwise the failure waits
    // for the next submission.
    PumpBulkIn();
  }
  m_changed.notify_all();
}

bool SimDevice::WaitBulkInIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, limit, [this] {
    // Idle means all data consumed, a fresh request pending and no completion left queued.
    return m_bulk_in.empty() && m_pending_in != nullptr && m_completions.empty();
  });
}

bool SimDevice::BulkInPending() const {
  std::lock_guard lock(m_mutex);
  return m_pending_in != nullptr;
}

int SimDevice::BulkInSubmissions() const {
  std::lock_guard lock(m_mutex);
  return m_bulk_in_submissions;
}

int SimDevice::BulkInDoubleSubmissions() const {
  std::lock_guard lock(m_mutex);
  return m_bulk_in_double_submissions;
}

void SimDevice::SetRecordBulkOut(bool record) {
  std::lock_guard lock(m_mutex);
  m_record_out = record;
}

void SimDevice::SetInlineBulkOutCompletion(bool inline_completion) {
  std::lock_guard lock(m_mutex);
  m_inline_out = inline_completion;
}

void SimDevice::SetInlineControlCompletion(bool inline_completion) {
  std::lock_guard lock(m_mutex);
  m_inline_control = inline_completion;
}

void SimDevice::SetLoopback(bool loopback) {
  std::lock_guard lock(m_mutex);
  m_loopback = loopback;
}

void SimDevice::HoldBulkOut(bool hold) {
  {
    std::lock_guard lock(m_mutex);
    m_hold_out = hold;
    // Releasing answers the held transfer now and queues its completion, then pumps so a
    // looped-back frame can reach bulk-in.
    if (!hold && m_held_out != nullptr) {
      Irp* irp = std::exchange(m_held_out, nullptr);
      Finish(irp, HandleBulkOut(irp->urb));
      PumpBulkIn();
    }
  }
  m_changed.notify_all();
}

void SimDevice::FailNextBulkOut(UsbdStatus status) {
  std::lock_guard lock(m_mutex);
  m_fail_next_out = status;
}

std::vector<std::vector<uint8_t>> SimDevice::BulkOutTransfers() const {
  std::lock_guard lock(m_mutex);
  return m_out;
}

uint64_t SimDevice::BulkOutCount() const {
  std::lock_guard lock(m_mutex);
  return m_out_count;
}

bool SimDevice::WaitBulkOutCount(uint64_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(m_mutex);
  // m_out_count includes faulted transfers, so this also returns on failed attempts.
  return m_changed.wait_for(lock, limit, [&] { return m_out_count >= count; });
}

bool SimDevice::WaitBulkOutHeld(std::chrono::milliseconds limit) {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, limit, [&] { return m_held_out != nullptr; });
}

void SimDevice::FailResetPipe(int count) {
  std::lock_guard lock(m_mutex);
  m_fail_reset_pipe = count;
}

void SimDevice::FailResetPort(int count) {
  std::lock_guard lock(m_mutex);
  m_fail_reset_port = count;
}

int SimDevice::ResetPipeCount(PipeHandle pipe) const {
  std::lock_guard lock(m_mutex);
  // Handles outside the four-entry array read as zero.
  return pipe < 4 ? m_reset_pipe[pipe] : 0;
}

int SimDevice::ResetPortCount() const {
  std::lock_guard lock(m_mutex);
  return m_reset_port;
}

std::vector<uint32_t> SimDevice::ConfigurationDescriptorReads() const {
  std::lock_guard lock(m_mutex);
  return m_config_reads;
}

std::vector<ControlRecord> SimDevice::ControlRequests() const {
  std::lock_guard lock(m_mutex);
  return m_control;
}

int SimDevice::SelectCount() const {
  std::lock_guard lock(m_mutex);
  return m_selects;
}

std::vector<std::vector<uint8_t>> SimDevice::DfuBlocks() const {
  std::lock_guard lock(m_mutex);
  return m_dfu_blocks;
}

std::vector<uint8_t> SimDevice::DfuImage() const {
  std::lock_guard lock(m_mutex);
  std::vector<uint8_t> image;
  // Concatenates the stored blocks in the order they were received.
  for (const auto& block : m_dfu_blocks) image.insert(image.end(), block.begin(), block.end());
  return image;
}

}  // namespace valmor::sim
