/*
 * Tests ASCII case folding. Each pair is compared in both orders and through AsciiLowered, and all
 * three must agree.
 */
#include "text/ascii.h"

#include <gtest/gtest.h>

namespace mivo::text {
namespace {

TEST(Ascii, OnlyAsciiLettersFoldAndNothingDependsOnTheLocale) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  // "@[`{" differs from "`{@[" only in the 0x20 bit, like a letter's case. The folding must still
  // keep the two texts apart.
  const Case cases[] = {
      {"Prof1_SSID", "prof1_ssid", true},
      {"PHBOOK_COUNT", "PhBook_Count", true},
      {"", "", true},
      {"SSID", "SSID1", false},
      {"@[`{", "`{@[", false},          // the bytes around the letters are no letters
      {"\xC4rger", "\xE4rger", false},  // Latin-1 letters keep their case
      {"\xC3\x84", "\xC3\xA4", false},  // so do UTF-8 ones
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    EXPECT_EQ(AsciiLowered(c.a) == AsciiLowered(c.b), c.equal) << c.a << " / " << c.b;
  }
  // Only the ASCII letters are lowered; the byte 0xC4 stays as it is.
  EXPECT_EQ(AsciiLowered("Prof1_SubnetMask \xC4"), "prof1_subnetmask \xC4");
  // The needle is lower-case and matches any case in the text.
  EXPECT_TRUE(ContainsLowerAscii("Prof2_SubnetMask", "mask"));
  EXPECT_TRUE(ContainsLowerAscii("MASK", "mask"));
  EXPECT_FALSE(ContainsLowerAscii("Prof2_IPaddress", "mask"));
  EXPECT_FALSE(ContainsLowerAscii("mas", "mask"));
}

}  // namespace
}  // namespace mivo::text
