#include "fuzz_entries.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/command_channel.h"
#include "link/replies.h"
#include "link/testing/link_fakes.h"
#include "link/tftp_packet.h"
#include "link/tftp_server.h"

namespace mivo::link::fuzz {
namespace {

using namespace link::testing;  // NOLINT: the fakes

// A broken invariant ends the process, so that the fuzzer and the input test both
// report it.
void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

// A line copied into a heap block of exactly its size: a read past its end is a
// sanitizer report, not a quiet read of the next line.
class ExactLine {
 public:
  explicit ExactLine(std::string_view line)
      : m_bytes(std::make_unique<char[]>(line.size())), m_size(line.size()) {
    std::copy(line.begin(), line.end(), m_bytes.get());
  }
  std::string_view View() const { return {m_bytes.get(), m_size}; }

 private:
  std::unique_ptr<char[]> m_bytes;
  std::size_t m_size;
};

bool IsPart(std::string_view line, std::string_view part) {
  return part.size() <= 255 && line.find(part) != std::string_view::npos;
}

// The line without CR, LF and double quotes, which an indication's text drops.
std::string WithoutBreaksAndQuotes(std::string_view line) {
  std::string kept;
  for (char c : line) {
    if (c != '\r' && c != '\n' && c != '"') kept += c;
  }
  return kept;
}

// Every DATA packet the server sends carries the block after the one before it or that
// one again; the first of a transfer is block 1. No packet is longer than a full DATA.
class SentPacketCheck {
 public:
  // Checks what the server sent for one event; `wasIdle`: no transfer ran before it.
  void Check(const std::vector<FakeDatagrams::Sent>& sent, bool wasIdle) {
    if (wasIdle) m_lastData.reset();
    for (const FakeDatagrams::Sent& packet : sent) {
      Require(packet.bytes.size() <= 4 + tftp::kBlockSize, "a sent packet is longer than 516");
      if (packet.bytes.size() < 4 || packet.bytes[0] != 0 || packet.bytes[1] != tftp::kData) {
        continue;
      }
      const auto block = static_cast<std::uint16_t>(packet.bytes[2] << 8 | packet.bytes[3]);
      if (m_lastData) {
        Require(block == *m_lastData || block == static_cast<std::uint16_t>(*m_lastData + 1),
                "a DATA block is neither the next nor the repeated one");
      } else {
        Require(block == 1, "a transfer starts with a DATA block other than 1");
      }
      m_lastData = block;
    }
  }

 private:
  std::optional<std::uint16_t> m_lastData;
};

// Calls chunk(bytes) for each length-led chunk and tick() for each zero length byte.
template <typename Chunk, typename Tick>
void ForEachChunk(const std::uint8_t* data, std::size_t size, Chunk chunk, Tick tick) {
  std::size_t at = 0;
  while (at < size) {
    const std::size_t length = data[at++];
    if (length == 0) {
      tick();
      continue;
    }
    const std::size_t n = std::min(length, size - at);
    chunk(data + at, n);
    at += n;
  }
}

}  // namespace

int FuzzReplies(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static constexpr std::string_view kCommands[] = {
      "login",  "mode",   "probe",  "settimeout", "getmac", "getfirmwareinfo",
      "import", "upload", "logout", "fwupgrade",  "",       "FactoryDefault"};
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const ExactLine exact(input.substr(start, end - start));
    const std::string_view line = exact.View();
    const std::string stripped = WithoutBreaksAndQuotes(line);
    for (std::string_view command : kCommands) {
      std::int32_t status = 0;
      std::string text, word;
      MatchReply(line, "CNF", command);
      ParseReply(line, command, status, text);
      Require(IsPart(line, text), "a reply's text is no part of its line");
      ParseIndication(line, command, word, text);
      Require(IsPart(line, word), "an indication's word is no part of its line");
      Require(IsPart(stripped, text), "an indication's text is no part of its line");
    }
    std::string firmware, bsp, boot;
    ParseFirmwareInfo(line, firmware, bsp, boot);
    for (const std::string* part : {&firmware, &bsp, &boot}) {
      Require(IsPart(line, *part), "a firmware part is no part of its line");
    }
    start = end + 1;
  }
  return 0;
}

int FuzzChannel(const std::uint8_t* data, std::size_t size) {
  FakeStream stream;
  FakeTimers timers;
  FakePause pause;
  FakeMessages ui;
  FakeConnectingDialog dialog;
  FakeFrame frame;
  FakeTftpControl tftp;
  SocketErrorReporter reporter(ui);
  PhoneLink link(frame, ui);
  CAsyncClientWnd channel(link, {stream, timers, pause, ui, dialog, frame, tftp, reporter});
  dialog.whileRunning = [&] { channel.OnSocketEvent(kEventConnect, 0); };
  channel.Connect("127.0.0.1", 5001);
  link.SetLinkState(PhoneLinkState::Online);
  ForEachChunk(
      data, size,
      [&](const std::uint8_t* bytes, std::size_t n) {
        if (!channel.IsOpen()) channel.Connect("127.0.0.1", 5001);
        stream.incoming.emplace_back(reinterpret_cast<const char*>(bytes), n);
        while (!stream.incoming.empty() && channel.IsOpen()) {
          channel.OnSocketEvent(kEventRead, 0);
        }
        stream.incoming.clear();
      },
      [&] { channel.OnTimer(CAsyncClientWnd::kKeepAliveTimer); });
  channel.Disconnect();
  return 0;
}

int FuzzTftpServer(const std::uint8_t* data, std::size_t size) {
  FakeDatagrams net;
  FakeTimers timers;
  FakeMessages ui;
  FakeFrame frame;
  BufferHold hold;
  FakeFiles files;
  files.files["f"] = std::string(1100, 'f');
  files.files["g.bin"] = "";
  SocketErrorReporter reporter(ui);
  std::array<char, 30720> settings{};
  std::fill_n(settings.begin(), 700, 's');
  CTftpServerWnd server({net, timers, ui, frame, reporter, files}, settings, hold, "192.168.1.1",
                        69);
  SentPacketCheck check;
  const auto checkSent = [&](bool wasIdle) {
    check.Check(net.sent, wasIdle);
    net.sent.clear();
  };
  ForEachChunk(
      data, size,
      [&](const std::uint8_t* bytes, std::size_t n) {
        const bool wasIdle = server.Kind() == TransferKind::Idle;
        server.OnDatagram({bytes, n}, "192.168.1.1", 1000);
        checkSent(wasIdle);
      },
      [&] {
        const bool wasIdle = server.Kind() == TransferKind::Idle;
        server.OnTimer(CTftpServerWnd::kRetransmitTimer);
        checkSent(wasIdle);
      });
  return 0;
}

}  // namespace mivo::link::fuzz
