/*
 * Tests the UTF-8 helpers at the boundaries RFC 3629 draws: the values around the surrogates and
 * U+10FFFF, overlong forms, stray bytes and cut sequences. FirstInvalidUtf8 must give the offset
 * of the lead byte of the first bad sequence, not the byte where decoding failed, and IsValidUtf8
 * must agree with it. Decoding turns each bad byte into one U+FFFD. Utf8Prefix and
 * Utf8CharacterCount treat a stray byte as one unit.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

namespace mivo::text {
namespace {

// npos marks the rows whose text is wholly well-formed.
constexpr std::size_t kValid = std::string_view::npos;

TEST(Utf8, WellFormedIsWhatRfc3629Allows) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t firstInvalid;
  };
  const Case cases[] = {
      {"ASCII, controls included", std::string("a\0\x1B\x7F", 4), kValid},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", kValid},
      {"the last character before the surrogates", "\xED\x9F\xBF", kValid},
      {"the first character after them", "\xEE\x80\x80", kValid},
      {"U+10FFFF, the last character", "\xF4\x8F\xBF\xBF", kValid},
      {"overlong slash in two bytes", "a\xC0\xAF", 1},
      {"overlong in two bytes, the largest", "\xC1\xBF", 0},
      {"overlong in three bytes", "\xE0\x80\xAF", 0},
      {"overlong in four bytes", "\xF0\x80\x80\xAF", 0},
      {"high surrogate", "ab\xED\xA0\x80", 2},
      {"low surrogate", "\xED\xBF\xBF", 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"no character starts with F5", "\xF5\x80\x80\x80", 0},
      {"0xFF", "\xC3\xA9\xFF", 2},
      {"a stray continuation byte", "a\x80", 1},
      {"cut at the end", "\xE2\x82", 0},
      {"cut by an ASCII byte", "\xE2\x82x", 0},
      {"Latin-1 text", "Caf\xE9", 3},
  };
  for (const Case& c : cases) {
    // A sequence cut by a later ASCII byte reports 0, its lead byte, not 2, where the mismatch is.
    EXPECT_EQ(FirstInvalidUtf8(c.bytes), c.firstInvalid) << c.what;
    EXPECT_EQ(IsValidUtf8(c.bytes), c.firstInvalid == kValid) << c.what;
  }
}

TEST(Utf8, CodePointsBothWays) {
  struct Case {
    const char* what;
    std::string utf8;
    std::u32string points;
  };
  const Case cases[] = {
      {"every length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"a\u00E9\u20AC\U0001F600"},
      {"a byte that is no character becomes one U+FFFD",
       "a\xFF"
       "b",
       U"a\uFFFDb"},
      {"each byte of an overlong form is one U+FFFD", "\xC0\xAF", U"\uFFFD\uFFFD"},
      {"each byte of a surrogate is one U+FFFD", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"a cut character", "\xE2\x82", U"\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    // A failed decode advances by one byte, which is why a cut three-byte sequence yields two
    // U+FFFD, one per byte present.
    EXPECT_EQ(CodePointsFromUtf8(c.utf8), c.points) << c.what;
  }
  EXPECT_EQ(Utf8FromCodePoints(U"a\u00E9\u20AC\U0001F600"),
            "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  // What UTF-8 cannot hold is written as U+FFFD.
  EXPECT_EQ(Utf8FromCodePoints(std::u32string{0xD800, 'x', 0x110000}), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

TEST(Utf8, PrefixNeverCutsACharacterAndCountsCharacters) {
  struct Case {
    std::string text;
    std::size_t bytes;
    std::string prefix;
    std::size_t characters;
  };
  // bytes at or above the text size returns it whole. A 4-byte character with bytes = 3 yields an
  // empty prefix rather than a cut. characters always counts the whole text, not the prefix.
  const Case cases[] = {
      {"abc", 5, "abc", 3},
      {"abc", 2, "ab", 3},
      {"a\xC3\xA9", 2, "a", 2},
      {"a\xC3\xA9", 3, "a\xC3\xA9", 2},
      {"\xF0\x9F\x98\x80z", 3, "", 2},
      {"\xFF\xFE"
       "a",
       1, "\xFF", 3},  // a stray byte is one column of its own
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Prefix(c.text, c.bytes), c.prefix) << c.text;
    EXPECT_EQ(Utf8CharacterCount(c.text), c.characters) << c.text;
  }
}

}  // namespace
}  // namespace mivo::text
