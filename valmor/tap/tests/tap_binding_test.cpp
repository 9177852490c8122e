// The TAP binding with a fake interface: interface settings from the driver's
// answers, frames both ways, carrier, halt with frames in flight, and the
// simulated device's bridge to the phone's side.

#include "tap/tap_binding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "oid.h"
#include "sim/sim_device.h"
#include "sim/sim_stack.h"
#include "sim/trace_recorder.h"
#include "tap/phone_side.h"
#include "tap/tests/fake_tap.h"

namespace valmor::tap::test {
namespace {

using host::NDIS_STATUS_SUCCESS;

class TapBindingTest : public ::testing::Test {
 protected:
  ~TapBindingTest() override { binding.reset(); }

  std::string Start(TapConfig config = {}) {
    binding = std::make_unique<TapBinding>(tap, device, std::move(config));
    return binding->Start();
  }

  // True once every pipe or device reset the driver began is over: ControlThread
  // handed back to TXThread after the last one, so sends are taken again.
  // Needs `traces`, made before Start.
  bool RecoveryOver() const {
    const std::vector<std::string> lines = traces->lines();
    bool over = true;
    for (const std::string& line : lines) {
      if (line.starts_with("Resetting ")) over = false;
      if (line == "No more Commands. Trigger Bulk-Out from ControlThread\n") over = true;
    }
    return over;
  }

  FakeTap tap;
  sim::SimDevice device;
  // Before `binding`: the driver's threads trace until the binding is gone.
  std::unique_ptr<sim::TraceRecorder> traces;
  std::unique_ptr<TapBinding> binding;
};

// Polls `predicate` for up to ten seconds.
template <typename F>
bool Eventually(F predicate) {
  for (int i = 0; i < 1000; ++i) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return predicate();
}

struct AddressCase {
  const char* name;
  std::optional<std::vector<uint8_t>> network_address;
  std::vector<uint8_t> expected_mac;
};
void PrintTo(const AddressCase& address, std::ostream* os) { *os << address.name; }

class InterfaceSettingsTest : public TapBindingTest,
                              public ::testing::WithParamInterface<AddressCase> {};

TEST_P(InterfaceSettingsTest, FollowTheDriversAnswers) {
  device.config().mac = {0x02, 0x00, 0x00, 0x00, 0x58, 0x01};
  TapConfig config;
  config.driver_desc = u"Velto 5837 USB Ethernet Adapter";
  config.network_address = GetParam().network_address;
  ASSERT_EQ(Start(config), "");
  EXPECT_EQ(tap.Mac(), GetParam().expected_mac);
  EXPECT_EQ(tap.Alias(), "Velto 5837 USB Ethernet Adapter");
  EXPECT_EQ(tap.Mtu(), 1500u);
  EXPECT_TRUE(tap.Up());
  EXPECT_EQ(tap.Carrier(), std::vector<bool>{true});  // media connect at the end of the start
  EXPECT_EQ(binding->Stats().device_state, 5);
}

INSTANTIATE_TEST_SUITE_P(
    NetworkAddress, InterfaceSettingsTest,
    ::testing::Values(
        AddressCase{"DeviceAddress", std::nullopt, {0x02, 0x00, 0x00, 0x00, 0x58, 0x01}},
        AddressCase{"Override",
                    std::vector<uint8_t>{0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE},
                    {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE}},
        AddressCase{"FiveBytesIgnored",
                    std::vector<uint8_t>{0x02, 0xAA, 0xBB, 0xCC, 0xDD},
                    {0x02, 0x00, 0x00, 0x00, 0x58, 0x01}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(TapBindingTest, RefusedSettingSaysWhatFailedAndUnloadsTheDriver) {
  tap.fail_settings = true;
  EXPECT_EQ(Start(), "cannot set the interface's MAC address");
  EXPECT_EQ(binding->Stats().device_state, 0);  // no driver loaded any more
}

TEST_F(TapBindingTest, RefusedDeviceFailsTheStart) {
  device.config().mode = 2;  // hardware configuration mode
  EXPECT_EQ(Start(), "driver initialization failed (status 0xC0000001)");
  EXPECT_FALSE(tap.Up());
}

// The driver's receive ring holds 39 frames; a frame that finds it full is
// dropped and counted as received without a buffer, and bulk-in goes on. The
// looped-back device answers faster than RXThread writes whenever that thread
// is not scheduled, so only a burst the ring can hold is sure to come back
// whole.
constexpr size_t kRingFrames = 39;
// Rounds leave room for the last frame of the round before, whose slot stays
// taken until its write returns.
constexpr size_t kRound = 32;

// Frames queued faster than the driver sends go in batches; the device loops
// every frame back, so each comes back through a receive indication. Each
// round waits for the one before, so the receive ring never runs full.
TEST_F(TapBindingTest, FramesGoThroughTheDriverBothWaysInOrder) {
  device.SetLoopback(true);
  device.SetRecordBulkOut(false);
  ASSERT_EQ(Start(), "");
  binding->StartForwarding();
  std::vector<std::vector<uint8_t>> frames;
  for (size_t i = 0; i < 300; ++i) {
    frames.push_back(sim::MakeFrame(42 + (i * 37) % 1473, static_cast<uint8_t>(i)));
    tap.QueueRead(frames.back());
    if (frames.size() % kRound == 0) {
      ASSERT_EQ(tap.WaitWritten(frames.size()).size(), frames.size());
    }
  }
  EXPECT_EQ(tap.WaitWritten(frames.size()), frames);
  const AdapterStats stats = binding->Stats();
  EXPECT_EQ(stats.xmit_ok, frames.size());
  EXPECT_EQ(stats.rcv_ok, frames.size());
  EXPECT_EQ(stats.rcv_no_buffer, 0u);
  EXPECT_EQ(binding->WriteFailures(), 0u);
  EXPECT_EQ(binding->FreePackets(), TapBinding::kPoolPackets);
}

// More frames than the pool holds, all at once: reading waits for packets to
// come back, every frame is sent, and whatever the receive ring had no room
// for is counted; the rest comes back in order. How many are dropped depends
// on how RXThread is scheduled.
TEST_F(TapBindingTest, AFloodIsSentWholeAndComesBackInOrderLessTheCountedDrops) {
  device.SetLoopback(true);
  device.SetRecordBulkOut(false);
  ASSERT_EQ(Start(), "");
  std::vector<std::vector<uint8_t>> frames;
  for (size_t i = 0; i < 300; ++i) {
    frames.push_back(sim::MakeFrame(42 + (i * 37) % 1473, static_cast<uint8_t>(i)));
    tap.QueueRead(frames.back());
  }
  binding->StartForwarding();
  ASSERT_TRUE(Eventually([&] {
    const AdapterStats stats = binding->Stats();
    return stats.rcv_ok + stats.rcv_no_buffer == frames.size();
  }));
  const AdapterStats stats = binding->Stats();
  EXPECT_EQ(stats.xmit_ok, frames.size());
  const std::vector<std::vector<uint8_t>> written = tap.WaitWritten(stats.rcv_ok);
  ASSERT_EQ(written.size(), stats.rcv_ok);
  size_t next = 0;  // each written frame is a later sent one than the one before
  for (const std::vector<uint8_t>& frame : written) {
    while (next < frames.size() && frames[next] != frame) ++next;
    ASSERT_LT(next, frames.size()) << "a frame came back out of order or changed";
    ++next;
  }
  EXPECT_EQ(binding->WriteFailures(), 0u);
  EXPECT_EQ(binding->FreePackets(), TapBinding::kPoolPackets);
}

// The flood's drops made certain: RXThread is held in the write of the first
// frame, so the ring fills and every later frame is dropped and counted;
// released, the ring's frames come out in order and receiving goes on.
TEST_F(TapBindingTest, FramesBeyondTheReceiveRingAreDroppedWhileAWriteIsHeld) {
  device.SetLoopback(true);
  device.SetRecordBulkOut(false);
  ASSERT_EQ(Start(), "");
  tap.HoldWrites();
  binding->StartForwarding();
  std::vector<std::vector<uint8_t>> frames;
  frames.push_back(sim::MakeFrame(100, 0));
  tap.QueueRead(frames.back());
  ASSERT_TRUE(tap.WaitWriteHeld());  // RXThread holds the first slot
  for (uint8_t i = 1; i < 60; ++i) {
    frames.push_back(sim::MakeFrame(100, i));
    tap.QueueRead(frames.back());
  }
  ASSERT_TRUE(Eventually([&] {
    const AdapterStats stats = binding->Stats();
    return stats.rcv_ok + stats.rcv_no_buffer == frames.size();
  }));
  AdapterStats stats = binding->Stats();
  EXPECT_EQ(stats.xmit_ok, frames.size());
  EXPECT_EQ(stats.rcv_ok, kRingFrames);
  EXPECT_EQ(stats.rcv_no_buffer, frames.size() - kRingFrames);

  tap.ReleaseWrites();
  const std::vector<std::vector<uint8_t>> kept(frames.begin(), frames.begin() + kRingFrames);
  EXPECT_EQ(tap.WaitWritten(kRingFrames), kept);
  const std::vector<uint8_t> after = sim::MakeFrame(200, 0x77);
  tap.QueueRead(after);
  const std::vector<std::vector<uint8_t>> written = tap.WaitWritten(kRingFrames + 1);
  ASSERT_EQ(written.size(), kRingFrames + 1);
  EXPECT_EQ(written.back(), after);
  stats = binding->Stats();
  EXPECT_EQ(stats.rcv_no_buffer, frames.size() - kRingFrames);
  EXPECT_EQ(binding->WriteFailures(), 0u);
  EXPECT_EQ(binding->FreePackets(), TapBinding::kPoolPackets);
}

TEST_F(TapBindingTest, CarrierFollowsTheMediaIndications) {
  ASSERT_EQ(Start(), "");
  const std::vector<uint8_t> image(1024, 0x11);
  ASSERT_EQ(binding->SetInformation(OID_VNET_FW_IMAGE, image), NDIS_STATUS_SUCCESS);
  EXPECT_EQ(tap.Carrier(), (std::vector<bool>{true, false}));
  EXPECT_EQ(binding->Stats().media_connect_status, 1u);
}

// Halt completes the frames still queued in the driver: every packet comes
// back to the pool and nothing waits for the held transfer.
TEST_F(TapBindingTest, StopWithFramesInFlightGetsEveryPacketBack) {
  device.HoldBulkOut(true);
  ASSERT_EQ(Start(), "");
  for (int i = 0; i < 20; ++i) tap.QueueRead(sim::MakeFrame(100, static_cast<uint8_t>(i)));
  binding->StartForwarding();
  ASSERT_TRUE(device.WaitBulkOutHeld());
  binding->Stop();
  EXPECT_EQ(binding->FreePackets(), TapBinding::kPoolPackets);
}

// The device's far end on the phone's interface: bulk-out frames arrive there
// decoded, and the phone's frames come back framed with the device's pad rule
// (short ones padded to the 60-byte minimum, as on the wire).
TEST_F(TapBindingTest, BridgeCarriesFramesToThePhoneSideAndBack) {
  FakeTap phone_tap;
  PhoneSide phone(phone_tap, device);
  device.SetRecordBulkOut(false);
  ASSERT_EQ(Start(), "");
  phone.Start();
  binding->StartForwarding();

  std::vector<std::vector<uint8_t>> out;
  for (size_t length = 42; length <= 1514; length += 13) {
    out.push_back(sim::MakeFrame(length, static_cast<uint8_t>(length)));
    tap.QueueRead(out.back());
  }
  EXPECT_EQ(phone_tap.WaitWritten(out.size()), out);

  std::vector<std::vector<uint8_t>> back;
  for (size_t length : {42u, 59u, 60u, 61u, 1000u, 1514u}) {
    std::vector<uint8_t> frame = sim::MakeFrame(length, 0x42);
    phone_tap.QueueRead(frame);
    frame.resize(std::max<size_t>(length, 60), 0);
    back.push_back(frame);
  }
  EXPECT_EQ(tap.WaitWritten(back.size()), back);

  const sim::BulkCounters counters = device.Counters();
  EXPECT_EQ(counters.out_transfers, out.size());
  EXPECT_GT(counters.out_pad_none, 0u);
  EXPECT_GT(counters.out_pad_wrapped, 0u);
  EXPECT_EQ(counters.in_transfers, back.size());
  EXPECT_EQ(counters.in_padded, back.size());  // none of these lengths needs no pad
  phone.Stop();
  binding->Stop();
}

// Faults of every few transfers: the driver recovers each time. A failed
// bulk-in keeps its data in the device, so every phone frame arrives; a
// failed bulk-out loses its frame, and only that one.
TEST_F(TapBindingTest, InjectedFaultsAreRecovered) {
  FakeTap phone_tap;
  PhoneSide phone(phone_tap, device);
  device.SetRecordBulkOut(false);
  device.SetFaults(sim::BulkFaults{5, 7, 0});
  traces = std::make_unique<sim::TraceRecorder>();
  ASSERT_EQ(Start(), "");
  phone.Start();
  binding->StartForwarding();
  for (int i = 0; i < 20; ++i) phone_tap.QueueRead(sim::MakeFrame(100, static_cast<uint8_t>(i)));
  EXPECT_EQ(tap.WaitWritten(20).size(), 20u);
  EXPECT_TRUE(Eventually([&] { return device.Counters().reset_pipe_in == 4 && RecoveryOver(); }));

  // One frame at a time, each after the recovery of the one before: a frame
  // sent while recovery is pending would be dropped by the driver. The pipe
  // reset is counted by the device before the driver clears its recovery,
  // so the count alone does not say that sends are taken again.
  for (uint32_t i = 0; i < 35; ++i) {
    tap.QueueRead(sim::MakeFrame(100, static_cast<uint8_t>(i)));
    ASSERT_TRUE(Eventually([&] {
      const AdapterStats stats = binding->Stats();
      return stats.xmit_ok + stats.xmit_error == i + 1 &&
             device.Counters().reset_pipe_out == static_cast<int>(stats.xmit_error) &&
             RecoveryOver();
    }));
  }
  EXPECT_EQ(binding->Stats().xmit_error, 5u);
  EXPECT_EQ(phone_tap.WaitWritten(30).size(), 30u);
  phone.Stop();
  binding->Stop();
}

// A stalled device refuses pipe resets, so the driver escalates to a device
// reset, which clears the stall; frames flow again and none is lost on
// bulk-in.
TEST_F(TapBindingTest, StallIsClearedByADeviceReset) {
  FakeTap phone_tap;
  PhoneSide phone(phone_tap, device);
  device.SetRecordBulkOut(false);
  device.SetFaults(sim::BulkFaults{0, 0, 10});
  ASSERT_EQ(Start(), "");
  phone.Start();
  binding->StartForwarding();
  for (int i = 0; i < 30; ++i) phone_tap.QueueRead(sim::MakeFrame(200, static_cast<uint8_t>(i)));
  EXPECT_EQ(tap.WaitWritten(30).size(), 30u);
  const sim::BulkCounters counters = device.Counters();
  EXPECT_EQ(counters.stalls, 1);
  EXPECT_GE(counters.reset_port, 1);
  EXPECT_EQ(binding->Stats().device_state, 5);
  phone.Stop();
  binding->Stop();
}

}  // namespace
}  // namespace valmor::tap::test
