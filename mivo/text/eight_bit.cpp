#include "text/eight_bit.h"

#include <array>

#include "text/utf8.h"

namespace mivo::text {
namespace {

// Windows-1252 at 0x80 to 0x9F; everywhere else it is Latin-1.
constexpr std::array<char16_t, 32> kWindows1252High = {
    u'\u20AC', 0x81,      u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', 0x8D,      u'\u017D', 0x8F,
    0x90,      u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', 0x9D,      u'\u017E', u'\u0178'};

// The byte `encode` gives each character of a UTF-8 text; nullopt when the text is no
// UTF-8 or `encode` has no byte for a character (it returns a negative value).
template <typename Encode>
std::optional<std::string> EightBitFromUtf8(std::string_view utf8, Encode encode) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Character character = DecodeUtf8At(utf8, at);
    if (character.length == 0) return std::nullopt;
    const int byte = encode(character.point);
    if (byte < 0) return std::nullopt;
    out += static_cast<char>(byte);
    at += character.length;
  }
  return out;
}

}  // namespace

std::string Utf8FromLatin1(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (std::size_t at = 0; at < latin1.size();) {
    // ASCII is the same in both: a run of it goes in whole.
    std::size_t asciiEnd = at;
    while (asciiEnd < latin1.size() && static_cast<unsigned char>(latin1[asciiEnd]) < 0x80) {
      ++asciiEnd;
    }
    out.append(latin1.substr(at, asciiEnd - at));
    if (asciiEnd < latin1.size()) AppendUtf8(out, static_cast<unsigned char>(latin1[asciiEnd++]));
    at = asciiEnd;
  }
  return out;
}

std::optional<std::string> Latin1FromUtf8(std::string_view utf8) {
  return EightBitFromUtf8(utf8, [](char32_t point) { return point <= 0xFF ? int(point) : -1; });
}

std::string Utf8OrLatin1(std::string_view text) {
  return IsValidUtf8(text) ? std::string(text) : Utf8FromLatin1(text);
}

char32_t Windows1252Character(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : byte;
}

std::string Utf8FromWindows1252(std::string_view windows1252) {
  std::string out;
  out.reserve(windows1252.size());
  for (const char c : windows1252)
    AppendUtf8(out, Windows1252Character(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::string> Windows1252FromUtf8(std::string_view utf8) {
  return EightBitFromUtf8(utf8, [](char32_t point) {
    if (point <= 0xFF && (point < 0x80 || point > 0x9F)) return int(point);
    for (std::size_t i = 0; i < kWindows1252High.size(); ++i) {
      if (kWindows1252High[i] == point) return int(0x80 + i);
    }
    return -1;
  });
}

}  // namespace mivo::text
