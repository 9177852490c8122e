/*
 * Tests the single-byte code pages against the UTF-8 helpers. For both Latin-1 and Windows-1252,
 * every byte value must survive a trip to UTF-8 and back. Each conversion back from UTF-8 must
 * refuse, by returning an empty optional, any character its code page cannot hold and any input
 * that is not well-formed UTF-8.
 */
#include "text/eight_bit.h"

#include <gtest/gtest.h>

#include "text/utf8.h"

namespace mivo::text {
namespace {

// All 256 byte values in order, NUL included, appended one char at a time so that std::string
// keeps them.
std::string EveryByte() {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

TEST(EightBit, Latin1RoundTripsEveryByteAndRefusesWhatItCannotHold) {
  const std::string utf8 = Utf8FromLatin1(EveryByte());
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Latin1FromUtf8(utf8), EveryByte());
  EXPECT_EQ(Utf8FromLatin1("a\xE9\x9B\xFF"), "a\xC3\xA9\xC2\x9B\xC3\xBF");

  const std::pair<const char*, std::string> refused[] = {
      {"the euro sign", "\xE2\x82\xAC"},
      {"U+0100", "\xC4\x80"},
      {"Latin-1 bytes are no UTF-8", "\xE9"},
      {"an overlong form of a Latin-1 letter", "\xE0\x83\xA9"},
  };
  // Refusal is an empty optional rather than a substitute byte, so every row must test false.
  for (const auto& [what, text] : refused) EXPECT_FALSE(Latin1FromUtf8(text)) << what;

  // Utf8OrLatin1 passes valid UTF-8 through unchanged and reads anything else as Latin-1.
  EXPECT_EQ(Utf8OrLatin1("B\xC3\xBCro"), "B\xC3\xBCro");
  EXPECT_EQ(Utf8OrLatin1("B\xFCro"), "B\xC3\xBCro");
}

TEST(EightBit, Windows1252ReadsWhatSpreadsheetsSaveAndRoundTrips) {
  const std::pair<unsigned char, char32_t> characters[] = {
      {'A', U'A'},       {0x80, U'\u20AC'},  // euro sign
      {0x92, U'\u2019'},                     // right single quote
      {0x96, U'\u2013'},                     // en dash
      {0x9F, U'\u0178'}, {0x81, 0x81},       // undefined: the C1 control of its value
      {0x9D, 0x9D},      {0xA0, 0xA0},       // from here on Latin-1
      {0xFC, U'\u00FC'},
  };
  for (const auto& [byte, character] : characters) {
    // Bytes the code page leaves undefined map to the C1 control of the same value, which is what
    // keeps the round trip below lossless over all 256 bytes.
    EXPECT_EQ(Windows1252Character(byte), character) << int(byte);
  }
  const std::string utf8 = Utf8FromWindows1252(EveryByte());
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Windows1252FromUtf8(utf8), EveryByte());
  EXPECT_EQ(Utf8FromWindows1252("5\x80 B\xFCro"), "5\xE2\x82\xAC B\xC3\xBCro");
  EXPECT_EQ(Windows1252FromUtf8("\xE2\x82\xAC"), "\x80");
  EXPECT_FALSE(Windows1252FromUtf8("\xC2\x80"));  // U+0080: the code page has the euro there
  EXPECT_FALSE(Windows1252FromUtf8("\xC4\x80"));
  EXPECT_FALSE(Windows1252FromUtf8("\x80"));
}

}  // namespace
}  // namespace mivo::text
