/*
 * These tests fix how the link layer reads a phone's reply lines, which take the form "prefix
 * command status text". They cover finding the prefix and command, reading the status and any
 * trailing text, turning a status into an optional number, catching control bytes, and reading
 * indications and firmware fields. Each table test runs its cases in order, and SCOPED_TRACE names
 * the line that failed.
 */
#include "link/replies.h"

#include <gtest/gtest.h>

namespace mivo::link {
namespace {

TEST(MatchReply, FindsPrefixSpaceAndCommandAnywhere) {
  EXPECT_EQ(MatchReply("CNF login 0", "CNF", "login"), 1);
  // The prefix may follow other text, but exactly one space must separate it from the command.
  // With two spaces the match fails.
  EXPECT_EQ(MatchReply("xx CNF mode 1", "CNF", "mode"), 1);
  EXPECT_EQ(MatchReply("CNF  login 0", "CNF", "login"), 0);
  EXPECT_EQ(MatchReply("IND import 100", "CNF", "import"), 0);
}

// The table shows which commands accept trailing text. "login" fails when text follows the status,
// while "import" and "getmac" keep the text trimmed of surrounding blanks. The unknown command
// "other" fails outright.
TEST(ParseReply, ReadsStatusAndText) {
  struct Case {
    const char* line;
    const char* command;
    int result;
    int status;
    const char* text;
  } const cases[] = {
      {"CNF login 0", "login", 1, 0, ""},
      {"CNF login 2", "login", 1, 2, ""},
      {"CNF login 1 extra", "login", 0, 1, ""},
      {"CNF mode", "mode", 0, 0, ""},
      {"CNF mode 1", "mode", 1, 1, ""},
      {"CNF mode x", "mode", 1, 0, ""},
      {"CNF import 0 done well  ", "import", 1, 0, "done well"},
      {"CNF import 3", "import", 1, 3, ""},
      {"CNF upload 12", "upload", 1, 12, ""},
      {"CNF getmac  00:0A:1B:2C:3D:4E\t", "getmac", 1, 0, "00:0A:1B:2C:3D:4E"},
      {"CNF getfirmwareinfo FW:1.2 BSP:3 BOOT:4", "getfirmwareinfo", 1, 0, "FW:1.2 BSP:3 BOOT:4"},
      {"CNF logout", "logout", 1, 0, ""},
      {"CNF probe", "probe", 1, 0, ""},
      {"CNF settimeout", "settimeout", 1, 0, ""},
      {"IND login 0", "login", 0, 0, ""},
      {"CNF login 0", "logout", 0, 0, ""},
      {"CNF other 5", "other", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Status and text start out as junk, so each case shows what ParseReply writes even when it
    // returns 0. For example, "CNF login 1 extra" returns 0 but still sets the status to 1.
    std::int32_t status = -7;
    std::string text = "junk";
    EXPECT_EQ(ParseReply(c.line, c.command, status, text), c.result);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(text, c.text);
  }
}

// Only a status that is a number can be a success: ParseReply reads a missing or wordy
// status as 0.
TEST(ConfirmationStatus, IsANumberOrNothing) {
  const struct {
    const char* line;
    const char* command;
    // nullopt marks every line whose status is not a signed integer alone after a single space,
    // such as "0k", "-", a doubled space or no status at all.
    std::optional<std::int32_t> status;
  } cases[] = {
      {"CNF upload 0", "upload", 0},
      {"CNF upload 12", "upload", 12},
      {"CNF login 1 extra", "login", 1},
      {"CNF import 0 done", "import", 0},
      {"CNF fwupgrade -3", "fwupgrade", -3},
      {"CNF upload", "upload", std::nullopt},
      {"CNF upload ", "upload", std::nullopt},
      {"CNF upload ok", "upload", std::nullopt},
      {"CNF upload 0k", "upload", std::nullopt},
      {"CNF upload  0", "upload", std::nullopt},
      {"CNF upload -", "upload", std::nullopt},
      {"IND upload 0", "upload", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ConfirmationStatus(c.line, c.command), c.status);
  }
}

TEST(HasControlCharacter, FindsEveryControlByte) {
  EXPECT_FALSE(HasControlCharacter("C:\\Phone CNF\\PhoneCNF.txt"));
  EXPECT_FALSE(HasControlCharacter("pass word \xc3\xa9"));  // UTF-8 bytes are no controls
  for (const char* text : {"pw\r\nREQ FactoryDefault", "a\nb", "tab\t", "del\x7f", "\x1b[2J"}) {
    EXPECT_TRUE(HasControlCharacter(text)) << text;
  }
  // The explicit length of 5 lets the embedded NUL reach the check instead of ending the literal
  // there.
  EXPECT_TRUE(HasControlCharacter(std::string_view("nul\0x", 5)));
}

TEST(ParseIndication, ReadsWordAndTextWithoutQuotes) {
  std::string word, text;
  EXPECT_EQ(ParseIndication("IND upload unknown Prof1_SSID=\"abc\"", "upload", word, text), 1);
  EXPECT_EQ(word, "unknown");
  EXPECT_EQ(text, "Prof1_SSID=abc");
  EXPECT_EQ(ParseIndication("IND import 20480 ", "import", word, text), 1);
  EXPECT_EQ(word, "20480");
  EXPECT_EQ(text, "");
  // Without a blank after the word the parse fails and clears the word. "20480 " with a trailing
  // blank succeeds with empty text.
  EXPECT_EQ(ParseIndication("IND import 20480", "import", word, text), 0);
  EXPECT_EQ(word, "");
  EXPECT_EQ(ParseIndication("IND login x y", "login", word, text), 0);
  EXPECT_EQ(ParseIndication("CNF upload x y", "upload", word, text), 0);
}

TEST(ParseFirmwareInfo, ReadsThreeRunsOfNonBlanks) {
  std::string fw, bsp, boot;
  ParseFirmwareInfo("FW:2.1.0 BSP:B7 BOOT:1.05", fw, bsp, boot);
  EXPECT_EQ(fw, "2.1.0");
  EXPECT_EQ(bsp, "B7");
  EXPECT_EQ(boot, "1.05");
  // The outputs are overwritten rather than kept, so the fields missing here replace "B7" and
  // "1.05" with empty strings.
  ParseFirmwareInfo("FW:9 garbage", fw, bsp, boot);
  EXPECT_EQ(fw, "9");
  EXPECT_EQ(bsp, "");
  EXPECT_EQ(boot, "");
}

}  // namespace
}  // namespace mivo::link
