/*
 * GoogleTest cases for the phone book CSV functions. They compare FormatCsv against a golden file,
 * check the record number CheckCsv reports, check the entries and the 100-entry cap of LoadCsv,
 * and check the status, line and text of DecodeCsvFile for several encodings. The same texts are
 * run under two rule sets, kTab and kWizard, and the cases show where the two differ. Each table
 * row carries a description that is streamed into its failure message.
 */
#include "editors/phone_book_csv.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace mivo::editors {
namespace {

// By the cases below, kWizard stops reading at an empty line that follows an entry and refuses an
// 8-bit name that kTab accepts. kTab reads past empty lines.
const CsvRules kTab{true, false};
const CsvRules kWizard{false, true};

// Fields go in the order name, office, home, cell, e-mail. This matches what LoadCsv returns, e.g.
// "H-Num:2" lands in the third field.
PhoneBookEntry Entry(std::string name, std::string office, std::string home, std::string cell,
                     std::string email) {
  return {{std::move(name), std::move(office), std::move(home), std::move(cell), std::move(email)}};
}

// Builds `count` valid records, each ended by `end`. Record i has the name "n<i>" and office
// number i, so Lines(101) ends with "n100" and the hundredth record is "n99".
std::string Lines(int count, std::string_view end = "\r\n") {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "Name:n" + std::to_string(i) + ",O-Num:" + std::to_string(i) + ",H-Num:,C_Num:,eMail:";
    text += end;
  }
  return text;
}

// The comma in a name and the quotes in an e-mail must survive the round trip. The ASSERT stops
// the test before loading if the golden text fails the check.
TEST(PhoneBookCsv, SaveFormatMatchesTheGoldenFile) {
  const std::vector<PhoneBookEntry> entries = {
      Entry("Front Desk", "1234", "", "0912*#", ""),
      Entry("adam", "", "5", "", "adam@example.org"),
      Entry("Smith, John", "1", "", "", "say \"hi\""),
      Entry("", "", "", "7", "a,b@example.org"),
  };
  const std::string golden =
      testing::ReadWholeFile(std::string(MIVO_EDITORS_TEST_DATA) + "/phone_book.golden.csv");
  EXPECT_EQ(FormatCsv(entries), golden);
  // What Save writes loads back to the same entries, commas and quotes included.
  ASSERT_EQ(CheckCsv(golden, kTab), 0);
  EXPECT_EQ(LoadCsv(golden, kTab).entries, entries);
}

// record is the 1-based number of the first bad line, with empty lines counted.
struct CheckCase {
  const char* what;
  std::string text;
  CsvRules rules;
  int record;  // 0: accepted
};

// Traced: "\r\n" followed by a bad line reports 2, because the empty line is record 1. The
// zero-byte case passes a length of 36 so that the string keeps the NUL and the text after it; 6 +
// 1 + 8 + 7 + 7 + 7 bytes make up the whole line.
TEST(PhoneBookCsv, CheckPassReportsTheFirstBadRecord) {
  const std::string ok = "Name:a,O-Num:1,H-Num:,C_Num:,eMail:";
  const std::string email48 = std::string(48, 'e');
  const CheckCase cases[] = {
      {"lines ending in CR LF", Lines(3), kTab, 0},
      {"lines ending in LF, no end on the last", Lines(2, "\n") + ok, kTab, 0},
      {"a full entry", "Name:Front Desk,O-Num:1234,H-Num:,C_Num:0912*#,eMail:\r\n", kTab, 0},
      {"comma in an unquoted name", Lines(1) + "Name:Smith, John,O-Num:1,H-Num:,C_Num:,eMail:\r\n",
       kTab, 2},
      {"all numbers empty", Lines(2) + "Name:x,O-Num:,H-Num:,C_Num:,eMail:\r\n", kTab, 3},
      {"empty first line, good rest", "\r\n" + Lines(2), kTab, 0},
      {"empty first line, bad second line", "\r\nName:x,O-Num:,H-Num:,C_Num:,eMail:\r\n", kTab, 2},
      {"wizard: empty first line, bad second line", "\r\nName:x,O-Num:,H-Num:,C_Num:,eMail:\r\n",
       kWizard, 2},
      {"wizard: nothing after an empty line that follows an entry is read",
       Lines(1) + "\r\nName:x,O-Num:,H-Num:,C_Num:,eMail:\r\n", kWizard, 0},
      {"e-mail of 48 characters", ok + email48 + "\r\n", kTab, 0},
      {"e-mail of 49 characters", Lines(1) + ok + email48 + "e\r\n", kTab, 2},
      {"control character in the e-mail", ok + "a\tb\r\n", kTab, 1},
      {"e-mail with one comma, as older files have it", ok + "a,b\r\n", kTab, 0},
      {"e-mail followed by empty cells", ok + "a,,,\r\n", kTab, 0},
      {"e-mail followed by more cells", ok + "a,b,c\r\n", kTab, 1},
      {"fewer than five fields", "Name:a,O-Num:1\r\n", kTab, 1},
      {"not a phone book line", "hello world\r\n", kTab, 1},
      {"label in other case", "name:a,O-Num:1,H-Num:,C_Num:,eMail:\r\n", kTab, 1},
      {"letter in a number", "Name:a,O-Num:1a,H-Num:,C_Num:,eMail:\r\n", kTab, 1},
      {"name of 21 characters",
       "Name:" + std::string(21, 'n') + ",O-Num:1,H-Num:,C_Num:,eMail:", kTab, 1},
      {"number of 23 digits",
       "Name:a,O-Num:" + std::string(23, '1') + ",H-Num:,C_Num:,eMail:", kTab, 0},
      {"8-bit letter in a name", "Name:\xC9mile,O-Num:1,H-Num:,C_Num:,eMail:", kTab, 0},
      {"wizard: 8-bit letter in a name", "Name:\xC9mile,O-Num:1,H-Num:,C_Num:,eMail:", kWizard, 1},
      {"byte below 191 in a name", "Name:\xA9,O-Num:1,H-Num:,C_Num:,eMail:", kTab, 1},
      {"quoted fields", "\"Name:Smith, John\",\"O-Num:1\",H-Num:,C_Num:,\"eMail:say \"\"hi\"\"\"",
       kTab, 0},
      {"quote not closed", "\"Name:a,O-Num:1,H-Num:,C_Num:,eMail:", kTab, 1},
      {"text after a closing quote", "\"Name:a\"x,O-Num:1,H-Num:,C_Num:,eMail:", kTab, 1},
      {"every cell quoted by a spreadsheet",
       "\"Name:a\",\"O-Num:1\",\"H-Num:\",\"C_Num:\",\"eMail:\"", kTab, 0},
      {"a lone CR is no line end", "Name:a,O-Num:1,H-Num:,C_Num:,eMail:\rName:b", kTab, 1},
      {"zero byte", std::string("Name:a\0,O-Num:1,H-Num:,C_Num:,eMail:", 36), kTab, 1},
  };
  // EXPECT, not ASSERT, so every case runs and each failure names its case.
  for (const CheckCase& c : cases) EXPECT_EQ(CheckCsv(c.text, c.rules), c.record) << c.what;
}

TEST(PhoneBookCsv, LoadingPassReadsWhatTheCheckAccepted) {
  // Under kTab the quoted cells lose their quotes, the trailing empty cells are ignored, the empty
  // line between the records is skipped and the one comma in "a,b" stays in the e-mail.
  const CsvEntries quoted = LoadCsv(
      "\"Name:Smith, John\",O-Num:1,\"H-Num:2\",C_Num:,eMail:x,,\r\n\r\n"
      "Name:b,O-Num:,H-Num:,C_Num:3,eMail:a,b\n",
      kTab);
  ASSERT_EQ(quoted.entries.size(), 2u);
  EXPECT_EQ(quoted.entries[0], Entry("Smith, John", "1", "2", "", "x"));
  EXPECT_EQ(quoted.entries[1], Entry("b", "", "", "3", "a,b"));
  EXPECT_FALSE(quoted.truncated);

  // The wizard stops at the first empty line after an entry; empty lines before the first
  // entry do not hide the file's entries.
  EXPECT_EQ(LoadCsv(Lines(2) + "\r\n" + Lines(3), kWizard).entries.size(), 2u);
  EXPECT_EQ(LoadCsv("\r\n\n" + Lines(2) + "\r\n" + Lines(3), kWizard).entries.size(), 2u);
  EXPECT_EQ(LoadCsv(Lines(2) + "\r\n" + Lines(3), kTab).entries.size(), 5u);
}

// The two trailing empty lines add no entries, so 100 lines are not truncated. With 101 lines, the
// first hundred are kept and the last kept entry is "n99".
TEST(PhoneBookCsv, LoadsAtMostOneHundredEntries) {
  const CsvEntries hundred = LoadCsv(Lines(100) + "\r\n\r\n", kTab);
  EXPECT_EQ(hundred.entries.size(), 100u);
  EXPECT_FALSE(hundred.truncated);
  const CsvEntries more = LoadCsv(Lines(101), kTab);
  EXPECT_EQ(more.entries.size(), 100u);
  EXPECT_TRUE(more.truncated);
  EXPECT_EQ(more.entries.back()[PhoneBookField::kName], "n99");
}

// record is the line of the failing character, or 0. text is empty whenever the status is not kOk.
struct DecodeCase {
  const char* what;
  std::string bytes;
  CsvStatus status;
  int record;
  std::string text;
};

// With a byte order mark, the mark is removed and the UTF-8 text is converted to the one-byte form
// that the check reads. Without a mark the bytes pass through unchanged. A character beyond
// Latin-1 reports its line, 2 here, since the first line is fine. A file of kMaxCsvFileSize + 1
// bytes is refused before any decoding.
TEST(PhoneBookCsv, DecodesFilesOfSpreadsheetPrograms) {
  const DecodeCase cases[] = {
      {"8-bit text as it is", "Name:\xE9", CsvStatus::kOk, 0, "Name:\xE9"},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBFName:\xC3\xA9mile\r\n", CsvStatus::kOk, 0,
       "Name:\xE9mile\r\n"},
      {"UTF-8 character beyond Latin-1", "\xEF\xBB\xBFName:a\r\nName:\xE2\x82\xAC\r\n",
       CsvStatus::kUnstorableCharacter, 2, ""},
      {"broken UTF-8", "\xEF\xBB\xBFName:\xC3", CsvStatus::kUnstorableCharacter, 1, ""},
      {"UTF-16 little endian", "\xFF\xFEN\0a\0", CsvStatus::kUtf16, 0, ""},
      {"UTF-16 big endian", "\xFE\xFF\0N\0a", CsvStatus::kUtf16, 0, ""},
      {"empty file", "", CsvStatus::kEmpty, 0, ""},
      {"only a byte order mark", "\xEF\xBB\xBF", CsvStatus::kEmpty, 0, ""},
      {"too large", std::string(kMaxCsvFileSize + 1, '\n'), CsvStatus::kTooLarge, 0, ""},
  };
  for (const DecodeCase& c : cases) {
    const CsvText decoded = DecodeCsvFile(c.bytes);
    EXPECT_EQ(decoded.status, c.status) << c.what;
    EXPECT_EQ(decoded.record, c.record) << c.what;
    EXPECT_EQ(decoded.text, c.text) << c.what;
  }
}

}  // namespace
}  // namespace mivo::editors
