#pragma once

// A TapIo without a system interface: frames to read are queued by the test,
// written frames and interface settings are recorded. Writes can be held, so
// that a test keeps the writer (the driver's RXThread) inside WriteFrame.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "tap/tap_io.h"

namespace valmor::tap::test {

class FakeTap : public TapIo {
 public:
  void QueueRead(std::vector<uint8_t> frame) {
    {
      std::lock_guard lock(m_mutex);
      m_to_read.push_back(std::move(frame));
    }
    m_changed.notify_all();
  }

  int ReadFrame(std::span<uint8_t> buffer) override {
    std::lock_guard lock(m_mutex);
    if (m_to_read.empty()) return 0;
    std::vector<uint8_t> frame = std::move(m_to_read.front());
    m_to_read.pop_front();
    const size_t n = std::min(frame.size(), buffer.size());
    std::copy_n(frame.begin(), n, buffer.begin());
    return static_cast<int>(n);
  }
  bool WaitReadable(int timeout_ms) override {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] {
      return m_interrupted || !m_to_read.empty();
    }) && !m_interrupted;
  }
  // Also lets held writes go, so that halting never waits for HoldWrites.
  void Interrupt() override {
    {
      std::lock_guard lock(m_mutex);
      m_interrupted = true;
    }
    m_changed.notify_all();
  }
  // While writes are held, blocks the writing thread until ReleaseWrites or
  // Interrupt; the frame is recorded when it goes on.
  bool WriteFrame(std::span<const uint8_t> head, std::span<const uint8_t> tail) override {
    std::vector<uint8_t> frame(head.begin(), head.end());
    frame.insert(frame.end(), tail.begin(), tail.end());
    {
      std::unique_lock lock(m_mutex);
      if (m_hold_writes) {
        m_write_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_hold_writes || m_interrupted; });
        m_write_held = false;
      }
      m_written.push_back(std::move(frame));
    }
    m_changed.notify_all();
    return true;
  }
  bool SetCarrier(bool on) override {
    return Record([&] { m_carrier.push_back(on); });
  }
  bool SetMacAddress(std::span<const uint8_t, 6> mac) override {
    return Record([&] { m_mac.assign(mac.begin(), mac.end()); });
  }
  bool SetAlias(std::string_view alias) override {
    return Record([&] { m_alias = alias; });
  }
  bool SetMtu(uint32_t mtu) override {
    return Record([&] { m_mtu = mtu; });
  }
  bool SetUp() override {
    return Record([&] { m_up = true; });
  }

  void HoldWrites() {
    std::lock_guard lock(m_mutex);
    m_hold_writes = true;
  }
  void ReleaseWrites() {
    {
      std::lock_guard lock(m_mutex);
      m_hold_writes = false;
    }
    m_changed.notify_all();
  }
  // Waits up to ten seconds until a writer is held in WriteFrame; false if none.
  bool WaitWriteHeld() {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_write_held; });
  }

  // Waits until `count` frames were written; a copy of them.
  std::vector<std::vector<uint8_t>> WaitWritten(size_t count) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_written.size() >= count; });
    return m_written;
  }
  std::vector<bool> Carrier() {
    std::lock_guard lock(m_mutex);
    return m_carrier;
  }
  std::vector<uint8_t> Mac() {
    std::lock_guard lock(m_mutex);
    return m_mac;
  }
  std::string Alias() {
    std::lock_guard lock(m_mutex);
    return m_alias;
  }
  uint32_t Mtu() {
    std::lock_guard lock(m_mutex);
    return m_mtu;
  }
  bool Up() {
    std::lock_guard lock(m_mutex);
    return m_up;
  }
  bool fail_settings = false;  // set before Start: every interface setting is refused

 private:
  template <typename F>
  bool Record(F f) {
    std::lock_guard lock(m_mutex);
    if (fail_settings) return false;
    f();
    return true;
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::vector<uint8_t>> m_to_read;
  std::vector<std::vector<uint8_t>> m_written;
  bool m_interrupted = false;
  bool m_hold_writes = false;
  bool m_write_held = false;
  std::vector<bool> m_carrier;
  std::vector<uint8_t> m_mac;
  std::string m_alias;
  uint32_t m_mtu = 0;
  bool m_up = false;
};

}  // namespace valmor::tap::test
