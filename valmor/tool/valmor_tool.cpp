// valmor-tool: diagnostics of the driver's bulk transfer format.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framing.h"

namespace {

constexpr const char* kUsage =
    "Usage: valmor-tool COMMAND\n"
    "\n"
    "Commands:\n"
    "  frame   read one Ethernet frame (raw bytes, at most 1514) on stdin and write\n"
    "          the bulk-out transfer the driver sends for it on stdout (pad bytes zero)\n"
    "  crc16   print the CRC-16/USB of stdin as four uppercase hex digits\n"
    "\n"
    "Options:\n"
    "  -h, --help   show this text\n"
    "  --version    print the version\n";

constexpr size_t kMaxFrame = 1514;

// Reads stdin up to its end or until `limit` bytes are in, whichever comes first.
std::vector<uint8_t> ReadStdin(size_t limit) {
  std::vector<uint8_t> bytes(limit);
  size_t got = 0;
  size_t n = 0;
  while (got < limit && (n = std::fread(bytes.data() + got, 1, limit - got, stdin)) > 0) got += n;
  bytes.resize(got);
  return bytes;
}

bool FlushStdout() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "valmor-tool: cannot write stdout\n");
    return false;
  }
  return true;
}

int Frame() {
  // One byte more than a frame may hold is enough to refuse it: the rest of the
  // input is never read.
  const std::vector<uint8_t> frame = ReadStdin(kMaxFrame + 1);
  if (std::ferror(stdin)) {
    std::fprintf(stderr, "valmor-tool: cannot read stdin\n");
    return 1;
  }
  if (frame.size() > kMaxFrame) {
    std::fprintf(stderr, "valmor-tool: frame longer than %zu bytes\n", kMaxFrame);
    return 1;
  }
  std::vector<uint8_t> transfer(valmor::kMaxTransferSize);
  const size_t total = valmor::BuildBulkOut(frame, transfer);
  if (std::fwrite(transfer.data(), 1, total, stdout) != total) {
    std::fprintf(stderr, "valmor-tool: cannot write stdout\n");
    return 1;
  }
  return FlushStdout() ? 0 : 1;
}

// CRC-16/USB register update, one byte at a time through a table, so that any
// amount of input is checked in a fixed amount of memory. The register starts at
// 0xFFFF and is complemented at the end, as valmor::Crc16Usb does.
class Crc16Stream {
 public:
  Crc16Stream() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t crc = i;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
      m_table[i] = static_cast<uint16_t>(crc);
    }
  }
  void Update(const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      m_crc = static_cast<uint16_t>((m_crc >> 8) ^ m_table[(m_crc ^ bytes[i]) & 0xFF]);
    }
  }
  uint16_t Value() const { return static_cast<uint16_t>(m_crc ^ 0xFFFF); }

 private:
  uint16_t m_table[256];
  uint16_t m_crc = 0xFFFF;
};

int Crc16() {
  Crc16Stream crc;
  uint8_t buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) crc.Update(buffer, n);
  if (std::ferror(stdin)) {
    std::fprintf(stderr, "valmor-tool: cannot read stdin\n");
    return 1;
  }
  std::printf("%04X\n", crc.Value());
  return FlushStdout() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("valmor-tool " VELTO_VERSION "\n", stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "frame") == 0) return Frame();
  if (argc == 2 && std::strcmp(argv[1], "crc16") == 0) return Crc16();
  if (argc < 2) {
    std::fprintf(stderr, "valmor-tool: missing command\n\n%s", kUsage);
  } else {
    std::fprintf(stderr, "valmor-tool: unknown command or extra argument: %s\n\n%s",
                 argv[argc == 2 ? 1 : 2], kUsage);
  }
  return 2;
}
