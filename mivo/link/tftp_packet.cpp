/*
 * Encodes and decodes TFTP datagrams. ParsePacket splits the opcode, the block number or error
 * code, and the payload or zero-terminated text out of a received datagram. The Make functions
 * build DATA, ACK, ERROR and request packets, with Put16 writing numbers big-endian. ErrorCodeText
 * supplies the fixed text that MakeError writes.
 */
#include "link/tftp_packet.h"

#include <algorithm>

namespace mivo::link::tftp {
namespace {

// Big-endian: the bytes 0x01 0x02 give 258. The caller must make sure that at + 1 is inside the
// span.
std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value & 0xff));
}

// Takes everything up to the first zero byte, or the whole span when there is none. Anything after
// that zero, such as the mode of a request, is dropped.
std::string ZeroTerminated(std::span<const std::uint8_t> bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), 0);
  return std::string(bytes.begin(), end);
}

}  // namespace

std::string_view ErrorCodeText(int code) {
  switch (code) {
    case 1:
      return "File Not Found !";
    case 2:
      return "Access Violation !";
    case 3:
      return "Disk full or allocation exceeded !";
    case 4:
      return "Illegal TFTP operation !";
    case 5:
      return "Unknown port number !";
    case 6:
      return "File already exists !";
    case 7:
      return "No such user !";
    default:
      return "TFTP Error !";
  }
}

Packet ParsePacket(std::span<const std::uint8_t> datagram) {
  Packet packet;
  // Under two bytes the opcode stays 0 and complete stays false, so the caller treats the packet
  // as unknown.
  if (datagram.size() < 2) return packet;
  packet.opcode = Read16(datagram, 0);
  const auto rest = datagram.subspan(2);
  switch (packet.opcode) {
    // A request counts as complete even when its name is empty. The mode is never read.
    case kRrq:
    case kWrq:
      packet.fileName = ZeroTerminated(rest);
      packet.complete = true;
      break;
    case kData:
    case kAck:
    case kError:
      // With only three bytes, the opcode is set but number stays 0 and complete stays false.
      if (rest.size() < 2) break;
      packet.complete = true;
      packet.number = Read16(rest, 0);
      // The payload is a view into the datagram, not a copy. A four-byte DATA packet gives an
      // empty payload.
      if (packet.opcode == kData) packet.data = rest.subspan(2);
      if (packet.opcode == kError) packet.message = ZeroTerminated(rest.subspan(2));
      break;
    default:
      break;
  }
  return packet;
}

std::vector<std::uint8_t> MakeData(std::uint16_t block, std::span<const char> data) {
  std::vector<std::uint8_t> out;
  out.reserve(4 + data.size());
  Put16(out, kData);
  Put16(out, block);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<std::uint8_t> MakeAck(std::uint16_t block) {
  std::vector<std::uint8_t> out;
  Put16(out, kAck);
  Put16(out, block);
  return out;
}

std::vector<std::uint8_t> MakeError(std::uint16_t code) {
  std::vector<std::uint8_t> out;
  out.reserve(kErrorPacketSize);
  Put16(out, kError);
  Put16(out, code);
  const std::string_view text = ErrorCodeText(code);
  out.insert(out.end(), text.begin(), text.end());
  // The packet is padded with zeros to 256 bytes. For code 1 that is a 4-byte header, the
  // 16-character text and 236 zeros.
  out.resize(kErrorPacketSize, 0);
  return out;
}

// Layout is opcode, name, 0, mode, 0. For example, RRQ "a" in octet mode is 2 + 1 + 1 + 5 + 1 = 10
// bytes.
std::vector<std::uint8_t> MakeRequest(Opcode opcode, std::string_view fileName,
                                      std::string_view mode) {
  std::vector<std::uint8_t> out;
  Put16(out, opcode);
  out.insert(out.end(), fileName.begin(), fileName.end());
  out.push_back(0);
  out.insert(out.end(), mode.begin(), mode.end());
  out.push_back(0);
  return out;
}

}  // namespace mivo::link::tftp
