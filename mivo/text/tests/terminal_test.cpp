/*
 * Tests the escaping that keeps outside text from acting on a terminal. Every C0 control, DEL and
 * every C1 control gets one fixed escape, and printable ASCII passes through. UTF-8 letters stay,
 * while bytes that are not UTF-8 show as \xNN. Under LineBreaks::kKeep, LF, CR LF and tab pass as
 * layout and a lone CR is still escaped; under kEscape all of them are escaped.
 */
#include "text/terminal.h"

#include <gtest/gtest.h>

#include "text/eight_bit.h"

namespace mivo::text {
namespace {

// Every control character and the one escape it gets, wherever mivo prints it.
const std::pair<char32_t, const char*> kControls[] = {
    {0x00, "\\x00"}, {0x01, "\\x01"}, {0x02, "\\x02"}, {0x03, "\\x03"}, {0x04, "\\x04"},
    {0x05, "\\x05"}, {0x06, "\\x06"}, {0x07, "\\x07"}, {0x08, "\\x08"}, {0x09, "\\t"},
    {0x0A, "\\n"},   {0x0B, "\\x0B"}, {0x0C, "\\x0C"}, {0x0D, "\\r"},   {0x0E, "\\x0E"},
    {0x0F, "\\x0F"}, {0x10, "\\x10"}, {0x11, "\\x11"}, {0x12, "\\x12"}, {0x13, "\\x13"},
    {0x14, "\\x14"}, {0x15, "\\x15"}, {0x16, "\\x16"}, {0x17, "\\x17"}, {0x18, "\\x18"},
    {0x19, "\\x19"}, {0x1A, "\\x1A"}, {0x1B, "\\x1B"}, {0x1C, "\\x1C"}, {0x1D, "\\x1D"},
    {0x1E, "\\x1E"}, {0x1F, "\\x1F"}, {0x7F, "\\x7F"}, {0x80, "\\x80"}, {0x81, "\\x81"},
    {0x82, "\\x82"}, {0x83, "\\x83"}, {0x84, "\\x84"}, {0x85, "\\x85"}, {0x86, "\\x86"},
    {0x87, "\\x87"}, {0x88, "\\x88"}, {0x89, "\\x89"}, {0x8A, "\\x8A"}, {0x8B, "\\x8B"},
    {0x8C, "\\x8C"}, {0x8D, "\\x8D"}, {0x8E, "\\x8E"}, {0x8F, "\\x8F"}, {0x90, "\\x90"},
    {0x91, "\\x91"}, {0x92, "\\x92"}, {0x93, "\\x93"}, {0x94, "\\x94"}, {0x95, "\\x95"},
    {0x96, "\\x96"}, {0x97, "\\x97"}, {0x98, "\\x98"}, {0x99, "\\x99"}, {0x9A, "\\x9A"},
    {0x9B, "\\x9B"}, {0x9C, "\\x9C"}, {0x9D, "\\x9D"}, {0x9E, "\\x9E"}, {0x9F, "\\x9F"},
};

TEST(Terminal, EveryControlCharacterHasOneEscape) {
  for (const auto& [character, escape] : kControls) {
    // Every table entry is below 0x100, so it fits in one byte, which is its Latin-1 form.
    const std::string latin1(1, static_cast<char>(character));
    // The same escape for the phone's Latin-1 byte, for the character in UTF-8, and, for a
    // C1 control, for the lone byte in a text that is no UTF-8.
    EXPECT_EQ(EscapeLatin1ForTerminal(latin1), escape) << int(character);
    EXPECT_EQ(EscapeForTerminal(Utf8FromLatin1(latin1)), escape) << int(character);
    // Only C1 values are tried raw: a lone byte from 0x80 to 0x9F is no UTF-8, while a lone C0
    // byte is already valid UTF-8 and was covered by the line above.
    if (character >= 0x80) {
      EXPECT_EQ(EscapeForTerminal(latin1), escape) << int(character);
    }
  }
  std::string printable;
  // 0x20 to 0x7E: every printable ASCII character, space and backslash included, must come back
  // unchanged.
  for (char32_t c = 0x20; c < 0x7F; ++c) printable += static_cast<char>(c);
  EXPECT_EQ(EscapeForTerminal(printable), printable);  // the backslash too
}

TEST(Terminal, TextsFromOutsideCannotDriveTheTerminal) {
  struct Case {
    const char* what;
    std::string text;
    LineBreaks lineBreaks;
    std::string shown;
  };
  // kKeep turns CR LF into a single LF and keeps the tab, but still escapes the lone CR and the
  // ESC in the same text.
  const Case cases[] = {
      {"clear screen and colour", "P006\x1B[2J\x1B[31mok", LineBreaks::kEscape,
       "P006\\x1B[2J\\x1B[31mok"},
      {"window title (OSC)", "\x1B]0;owned\x07", LineBreaks::kEscape, "\\x1B]0;owned\\x07"},
      {"C1 CSI in UTF-8",
       "a\xC2\x9B"
       "2J",
       LineBreaks::kEscape, "a\\x9B2J"},
      {"a line that repaints another", "ok\rfailed", LineBreaks::kEscape, "ok\\rfailed"},
      {"UTF-8 letters stay", "J\xC3\xB6rg \xE2\x82\xAC", LineBreaks::kEscape,
       "J\xC3\xB6rg \xE2\x82\xAC"},
      {"bytes that are no UTF-8", "B\xFCro \xC3", LineBreaks::kEscape, "B\\xFCro \\xC3"},
      {"an overlong ESC", "\xC0\x9B", LineBreaks::kEscape, "\\xC0\\x9B"},
      {"a message of several lines", "one\r\ntwo\n\tthree\rfour\x1B", LineBreaks::kKeep,
       "one\ntwo\n\tthree\\rfour\\x1B"},
      {"a name on one line", "one\r\ntwo", LineBreaks::kEscape, "one\\r\\ntwo"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeForTerminal(c.text, c.lineBreaks), c.shown) << c.what;
  }
}

TEST(Terminal, QuotedTextsShowWhereTheyEnd) {
  // Unlike EscapeForTerminal, the quoted form also escapes quote and backslash, so the closing
  // quote is unambiguous; empty text still shows its two quotes.
  EXPECT_EQ(QuotedForTerminal(""), "\"\"");
  EXPECT_EQ(QuotedForTerminal("say \"hi\"\\\t\x1B"), "\"say \\\"hi\\\"\\\\\\t\\x1B\"");
}

}  // namespace
}  // namespace mivo::text
