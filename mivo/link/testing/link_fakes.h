#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/command_channel.h"
#include "link/link_ports.h"
#include "link/tftp_files.h"
#include "link/usb_link_address.h"
#include "ports/testing/fake_frame.h"
#include "ports/testing/fake_messages.h"
#include "ports/testing/fake_timers.h"

namespace mivo::link::testing {

// The fakes of the shared ports, under the names the link's tests use.
using mivo::testing::FakeFrame;
using mivo::testing::FakeMessages;
using mivo::testing::FakePause;
using mivo::testing::FakeTimers;

// Counts start and stop requests; every start reports success.
class FakeTftpControl : public TftpControlPort {
 public:
  bool StartTftpServer() override {
    ++starts;
    return true;
  }
  void StopTftpServer() override { ++stops; }
  int starts = 0;
  int stops = 0;
};

// A TCP connection whose incoming bytes the test queues; Receive hands out one queued
// chunk per call.
class FakeStream : public StreamTransport {
 public:
  int Open() override {
    ++opens;
    return openError;
  }
  int Connect(std::string_view address, std::uint16_t port) override {
    connectedTo = std::string(address) + ":" + std::to_string(port);
    return connectResult;
  }
  // A queued nonzero error fails the send and nothing is recorded, while a queued 0 lets the send
  // succeed; with {0, 10054} only the second send fails.
  int Send(std::span<const char> bytes) override {
    if (!sendErrors.empty()) {
      const int error = sendErrors.front();
      sendErrors.pop_front();
      if (error != 0) return error;
    }
    sent.emplace_back(bytes.begin(), bytes.end());
    return 0;
  }
  ReceiveResult Receive(std::span<char> out) override {
    // Scripted outcomes are used only once every queued byte is gone.
    if (incoming.empty() && !receiveOutcomes.empty()) {
      const ReceiveResult outcome = receiveOutcomes.front();
      receiveOutcomes.pop_front();
      return outcome;
    }
    // With nothing queued at all, Receive gives no bytes and error 10035.
    if (incoming.empty()) return {0, 10035};
    std::string& chunk = incoming.front();
    // Copies as much of the front chunk as fits and keeps the rest for the next call; a 10-byte
    // chunk read through a 4-byte buffer takes three calls.
    const std::size_t n = std::min(out.size(), chunk.size());
    std::copy_n(chunk.begin(), n, out.begin());
    chunk.erase(0, n);
    if (chunk.empty()) incoming.pop_front();
    return {n, 0};
  }
  void Close() override { ++closes; }

  int openError = 0;
  // Connect returns this value unless a test sets another one to make the connect fail.
  int connectResult = 10035;
  std::string connectedTo;
  int opens = 0;
  int closes = 0;
  std::deque<int> sendErrors;
  std::deque<std::string> incoming;
  // What Receive reports once the queued bytes are used up (a closed peer, an error).
  std::deque<ReceiveResult> receiveOutcomes;
  std::vector<std::string> sent;
};

class FakeConnectingDialog : public ConnectingDialogPort {
 public:
  void Run() override {
    ++runs;
    // Run returns right after this callback, so anything a test needs done during the dialog must
    // happen inside it.
    if (whileRunning) whileRunning();
  }
  void SetProgress(int position, std::string_view percent) override {
    progress.emplace_back(position, std::string(percent));
  }
  void End() override { ++ends; }

  int runs = 0;
  int ends = 0;
  std::vector<std::pair<int, std::string>> progress;
  std::function<void()> whileRunning;
};

class FakeDatagrams : public DatagramTransport {
 public:
  struct Sent {
    std::vector<std::uint8_t> bytes;
    std::string address;
    std::uint16_t port;
  };
  int SendTo(std::span<const std::uint8_t> datagram, std::string_view address,
             std::uint16_t port) override {
    sent.push_back({{datagram.begin(), datagram.end()}, std::string(address), port});
    // The datagram is recorded even when an error is returned.
    return sendError;
  }
  void DiscardPending() override { ++discards; }

  int sendError = 0;
  int discards = 0;
  std::vector<Sent> sent;
};

class FakeFiles : public TftpFilePort {
 public:
  // Every name is offered unless it is listed in notOffered.
  bool IsOffered(const std::string& name) const override { return notOffered.count(name) == 0; }
  std::unique_ptr<TftpReadFile> OpenForReading(const std::string& name) override {
    const auto found = files.find(name);
    // Unknown names give nullptr; names in unreadable open, but every read on them fails.
    if (found == files.end()) return nullptr;
    return std::make_unique<MemoryFile>(found->second, unreadable.count(name) != 0);
  }
  std::map<std::string, std::string> files;
  std::set<std::string> unreadable;  // open, but every read fails
  std::set<std::string> notOffered;

 private:
  class MemoryFile : public TftpReadFile {
   public:
    MemoryFile(std::string content, bool unreadable)
        : m_content(std::move(content)), m_unreadable(unreadable) {}
    std::uint64_t Size() const override { return m_content.size(); }
    std::int64_t ReadAt(std::uint64_t offset, std::span<char> out) override {
      if (m_unreadable) return -1;
      // Reading at or past the end gives 0 bytes; otherwise as many bytes as both fit in out and
      // remain.
      if (offset > m_content.size()) return 0;
      const std::size_t n = std::min<std::size_t>(out.size(), m_content.size() - offset);
      std::copy_n(m_content.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
      return static_cast<std::int64_t>(n);
    }

   private:
    std::string m_content;
    bool m_unreadable;
  };
};

}  // namespace mivo::link::testing
