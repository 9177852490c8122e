/*
 * Builds the UTF-8 helpers around one strict decoder, DecodeUtf8At, which returns length 0 for
 * anything RFC 3629 does not allow. FirstInvalidUtf8 stops at the first such zero.
 * CodePointsFromUtf8, Utf8Prefix and Utf8CharacterCount step over a bad byte one at a time, so a
 * stray byte costs exactly one unit. AppendUtf8 is the encoder and maps what UTF-8 cannot hold to
 * U+FFFD.
 */
#include "text/utf8.h"

#include <algorithm>

namespace mivo::text {

Utf8Character DecodeUtf8At(std::string_view text, std::size_t at) {
  // Indexes are relative to at; the caller guarantees at < text.size(), and bytes past the lead
  // are read only after the length check below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  // An ASCII byte is its own code point.
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t point = 0;
  // The bounds of the second byte rule out overlong forms (E0, F0), surrogates (ED) and
  // values past U+10FFFF (F4); C0, C1 and F5 to FF start no character at all.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  // The size check comes first, so a short-circuit keeps byte(1) from reading past a cut sequence.
  // The bounds then reject, for example, E0 followed by 80 (below its low of 0xA0) as overlong.
  if (text.size() - at < length || byte(1) < low || byte(1) > high) return {};
  for (std::size_t i = 1; i < length; ++i) {
    // Each further byte must be 10xxxxxx, and its low six bits are shifted in. With lead 0xC3 and
    // next byte 0xA9: point = (0x03 << 6) | 0x29 = 0xE9.
    if ((byte(i) & 0xC0) != 0x80) return {};
    point = (point << 6) | (byte(i) & 0x3F);
  }
  return {point, length};
}

std::size_t FirstInvalidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = DecodeUtf8At(text, at).length;
    if (length == 0) return at;
    at += length;
  }
  return std::string_view::npos;
}

void AppendUtf8(std::string& out, char32_t point) {
  // Surrogates and values past U+10FFFF are swapped for U+FFFD before encoding, so every branch
  // below writes a well-formed sequence.
  if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) point = kReplacementCharacter;
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

std::string Utf8FromCodePoints(std::u32string_view points) {
  std::string out;
  // One byte per code point is a lower bound; longer characters grow the string as needed.
  out.reserve(points.size());
  for (const char32_t point : points) AppendUtf8(out, point);
  return out;
}

std::u32string CodePointsFromUtf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Character character = DecodeUtf8At(utf8, at);
    out += character.length == 0 ? kReplacementCharacter : character.point;
    // A failed decode consumes one byte and emits one U+FFFD, so nothing is dropped and the loop
    // always advances.
    at += character.length == 0 ? 1 : character.length;
  }
  return out;
}

std::string_view Utf8Prefix(std::string_view utf8, std::size_t bytes) {
  // A text already within the limit is returned whole, without decoding.
  if (utf8.size() <= bytes) return utf8;
  std::size_t end = 0;
  for (std::size_t at = 0; at < bytes;) {
    // A stray byte counts as length 1 so the loop advances; the break leaves out a character that
    // would straddle the limit, so a 4-byte character with bytes = 3 leaves end at 0.
    const std::size_t length = std::max<std::size_t>(DecodeUtf8At(utf8, at).length, 1);
    if (at + length > bytes) break;
    at += length;
    end = at;
  }
  return utf8.substr(0, end);
}

std::size_t Utf8CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    // The same one-byte step for bad bytes as in Utf8Prefix, so both agree on what one character
    // is.
    at += std::max<std::size_t>(DecodeUtf8At(text, at).length, 1);
  }
  return count;
}

}  // namespace mivo::text
