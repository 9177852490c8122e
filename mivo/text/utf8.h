#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 as mivo reads and writes it. Well-formed means what RFC 3629 allows: the shortest
// form of each character, no surrogates (U+D800 to U+DFFF), nothing above U+10FFFF.
namespace mivo::text {

// The byte order mark some editors and spreadsheets put at the start of a UTF-8 file.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// What a text shows for a character it cannot hold or a byte that is no character.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One character read from a UTF-8 text: its code point and how many bytes it took.
// `length` is 0 when no well-formed character starts there (a stray continuation byte,
// a cut or overlong sequence, a surrogate, a value past U+10FFFF, a byte 0xF8 to 0xFF).
struct Utf8Character {
  char32_t point = 0;
  std::size_t length = 0;
};

// The character at byte `at` (< text.size()). Never reads past the text.
Utf8Character DecodeUtf8At(std::string_view text, std::size_t at);

// The offset of the first byte that is no part of a well-formed character;
// std::string_view::npos when the whole text is well-formed.
std::size_t FirstInvalidUtf8(std::string_view text);

inline bool IsValidUtf8(std::string_view text) {
  return FirstInvalidUtf8(text) == std::string_view::npos;
}

// Appends the UTF-8 form of `point`; a surrogate or a value past U+10FFFF, which UTF-8
// cannot hold, is appended as U+FFFD.
void AppendUtf8(std::string& out, char32_t point);

// The UTF-8 form of the characters (each as AppendUtf8 writes it).
std::string Utf8FromCodePoints(std::u32string_view points);

// The characters of a UTF-8 text; each byte that is no part of a well-formed character
// becomes one U+FFFD, so nothing is dropped silently and nothing is invented.
std::u32string CodePointsFromUtf8(std::string_view utf8);

// The longest start of `utf8` of at most `bytes` bytes that cuts no character in two.
std::string_view Utf8Prefix(std::string_view utf8, std::size_t bytes);

// The number of characters of a text, as a terminal's columns count them for the
// scripts mivo shows (each well-formed character one, each stray byte one).
std::size_t Utf8CharacterCount(std::string_view text);

}  // namespace mivo::text
