/*
 * Tests the USB bulk-out framing: the CRC-16/USB function, the pad rule that fixes each transfer's
 * length, and the rule that marks and alters USB packets whose CRC meets a condition. It also
 * checks that DecodeBulkOut restores the frame. Parameterised cases give the frame length, the
 * expected pad byte and the total transfer size. When VALMOR_TOOL_PATH is defined, the
 * command-line tool is run through a shell. Its output, exit status, streaming and write-failure
 * handling are compared with the in-process functions.
 */
#include "framing.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/sim_stack.h"

namespace valmor {
namespace {

TEST(Crc16UsbTest, CheckValueAndEmptyInput) {
  const std::string check = "123456789";
  // "123456789" is the usual CRC check input; for an empty input the 0xFFFF start value is
  // cancelled by the 0xFFFF final xor, giving 0.
  EXPECT_EQ(Crc16Usb({reinterpret_cast<const uint8_t*>(check.data()), check.size()}), 0xB4C8);
  EXPECT_EQ(Crc16Usb({}), 0x0000);
}

TEST(Crc16UsbTest, TableMatchesBitwiseDefinitionForEveryLength) {
  std::vector<uint8_t> bytes(70);
  // Lengths from 0 to 70 exercise every count of bytes the table loop may see, over a pattern that
  // does not repeat within the buffer.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  for (size_t n = 0; n <= bytes.size(); ++n) {
    // A bit-by-bit reference: start value 0xFFFF, reflected polynomial 0xA001, final xor 0xFFFF.
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
      crc ^= bytes[i];
      for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    EXPECT_EQ(Crc16Usb({bytes.data(), n}), static_cast<uint16_t>(crc ^ 0xFFFF)) << n;
  }
}

struct PadCase {
  uint32_t frame_length;
  uint8_t pad;
  size_t total;
};

// Names each case in test output by its frame length alone.
void PrintTo(const PadCase& c, std::ostream* os) { *os << "L=" << c.frame_length; }

class PadTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadTest, TransferLengthFollowsThePadRule) {
  const PadCase c = GetParam();
  EXPECT_EQ(PadCount(c.frame_length), c.pad);
  std::vector<uint8_t> out(kMaxTransferSize);
  const std::vector<uint8_t> frame = sim::MakeFrame(c.frame_length);
  ASSERT_EQ(BuildBulkOut(frame, out), c.total);
  // The frame length is stored little-endian in the first two bytes.
  EXPECT_EQ(out[0] | out[1] << 8, static_cast<int>(c.frame_length));
  EXPECT_EQ(out[2], c.pad);
  EXPECT_NE(c.total % 64, 0u);
}

// By these cases kHeaderSize is 33 and R = (33 + length) % 64. When R lies in 50..60 the pad is 0;
// otherwise the pad brings the total to 50 modulo 64. For example, length 60 gives R 29, pad 21
// and a total of 114.
INSTANTIATE_TEST_SUITE_P(Lengths, PadTest,
                         ::testing::Values(PadCase{60, 21, 114},     // R = 29
                                           PadCase{1514, 39, 1586},  // R = 11
                                           PadCase{17, 0, 50},       // R = 50
                                           PadCase{27, 0, 60},       // R = 60
                                           PadCase{28, 53, 114},     // R = 61
                                           PadCase{29, 52, 114},     // R = 62
                                           PadCase{30, 51, 114},     // R = 63
                                           PadCase{31, 50, 114},     // R = 0
                                           PadCase{0, 17, 50}));

TEST(PadTest, EveryFrameLengthGivesATransferBetween50And60Modulo64) {
  for (uint32_t length = 0; length <= 1514; ++length) {
    // Covers every length up to 1514 and checks that the largest transfer still fits
    // kMaxTransferSize.
    const size_t total = kHeaderSize + length + PadCount(length);
    EXPECT_GE(total % 64, 50u) << length;
    EXPECT_LE(total % 64, 60u) << length;
    EXPECT_LE(total, kMaxTransferSize);
  }
}

TEST(BulkOutTest, TooLongFrameIsRefused) {
  std::vector<uint8_t> out(kMaxTransferSize);
  // 1515 is one byte over the 1514-byte maximum, and a return of 0 means the frame was refused.
  EXPECT_EQ(BuildBulkOut(std::vector<uint8_t>(1515), out), 0u);
}

// Finds a frame whose USB packet `k` hits the CRC condition when byte `at`
// of the frame is varied.
std::vector<uint8_t> FrameHittingPacket(size_t length, size_t k, bool* found) {
  std::vector<uint8_t> frame = sim::MakeFrame(length, 3);
  std::vector<uint8_t> out(kMaxTransferSize);
  // Packet k starts at k * kUsbPacketSize in the transfer; subtracting the header gives the frame
  // offset. For k = 1 that is 64 - 33 + 5 = 36.
  const size_t at = k * kUsbPacketSize - kHeaderSize + 5;  // inside packet k
  // Tries all 65536 values of the two bytes until the condition is met.
  for (int v = 0; v < 65536; ++v) {
    frame[at] = static_cast<uint8_t>(v);
    frame[at + 1] = static_cast<uint8_t>(v >> 8);
    // Rebuilds the transfer as it lies before marking: the frame after the header, then zero
    // padding.
    const size_t total = kHeaderSize + length + PadCount(static_cast<uint32_t>(length));
    std::copy(frame.begin(), frame.end(), out.begin() + kHeaderSize);
    std::fill(out.begin() + kHeaderSize + length, out.begin() + total, 0);
    // The last packet may be shorter than kUsbPacketSize.
    const size_t end = std::min(total, (k + 1) * kUsbPacketSize);
    // The condition is that the top six bits of the packet's CRC are all set.
    if ((Crc16Usb({out.data() + k * kUsbPacketSize, end - k * kUsbPacketSize}) & 0xFC00) ==
        0xFC00) {
      *found = true;
      return frame;
    }
  }
  *found = false;
  return frame;
}

TEST(PacketChangeRuleTest, ChangedPacketIsMarkedInTheMapAndUndone) {
  for (size_t k : {1u, 2u, 24u}) {
    bool found = false;
    const std::vector<uint8_t> frame = FrameHittingPacket(1514, k, &found);
    ASSERT_TRUE(found) << k;
    std::vector<uint8_t> out(kMaxTransferSize);
    const size_t total = BuildBulkOut(frame, out);
    ASSERT_EQ(total, 1586u);
    // Map byte k holds k exactly when packet k was changed.
    EXPECT_EQ(out[kMapOffset + k], k);
    const size_t frame_index = k * kUsbPacketSize - kHeaderSize;
    // A changed packet has its first byte xored with 0x55.
    EXPECT_EQ(out[k * kUsbPacketSize], frame[frame_index] ^ 0x55);
    EXPECT_EQ(out[kMapOffset], 0) << "packet 0 is never changed";
    // Every map byte is either 0 or its own index.
    for (size_t j = 1; j < 26; ++j)
      EXPECT_TRUE(out[kMapOffset + j] == 0 || out[kMapOffset + j] == j);
    // Trimmed to the real transfer length, which DecodeBulkOut needs.
    out.resize(total);
    const std::span<const uint8_t> decoded = DecodeBulkOut(out);
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), frame.begin(), frame.end())) << k;
  }
}

TEST(PacketChangeRuleTest, MarkerFollowsTheCrcOfPacketZeroAfterTheMap) {
  // Vary the first frame bytes until packet 0 hits the condition, and check
  // the marker against an independent computation of the rule.
  int marked = 0;
  for (int v = 0; v < 4096; ++v) {
    std::vector<uint8_t> frame = sim::MakeFrame(60);
    frame[20] = static_cast<uint8_t>(v);
    frame[21] = static_cast<uint8_t>(v >> 8);
    std::vector<uint8_t> out(kMaxTransferSize);
    const size_t total = BuildBulkOut(frame, out);
    std::array<uint8_t, 64> first{};
    std::copy(out.begin(), out.begin() + 64, first.begin());
    // The rule is checked with the marker byte zeroed, as packet 0 stands before the marker is
    // written.
    first[kMarkerOffset] = 0;
    const bool hit = (Crc16Usb(first) & 0xFC00) == 0xFC00;
    EXPECT_EQ(out[kMarkerOffset], hit ? 0x55 : 0x00) << v;
    marked += hit ? 1 : 0;
    ASSERT_EQ(total, 114u);
  }
  EXPECT_GT(marked, 0);
}

TEST(PacketChangeRuleTest, ShortTransferUsesAllItsBytesAsPacketZero) {
  int marked = 0;
  // Samples every seventh value of the two varied bytes.
  for (int v = 0; v < 65536; v += 7) {
    std::vector<uint8_t> frame = sim::MakeFrame(17);
    frame[15] = static_cast<uint8_t>(v);
    frame[16] = static_cast<uint8_t>(v >> 8);
    std::vector<uint8_t> out(kMaxTransferSize);
    // The 50-byte transfer is shorter than one USB packet, so all of it counts as packet 0.
    ASSERT_EQ(BuildBulkOut(frame, out), 50u);
    std::vector<uint8_t> check(out.begin(), out.begin() + 50);
    check[kMarkerOffset] = 0;
    const bool hit = (Crc16Usb(check) & 0xFC00) == 0xFC00;
    EXPECT_EQ(out[kMarkerOffset], hit ? 0x55 : 0x00);
    marked += hit ? 1 : 0;
  }
  EXPECT_GT(marked, 0);
}

#ifdef VALMOR_TOOL_PATH
// Writes the input to a per-process temporary file, runs the tool with it as stdin and stderr
// discarded, and returns stdout with the exit status in *rc.
std::string RunTool(const std::string& args, const std::vector<uint8_t>& input, int* rc) {
  const std::string in_path =
      ::testing::TempDir() + "valmor_tool_in_" + std::to_string(getpid()) + ".bin";
  FILE* f = std::fopen(in_path.c_str(), "wb");
  if (!input.empty()) std::fwrite(input.data(), 1, input.size(), f);
  std::fclose(f);
  const std::string cmd =
      std::string(VALMOR_TOOL_PATH) + " " + args + " < " + in_path + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *rc = WEXITSTATUS(pclose(p));
  return out;
}

TEST(ValmorToolTest, FrameAndCrc16Commands) {
  int rc = -1;
  const std::vector<uint8_t> frame = sim::MakeFrame(60);
  const std::string transfer = RunTool("frame", frame, &rc);
  EXPECT_EQ(rc, 0);
  std::vector<uint8_t> expected(kMaxTransferSize);
  expected.resize(BuildBulkOut(frame, expected));
  EXPECT_EQ(transfer, std::string(expected.begin(), expected.end()));

  const std::string check = "123456789";
  EXPECT_EQ(RunTool("crc16", {check.begin(), check.end()}, &rc), "B4C8\n");
  EXPECT_EQ(rc, 0);

  // A too-long frame gives status 1, an unknown command gives 2, and --help mentions crc16 and
  // exits with 0.
  RunTool("frame", std::vector<uint8_t>(1515), &rc);
  EXPECT_EQ(rc, 1);
  RunTool("bogus", {}, &rc);
  EXPECT_EQ(rc, 2);
  EXPECT_NE(RunTool("--help", {}, &rc).find("crc16"), std::string::npos);
  EXPECT_EQ(rc, 0);
}

int RunShell(const std::string& script) {
  // The script is wrapped in single quotes, so scripts passed here must not contain any.
  const int raw = std::system(("sh -c '" + script + "'").c_str());
  // 128 stands for a shell that did not exit normally.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
}

TEST(ValmorToolTest, FrameStopsReadingAfterOneByteTooMany) {
  // The writer never ends its input: the frame is known to be too long after
  // 1515 bytes, so the tool must answer without waiting for the end of input.
  // `timeout` (exit 124) only guards against a hang.
  const std::string tool = VALMOR_TOOL_PATH;
  // The writer sends 1600 zero bytes and then never stops, so status 1 shows the tool stopped
  // reading; 124 would mean the timeout fired.
  EXPECT_EQ(RunShell("(head -c 1600 /dev/zero; while printf x; do sleep 1; done) 2>/dev/null | "
                     "timeout 30 " +
                     tool + " frame >/dev/null 2>&1"),
            1);
}

TEST(ValmorToolTest, Crc16StreamsItsInput) {
  // Chunk boundaries do not change the result.
  std::vector<uint8_t> input(10007);
  // The i / 251 term keeps the pattern from repeating every 256 bytes.
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * 31 + i / 251);
  int rc = -1;
  char expected[8];
  std::snprintf(expected, sizeof expected, "%04X\n", Crc16Usb(input));
  EXPECT_EQ(RunTool("crc16", input, &rc), expected);
  EXPECT_EQ(rc, 0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // 512 MiB of input through a process limited to 256 MiB of address space
  // (sanitizers reserve far more address space than that, so they skip this).
  const std::string tool = VALMOR_TOOL_PATH;
  // Passes only if the tool reads in chunks rather than holding all 512 MiB; grep requires exactly
  // four hex digits as the whole output.
  EXPECT_EQ(RunShell("ulimit -v 262144 && head -c 536870912 /dev/zero | " + tool +
                     " crc16 | grep -qx \"[0-9A-F]\\{4\\}\""),
            0);
#endif
}

TEST(ValmorToolTest, FailedStdoutGivesStatus1) {
  const std::string tool = VALMOR_TOOL_PATH;
  for (const char* command : {"frame", "crc16"}) {
    // Writes to /dev/full fail, so both commands must report the failed stdout with status 1.
    EXPECT_EQ(RunShell("printf abc | " + tool + " " + command + " >/dev/full 2>/dev/null"), 1)
        << command;
  }
}
#endif

}  // namespace
}  // namespace valmor
