/*
 * Converts between Latin-1 and UTF-8, checks UTF-8 and escapes text for a terminal, all through
 * DecodeOne, which decodes one strict UTF-8 sequence at a time. The other functions walk the text
 * by the length it returns. A zero length stops Latin1FromUtf8 and IsValidUtf8, while
 * EscapeForTerminal escapes that one byte and goes on.
 */
#include "changes/latin1.h"

#include <cstdint>

namespace mivo::changes {
namespace {

// Length of the UTF-8 sequence at `at` and its code point; 0 when no valid sequence
// starts there (overlong forms, surrogates and values past U+10FFFF included).
size_t DecodeOne(std::string_view text, size_t at, uint32_t& point) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  size_t length = 0;
  uint32_t minimum = 0;
  if (lead < 0x80) {
    point = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    point = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    point = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    point = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  // A lead byte whose sequence would run past the end is invalid, e.g. 0xC3 as the last byte.
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    point = (point << 6) | (byte(at + i) & 0x3F);
  }
  // Rejects overlong forms: C0 80 decodes to 0, below the two-byte minimum 0x80.
  if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string Utf8FromLatin1(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (const char c : latin1) {
    const auto value = static_cast<uint8_t>(c);
    if (value < 0x80) {
      out += c;
    } else {
      // Byte 0xE9 becomes C3 A9: 0xC0|(0xE9>>6) is 0xC3 and 0x80|(0xE9&0x3F) is 0xA9.
      out += static_cast<char>(0xC0 | (value >> 6));
      out += static_cast<char>(0x80 | (value & 0x3F));
    }
  }
  return out;
}

std::optional<std::string> Latin1FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    uint32_t point = 0;
    const size_t length = DecodeOne(utf8, at, point);
    // A valid character above U+00FF, such as U+20AC, has no Latin-1 byte and fails the whole
    // text.
    if (length == 0 || point > 0xFF) return std::nullopt;
    out += static_cast<char>(point);
    at += length;
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    uint32_t point = 0;
    const size_t length = DecodeOne(text, at, point);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string Utf8OrLatin1(std::string_view text) {
  return IsValidUtf8(text) ? std::string(text) : Utf8FromLatin1(text);
}

std::string EscapeForTerminal(std::string_view utf8, char quote) {
  std::string out;
  const auto escape = [&out](uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  };
  for (size_t at = 0; at < utf8.size();) {
    uint32_t point = 0;
    const size_t length = DecodeOne(utf8, at, point);
    // Only the bad byte is escaped, and the scan resumes right after it, so a valid sequence that
    // follows is kept.
    if (length == 0) {
      escape(static_cast<uint8_t>(utf8[at++]));
      continue;
    }
    if (point < 0x20 || (point >= 0x7F && point < 0xA0)) {
      // C1 points come from two-byte sequences, and the point itself is escaped, so U+0085 shows
      // as \x85 rather than its two UTF-8 bytes.
      escape(static_cast<uint8_t>(point));
    } else if (point == '\\' || (quote != '\0' && point == static_cast<uint8_t>(quote))) {
      out += '\\';
      out += static_cast<char>(point);
    } else {
      out.append(utf8.substr(at, length));
    }
    at += length;
  }
  return out;
}

}  // namespace mivo::changes
