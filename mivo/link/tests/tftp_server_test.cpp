/*
 * Drives the TFTP server through fake network, timer, message, frame, file and buffer ports.
 * Datagrams are fed in through OnDatagram and timer ticks through OnTimer, and each test then
 * checks what the server sent, reported and left in the settings buffer. The fixture's helpers
 * build requests, ACKs and DATA with the tftp packet helpers and read the newest sent datagram
 * back with ParsePacket, so each test reads as a dialogue with the phone at one address and port.
 * Reads come from the settings buffer or from fake files, and writes land in the settings buffer.
 * Most cases also check that the server ends Idle.
 */
#include "link/tftp_server.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "link/testing/link_fakes.h"
#include "link/tftp_packet.h"

namespace mivo::link {
namespace {

using namespace testing;  // NOLINT: the fakes

// The only sender the server answers; ForeignSenderGetsNoAnswer shows that other addresses get
// nothing back.
constexpr char kPhone[] = "192.168.1.1";
// Source port of the phone's datagrams; a transfer is bound to it, so other ports get
// unknown-transfer-ID errors.
constexpr std::uint16_t kPhonePort = 3000;

struct TftpFixture : ::testing::Test {
  FakeDatagrams net;
  FakeTimers timers;
  FakeMessages ui;
  FakeFrame frame;
  BufferHold hold;
  FakeFiles files;
  SocketErrorReporter reporter{ui};
  // The server reads this buffer for settings downloads and writes received settings into it;
  // 30720 is also the largest write that WriteFillsTheSettingsBufferUpToItsSize accepts.
  std::array<char, 30720> settings{};
  // Declared last because members are built in declaration order, so every port it takes already
  // exists; port 69 reappears in the socket error report.
  CTftpServerWnd server{{net, timers, ui, frame, reporter, files}, settings, hold, kPhone, 69};

  void Deliver(const std::vector<std::uint8_t>& datagram, const char* from = kPhone,
               std::uint16_t port = kPhonePort) {
    server.OnDatagram(datagram, from, port);
  }
  void Rrq(const std::string& name) { Deliver(tftp::MakeRequest(tftp::kRrq, name)); }
  void Wrq() { Deliver(tftp::MakeRequest(tftp::kWrq, "PhoneCNF.txt")); }
  void Ack(std::uint16_t n) { Deliver(tftp::MakeAck(n)); }
  void Data(std::uint16_t n, const std::string& bytes) {
    Deliver(tftp::MakeData(n, std::span<const char>(bytes.data(), bytes.size())));
  }
  void SetSettings(const std::string& text) {
    // Zero-fills first so a shorter text leaves no tail of an earlier one; text longer than the
    // buffer is cut to its size with no terminator.
    settings.fill(0);
    std::memcpy(settings.data(), text.data(), std::min(text.size(), settings.size()));
  }
  std::string SettingsText() const {
    // strnlen stops at the first NUL or at the buffer end, so a completely filled buffer still
    // reads as all of its bytes.
    return std::string(settings.data(), ::strnlen(settings.data(), settings.size()));
  }
  // Callers must make sure something was sent, since back() on an empty vector is undefined.
  tftp::Packet Last() const { return tftp::ParsePacket(net.sent.back().bytes); }
  // Reads a whole file from the server, acknowledging every block; returns the data.
  std::string ReadAll(const std::string& name, std::vector<std::size_t>* sizes = nullptr) {
    Rrq(name);
    std::string data;
    for (;;) {
      const tftp::Packet block = Last();
      // An ERROR or any other non-DATA reply ends the read with what was gathered so far.
      if (block.opcode != tftp::kData) break;
      data.append(block.data.begin(), block.data.end());
      if (sizes) sizes->push_back(block.data.size());
      Ack(block.number);
      // A short block, including an empty one, is the last; it is still acknowledged first so the
      // server can finish the transfer.
      if (block.data.size() < tftp::kBlockSize) break;
    }
    return data;
  }
};

TEST_F(TftpFixture, SettingsTextOf1024BytesGoesAsTwoFullBlocksAndAnEmptyOne) {
  const std::string text(1024, 'x');
  SetSettings(text);
  std::vector<std::size_t> sizes;
  EXPECT_EQ(ReadAll("PhoneCNF.txt", &sizes), text);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{512, 512, 0}));
  EXPECT_TRUE(server.LastTransferComplete());
  EXPECT_EQ(server.Kind(), TransferKind::Idle);
  // Kind 2 is hinted when the settings send starts and kind 0 when it ends.
  EXPECT_EQ(frame.Kinds(), (std::vector<int>{2, 0}));
  EXPECT_EQ(net.sent.front().address, kPhone);
  EXPECT_EQ(net.sent.front().port, kPhonePort);
  // Timer 11 drives the resends, so it must be stopped once the last ACK arrives.
  EXPECT_FALSE(timers.IsRunning(11));
}

TEST_F(TftpFixture, ReadRequestsChooseTheSourceByName) {
  SetSettings("A=1\r\n");
  // other.txt exists on disk, yet its expected data is the settings text; 700 bytes of image take
  // two blocks.
  files.files["other.txt"] = "from disk";
  files.files["fw/image.bin"] = std::string(700, 'f');
  files.files["ring.wav"] = "ring";
  struct Case {
    const char* name;
    std::string data;
    int kind;
  } const cases[] = {
      {"PhoneCNF.txt", "A=1\r\n", 2},
      {"other.txt", "A=1\r\n", 2},
      {"fw/image.bin", std::string(700, 'f'), 3},
      {"ring.wav", "ring", 4},
  };
  for (const Case& c : cases) {
    // Cleared per case so Kinds() sees only this read's start and end hints.
    frame.hints.clear();
    ui.shown.clear();
    EXPECT_EQ(ReadAll(c.name), c.data) << c.name;
    EXPECT_EQ(frame.Kinds(), (std::vector<int>{c.kind, 0}));
  }
}

// The end of an image's transfer is only told as complete: whoever waits for the phone's
// answer announces the update, unless that answer has come already.
TEST_F(TftpFixture, FirmwareCompletionIsToldAsComplete) {
  files.files["a.pkc"] = "img";
  bool completeAtTheEnd = false;
  // Runs as the end hint arrives and records whether the server had already marked the transfer
  // complete at that moment.
  frame.onHint = [&](const FakeFrame::Hint& hint) {
    if (hint.hint == UpdateHint::kTftpEvent && hint.kind == 0) {
      completeAtTheEnd = server.LastTransferComplete();
    }
  };
  ReadAll("a.pkc");
  EXPECT_TRUE(completeAtTheEnd);
  EXPECT_TRUE(ui.Texts().empty());
}

// A read request that cannot be served is answered at once, so the phone does not wait
// out its time-out, and reported.
TEST_F(TftpFixture, UnservableReadRequestsGetAnErrorAndAReport) {
  files.files["/etc/passwd"] = "root:x:0:0";
  // The file exists in the fake, but names outside the offered set, including a path climbing out
  // with ../, must be refused rather than read.
  files.notOffered = {"/etc/passwd", "../../../../etc/passwd"};
  struct Case {
    const char* name;
    std::uint16_t code;
    const char* report;
  } const cases[] = {
      {"missing.cfg", tftp::kErrorFileNotFound,
       "TFTP Server : Open read file \"missing.cfg\" for uploading to phone fail !\n"},
      {"/etc/passwd", tftp::kErrorAccessViolation,
       "TFTP Server : Read request for \"/etc/passwd\" refused: the file was not offered to "
       "the phone !\n"},
      {"../../../../etc/passwd", tftp::kErrorAccessViolation,
       "TFTP Server : Read request for \"../../../../etc/passwd\" refused: the file was not "
       "offered to the phone !\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net.sent.clear();
    ui.shown.clear();
    Rrq(c.name);
    // Exactly one datagram, the ERROR, and no DATA.
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(Last().opcode, tftp::kError);
    EXPECT_EQ(Last().number, c.code);
    EXPECT_EQ(net.sent[0].port, kPhonePort);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.report});
    EXPECT_EQ(server.Kind(), TransferKind::Idle);
  }
}

// A transfer belongs to the port it started from. Datagrams from another port of the
// phone's address (an empty one, an ERROR, a new request, a block) are told "unknown
// transfer ID" and change nothing.
TEST_F(TftpFixture, OtherPortsCannotAbortOrTakeOverATransfer) {
  constexpr std::uint16_t kOther = kPhonePort + 1;
  const std::string text(700, 's');
  SetSettings(text);
  Rrq("PhoneCNF.txt");
  // An empty datagram, ERROR code 0, both request kinds and an ACK for the current block; none of
  // them may touch the transfer.
  const std::vector<std::vector<std::uint8_t>> strays = {
      {},
      tftp::MakeError(0),
      tftp::MakeRequest(tftp::kRrq, "PhoneCNF.txt"),
      tftp::MakeRequest(tftp::kWrq, "PhoneCNF.txt"),
      tftp::MakeAck(1)};
  for (const auto& stray : strays) {
    net.sent.clear();
    Deliver(stray, kPhone, kOther);
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].port, kOther);
    EXPECT_EQ(Last().opcode, tftp::kError);
    EXPECT_EQ(Last().number, tftp::kErrorUnknownTransferId);
    EXPECT_EQ(server.Kind(), TransferKind::SendSettings);
    // Still at block 1, so the stray ACK 1 was not taken as the phone's.
    EXPECT_EQ(server.CurrentBlock(), 1u);
  }
  EXPECT_TRUE(ui.shown.empty());
  // The transfer goes on with its own port.
  Ack(1);
  EXPECT_EQ(Last().number, 2);
  EXPECT_EQ(net.sent.back().port, kPhonePort);
}

// The received file replaces the settings only once it is complete: an abandoned or
// refused transfer leaves the earlier settings whole, and a file holding a zero byte (whose
// rest the text would lose) is refused.
TEST_F(TftpFixture, ReceivedFileReplacesTheSettingsOnlyWhenCompleteAndClean) {
  const std::string before = "Prof1_SSID=kept\r\n";
  struct Case {
    const char* name;
    std::function<void()> run;
    std::string after;
    std::vector<std::string> texts;
  } const cases[] = {
      {"abandoned",
       [&] {
         Wrq();
         Data(1, std::string(512, 'a'));
         // The ticks resend ACK 1 until the retries are spent and the receive fails, leaving the
         // settings untouched.
         for (int tick = 0; tick < 3; ++tick) server.OnTimer(11);
       },
       before,
       {"TFTP Server : Send acknowledgement to phone fail !\n"}},
      {"zero byte",
       [&] {
         Wrq();
         // 11 bytes with a NUL at index 5; as a short block it ends the transfer, and read as text
         // it would stop at the NUL, so the file is refused.
         Data(1, std::string("A=1\r\n\0B=2\r\n", 11));
       },
       before,
       {"TFTP Server : The settings received from phone contain a zero byte and cannot be read "
        "as text !\n"}},
      {"complete",
       [&] {
         Wrq();
         Data(1, std::string(512, 'c'));
         // 515 bytes in all, the last 3 in the short block.
         Data(2, "end");
       },
       std::string(512, 'c') + "end",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same settings, so the after value shows whether they were
    // replaced.
    SetSettings(before);
    ui.shown.clear();
    c.run();
    EXPECT_EQ(SettingsText(), c.after);
    EXPECT_EQ(ui.Texts(), c.texts);
    EXPECT_EQ(server.Kind(), TransferKind::Idle);
  }
}

TEST_F(TftpFixture, ForeignSenderGetsNoAnswer) {
  SetSettings("A=1");
  // Another host, loopback and below an empty datagram from a third address are all dropped
  // without reply, unlike an empty datagram from the phone in OtherFailuresShowTheirText.
  Deliver(tftp::MakeRequest(tftp::kRrq, "PhoneCNF.txt"), "192.168.1.10");
  Deliver(tftp::MakeRequest(tftp::kRrq, "PhoneCNF.txt"), "127.0.0.1");
  Deliver({}, "10.0.0.1");
  EXPECT_TRUE(net.sent.empty());
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_EQ(server.Kind(), TransferKind::Idle);
}

TEST_F(TftpFixture, LateDuplicateAckIsIgnoredAndWrongAckEndsWithError4) {
  // 2000 bytes make three full blocks and a 464-byte fourth, so block 3 is in flight after two
  // ACKs.
  SetSettings(std::string(2000, 'y'));
  Rrq("PhoneCNF.txt");
  Ack(1);
  Ack(2);
  ASSERT_EQ(server.CurrentBlock(), 3u);
  const std::size_t sent = net.sent.size();
  // A repeat of an ACK already seen sends nothing and keeps the timer, so block 3 is still resent
  // on time.
  Ack(2);
  EXPECT_EQ(net.sent.size(), sent);
  EXPECT_EQ(server.CurrentBlock(), 3u);
  EXPECT_TRUE(timers.IsRunning(11)) << "a duplicate must not leave the transfer without timer";
  EXPECT_TRUE(ui.shown.empty());

  // The ERROR goes out only once the report is closed, to the failed transfer's peer.
  ui.whileOpen.push_back([&] { EXPECT_EQ(net.sent.size(), sent); });
  Ack(1);
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{"TFTP Server : Wrong acknowledgement number from phone !\n"});
  const tftp::Packet error = Last();
  EXPECT_EQ(error.opcode, tftp::kError);
  EXPECT_EQ(error.number, 4);
  EXPECT_EQ(error.message, "Illegal TFTP operation !");
  // The ERROR datagram is a fixed 256 bytes, whatever its message length.
  EXPECT_EQ(net.sent.back().bytes.size(), 256u);
  EXPECT_EQ(server.Kind(), TransferKind::Idle);
}

TEST_F(TftpFixture, UnansweredBlockGoesOutFourTimesThenFails) {
  SetSettings("abc");
  Rrq("PhoneCNF.txt");
  // Timer 11 is armed with 3000 as soon as block 1 goes out.
  EXPECT_EQ(timers.running.at(11), 3000);
  for (int tick = 0; tick < 3; ++tick) server.OnTimer(11);
  // The first send plus one per tick gives four copies of block 1 before the failure report.
  EXPECT_EQ(net.sent.size(), 4u);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"TFTP Server : Send data to phone fail !\n"});
  EXPECT_FALSE(server.LastTransferComplete());
  EXPECT_EQ(server.Kind(), TransferKind::Idle);
  EXPECT_FALSE(timers.IsRunning(11));
  for (const auto& sent : net.sent) EXPECT_EQ(tftp::ParsePacket(sent.bytes).number, 1);
}

TEST_F(TftpFixture, RepeatedRequestsResendTheCurrentPacket) {
  SetSettings(std::string(600, 'z'));
  Rrq("PhoneCNF.txt");
  Ack(1);
  // A repeated RRQ mid-transfer resends the DATA in flight, block 2, instead of restarting.
  Rrq("PhoneCNF.txt");
  EXPECT_EQ(Last().number, 2);
  EXPECT_EQ(server.Kind(), TransferKind::SendSettings);
  // Even a WRQ during a send only brings the same resend.
  Wrq();
  EXPECT_EQ(Last().opcode, tftp::kData);
}

// DATA and ACK while idle, and packets of the other direction during a transfer, get no
// answer and change nothing.
TEST_F(TftpFixture, PacketsThatFitNoTransferAreIgnored) {
  SetSettings(std::string(600, 'z'));
  struct Case {
    const char* name;
    std::function<void()> start;
    std::function<void()> stray;
    TransferKind kind;
  } const cases[] = {
      {"idle", [] {}, [&] { Data(1, "x"), Ack(1); }, TransferKind::Idle},
      {"sending", [&] { Rrq("PhoneCNF.txt"); }, [&] { Data(1, "x"), Wrq(); },
       TransferKind::SendSettings},
      {"receiving", [&] { Wrq(); }, [&] { Ack(0), Ack(1), Rrq("PhoneCNF.txt"); },
       TransferKind::ReceiveSettings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.start();
    const std::size_t sent = net.sent.size();
    const std::uint64_t block = server.CurrentBlock();
    c.stray();
    EXPECT_EQ(net.sent.size(), sent);
    EXPECT_EQ(server.Kind(), c.kind);
    EXPECT_EQ(server.CurrentBlock(), block);
    EXPECT_TRUE(ui.shown.empty());
    Deliver(tftp::MakeError(1));  // ends the transfer for the next case
    // The ERROR's own report is cleared so the next case starts with no messages.
    ui.shown.clear();
  }
}

TEST_F(TftpFixture, WriteFillsTheSettingsBufferUpToItsSize) {
  struct Case {
    std::size_t size;
    bool accepted;
  } const cases[] = {{0, true}, {700, true}, {30720, true}, {30721, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    SetSettings(std::string(100, 'o'));
    net.sent.clear();
    ui.shown.clear();
    frame.hints.clear();
    const std::string file(c.size, 'w');
    Wrq();
    EXPECT_EQ(Last().opcode, tftp::kAck);
    EXPECT_EQ(Last().number, 0);
    for (std::size_t offset = 0, block = 1;; offset += 512, ++block) {
      // n is what is left of the file, capped at 512; the inner min keeps an offset past the end
      // from underflowing, so sizes that are multiples of 512, including 0, end with an empty
      // block.
      const std::size_t n = std::min<std::size_t>(512, file.size() - std::min(offset, file.size()));
      Data(static_cast<std::uint16_t>(block), file.substr(std::min(offset, file.size()), n));
      // A short block ends the file; an ERROR means the server gave up.
      if (n < 512 || Last().opcode == tftp::kError) break;
    }
    EXPECT_EQ(server.LastTransferComplete(), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(Last().opcode, tftp::kAck);
      EXPECT_TRUE(ui.shown.empty());
      // With 30720 bytes no NUL follows the text, and strnlen stops at the buffer end instead.
      EXPECT_EQ(std::string(settings.data(), ::strnlen(settings.data(), settings.size())), file);
    } else {
      EXPECT_EQ(Last().number, 3);
      EXPECT_EQ(Last().message, "Disk full or allocation exceeded !");
      EXPECT_EQ(ui.Texts(),
                std::vector<std::string>{
                    "TFTP Server : The import file size exceeds internal buffer size !\n"});
    }
    // Kind 1 marks a settings receive and 0 its end, whether the file was accepted or not.
    EXPECT_EQ(frame.Kinds(), (std::vector<int>{1, 0}));
    EXPECT_EQ(server.Kind(), TransferKind::Idle);
  }
}

TEST_F(TftpFixture, RepeatedAndOutOfOrderDataBlocks) {
  Wrq();
  Data(1, std::string(512, 'a'));
  // A repeated block 1 is answered with ACK 1 again and leaves RetransmissionsLeft at 2, with the
  // timer still running.
  Data(1, std::string(512, 'a'));
  EXPECT_EQ(Last().number, 1);
  EXPECT_EQ(server.RetransmissionsLeft(), 2);
  EXPECT_TRUE(timers.IsRunning(11));
  // Block 3 right after block 1 skips block 2, which ends the transfer with ERROR 4.
  Data(3, "late");
  EXPECT_EQ(Last().number, 4);
  EXPECT_EQ(Last().opcode, tftp::kError);
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{"TFTP Server : Receive data form phone failed !\n"});
}

TEST_F(TftpFixture, ReceivedErrorPacketsEndTheTransferWithTheirText) {
  // Raw packets are opcode 5, a two-byte code and a NUL-ended message: code 0 shows the packet's
  // own text; code 0 with empty text and an unknown code fall back to a generic line; opcode 9 is
  // no TFTP operation.
  struct Case {
    std::vector<std::uint8_t> packet;
    const char* text;
  } const cases[] = {
      {tftp::MakeError(1), "TFTP Server : File Not Found !\n"},
      {{0, 5, 0, 0, 'o', 'w', 'n', 0}, "TFTP Server : own\n"},
      {{0, 5, 0, 0, 0}, "TFTP Server : TFTP Error !\n"},
      {{0, 5, 0, 9, 'x', 0}, "TFTP Server : TFTP Error !\n"},
      {{0, 9, 0, 1}, "TFTP Server : Unknown Operation Code !\n"},
  };
  for (const Case& c : cases) {
    ui.shown.clear();
    // Each case opens a receive so the ERROR has a transfer to end.
    Wrq();
    Deliver(c.packet);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.text});
    EXPECT_EQ(server.Kind(), TransferKind::Idle);
  }
}

TEST_F(TftpFixture, OneReportAtATimeAndWaitingDatagramsAreDrained) {
  Wrq();
  // Runs while the report for the ERROR below is open, so these datagrams arrive mid-report.
  ui.whileOpen.push_back([&] {
    // A new transfer starts and fails while the first report is open: dropped.
    Wrq();
    Data(5, "x");
    EXPECT_EQ(server.Kind(), TransferKind::ReceiveSettings);
  });
  Deliver(tftp::MakeError(2));
  EXPECT_EQ(ui.shown.size(), 1u);
  // The fake counts two discards, matching the two datagrams delivered while the report was open.
  EXPECT_EQ(net.discards, 2);
}

TEST_F(TftpFixture, SocketReadErrorIsReportedWithThePort) {
  // The report starts with the listening port, then the text the server gives for this socket
  // error code.
  server.OnReceiveError(10050);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{
                            "(TFTP server port number: 69)\r\n\nThe network subsystem is down."});
}

// The remaining failures, each with its own text; every one leaves the server idle.
TEST_F(TftpFixture, OtherFailuresShowTheirText) {
  struct Case {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> texts;
  } const cases[] = {
      {"unacknowledged ACK",
       [&] {
         Wrq();
         // Each tick resends ACK 0; after the fourth copy the receive fails.
         for (int tick = 0; tick < 3; ++tick) server.OnTimer(11);
         EXPECT_EQ(net.sent.size(), 4u);
         for (const auto& sent : net.sent) EXPECT_EQ(tftp::ParsePacket(sent.bytes).number, 0);
       },
       {"TFTP Server : Send acknowledgement to phone fail !\n"}},
      {"empty datagram", [&] { Deliver({}); }, {"TFTP Server : Connection has been closed !\n"}},
      {"unreadable file",
       [&] {
         files.files["broken.bin"] = "img";
         // The file is found but cannot be read, so no DATA goes out at all.
         files.unreadable.insert("broken.bin");
         Rrq("broken.bin");
         EXPECT_TRUE(net.sent.empty());
       },
       {"TFTP Server : File operation fail during sending data !\n"}},
      {"ERROR not sent",
       [&] {
         SetSettings("abc");
         Rrq("PhoneCNF.txt");
         // From here the fake's sends fail, so the ERROR for the wrong ACK 7 cannot go out and a
         // second report follows the first.
         net.sendError = 10065;
         Ack(7);
       },
       {"TFTP Server : Wrong acknowledgement number from phone !\n",
        "TFTP Server : Send error code to phone fail !\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net.sent.clear();
    // Reset so one case's failing send does not leak into the next.
    net.sendError = 0;
    ui.shown.clear();
    c.run();
    EXPECT_EQ(ui.Texts(), c.texts);
    // Every failure is shown with the warning icon.
    EXPECT_EQ(ui.shown.at(0).icon, MessageIcon::kWarning);
    EXPECT_EQ(server.Kind(), TransferKind::Idle);
    EXPECT_FALSE(timers.IsRunning(11));
  }
}

// Files of 65535 blocks and more: counters stay wide, the wire number wraps.
TEST_F(TftpFixture, BlockNumberWrapsOnTheWireOnly) {
  struct Case {
    std::size_t size;
    std::uint64_t blocks;
  } const cases[] = {{33553919, 65535}, {33553920, 65536}, {33554432, 65537}};
  for (const Case& c : cases) {
    files.files["big.img"] = std::string(c.size, 'b');
    std::vector<std::size_t> sizes;
    Rrq("big.img");
    ASSERT_EQ(server.TotalBlocks(), c.blocks);
    std::uint64_t count = 0;
    std::size_t bytes = 0;
    for (;;) {
      const tftp::Packet block = Last();
      // The wire number is the wide count plus one cut to 16 bits, so block 65536 goes out as 0
      // and 65537 as 1.
      ASSERT_EQ(block.number, static_cast<std::uint16_t>((count + 1) & 0xffff));
      ++count;
      bytes += block.data.size();
      // Cleared every block so the fake does not pile up tens of thousands of datagrams.
      net.sent.clear();
      Ack(block.number);
      if (block.data.size() < 512) break;
    }
    EXPECT_EQ(count, c.blocks);
    EXPECT_EQ(bytes, c.size);
    EXPECT_EQ(server.Kind(), TransferKind::Idle);
    net.sent.clear();
  }
}

}  // namespace
}  // namespace mivo::link
