/*
 * Tests the phone book's CSV import and export. DecodeCsvFile turns file bytes into CsvText with a
 * status, an encoding, and the text without its byte order mark. CheckCsv reports the first bad
 * record, LoadCsv reads what the check accepted, and FormatCsv writes the phone book's own
 * "Name:…,O-Num:…" lines. ReadPhoneBookCsv joins the steps: it decodes, picks a layout (own
 * format, header row, or plain five values), checks, and returns either entries or a refusal
 * message. Records count from 1, and record 0 means accepted. CsvRules tell the preference tab
 * from the wizard, and the golden file pins the exact bytes Save writes.
 */
#include "pages/phone_book_csv.h"

#include <gtest/gtest.h>

#include "testsupport/golden_file.h"

namespace mivo::pages {
namespace {

// The two CsvRules members are given positionally. In the cases below, kTab accepts 8-bit letters
// in names and reads past empty lines. kWizard refuses 8-bit letters and stops at the first empty
// line after an entry.
const CsvRules kTab{true, false};
const CsvRules kWizard{false, true};

// Text as an 8-bit file holds it.
CsvText Latin1(std::string text) {
  // Status kOk, Latin-1 and record 0 let the check and load passes be tested on text that never
  // went through DecodeCsvFile.
  return {CsvStatus::kOk, CsvEncoding::kLatin1, 0, std::move(text)};
}

PhoneBookEntry Entry(std::string name, std::string office, std::string home, std::string cell,
                     std::string email) {
  // The five strings go in field order: name, office, home, cell, e-mail. This matches the
  // PhoneBookField indices used elsewhere.
  return {{std::move(name), std::move(office), std::move(home), std::move(cell), std::move(email)}};
}

// Builds count valid own-format records. Record i has the name n<i> and the office number i, so
// each has the number every entry needs. Lines(2, "\n") gives
// "Name:n0,O-Num:0,H-Num:,C_Num:,eMail:\n" followed by the same line for n1.
std::string Lines(int count, std::string_view end = "\r\n") {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "Name:n" + std::to_string(i) + ",O-Num:" + std::to_string(i) + ",H-Num:,C_Num:,eMail:";
    text += end;
  }
  return text;
}

// The entries hold a comma in a name, quotes and a comma in an e-mail, an empty name, and "*#" in
// a number, so the golden file pins how Save quotes and escapes each of them.
TEST(PhoneBookCsv, SaveFormatMatchesTheGoldenFile) {
  const std::vector<PhoneBookEntry> entries = {
      Entry("Front Desk", "1234", "", "0912*#", ""),
      Entry("adam", "", "5", "", "adam@example.org"),
      Entry("Smith, John", "1", "", "", "say \"hi\""),
      Entry("", "", "", "7", "a,b@example.org"),
  };
  const std::string formatted = FormatCsv(entries);
  const std::string golden = testsupport::GoldenText(
      std::string(MIVO_PAGES_TEST_DATA) + "/phone_book.golden.csv", formatted);
  EXPECT_EQ(formatted, golden);
  // What Save writes loads back to the same entries, commas and quotes included.
  ASSERT_EQ(CheckCsv(Latin1(golden), kTab).record, 0);
  EXPECT_EQ(LoadCsv(Latin1(golden), kTab).entries, entries);
}

// CheckCase gives the expected number of the first bad record, with 0 for a file the check
// accepts.
struct CheckCase {
  const char* what;
  std::string text;
  CsvRules rules;
  int record;  // 0: accepted
};

// An empty line still takes a record number: an empty first line followed by a bad line reports
// record 2. The limits the cases probe are 20 name characters, 48 e-mail characters and 23 digits.
// An e-mail may keep one comma or trailing empty cells but not a further value. A lone CR does not
// end a line. The zero-byte case passes the length 36 explicitly, because a string built from the
// literal alone would end at the '\0'.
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
  for (const CheckCase& c : cases) {
    // Only the record number is compared, not any message text.
    EXPECT_EQ(CheckCsv(Latin1(c.text), c.rules).record, c.record) << c.what;
  }
}

// The tab keeps the comma of a quoted name, drops the empty cells after "x", keeps the single
// comma in "a,b" as part of the e-mail, and skips the empty line between the records.
TEST(PhoneBookCsv, LoadingPassReadsWhatTheCheckAccepted) {
  const CsvEntries quoted =
      LoadCsv(Latin1("\"Name:Smith, John\",O-Num:1,\"H-Num:2\",C_Num:,eMail:x,,\r\n\r\n"
                     "Name:b,O-Num:,H-Num:,C_Num:3,eMail:a,b\n"),
              kTab);
  ASSERT_EQ(quoted.entries.size(), 2u);
  EXPECT_EQ(quoted.entries[0], Entry("Smith, John", "1", "2", "", "x"));
  EXPECT_EQ(quoted.entries[1], Entry("b", "", "", "3", "a,b"));
  EXPECT_FALSE(quoted.truncated);

  // The wizard stops at the first empty line after an entry; empty lines before the first
  // entry do not hide the file's entries.
  EXPECT_EQ(LoadCsv(Latin1(Lines(2) + "\r\n" + Lines(3)), kWizard).entries.size(), 2u);
  // Two leading empty lines are skipped before the wizard's stop rule applies, so again only the
  // first two entries load.
  EXPECT_EQ(LoadCsv(Latin1("\r\n\n" + Lines(2) + "\r\n" + Lines(3)), kWizard).entries.size(), 2u);
  // The tab reads past the empty line, so it loads all five entries.
  EXPECT_EQ(LoadCsv(Latin1(Lines(2) + "\r\n" + Lines(3)), kTab).entries.size(), 5u);
}

// Trailing empty lines are not entries, so exactly 100 records do not count as truncated. With 101
// records, the first 100 are kept, truncated is set, and the last kept name is n99 (index 99).
TEST(PhoneBookCsv, LoadsAtMostOneHundredEntries) {
  const CsvEntries hundred = LoadCsv(Latin1(Lines(100) + "\r\n\r\n"), kTab);
  EXPECT_EQ(hundred.entries.size(), 100u);
  EXPECT_FALSE(hundred.truncated);
  const CsvEntries more = LoadCsv(Latin1(Lines(101)), kTab);
  EXPECT_EQ(more.entries.size(), 100u);
  EXPECT_TRUE(more.truncated);
  EXPECT_EQ(more.entries.back()[PhoneBookField::kName], "n99");
}

// record is the line where decoding failed (0 when none did), and text is the decoded text, empty
// when decoding was refused.
struct DecodeCase {
  const char* what;
  std::string bytes;
  CsvStatus status;
  CsvEncoding encoding;
  int record;
  std::string text;
};

// A byte order mark is stripped, and valid UTF-8 is also recognised without one. Invalid
// sequences, such as the overlong and surrogate cases, fall back to 8-bit text kept as it is.
// After a byte order mark, though, broken UTF-8 is refused as kNotUtf8 with the record where it
// breaks. A UTF-16 mark is refused, a file that is empty or holds only a mark is kEmpty, and
// anything above kMaxCsvFileSize is kTooLarge.
TEST(PhoneBookCsv, DecodesFilesOfSpreadsheetPrograms) {
  const auto kLatin = CsvEncoding::kLatin1;
  const auto kUtf8 = CsvEncoding::kUtf8;
  const DecodeCase cases[] = {
      {"8-bit text as it is", "Name:\xE9", CsvStatus::kOk, kLatin, 0, "Name:\xE9"},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBFName:\xC3\xA9mile\r\n", CsvStatus::kOk, kUtf8,
       0, "Name:\xC3\xA9mile\r\n"},
      {"UTF-8 without a byte order mark", "Zo\xC3\xAB,1", CsvStatus::kOk, kUtf8, 0, "Zo\xC3\xAB,1"},
      {"UTF-8 character beyond Latin-1 (the check pass reports it)",
       "\xEF\xBB\xBFName:a\r\nName:\xE2\x82\xAC\r\n", CsvStatus::kOk, kUtf8, 0,
       "Name:a\r\nName:\xE2\x82\xAC\r\n"},
      {"broken UTF-8 after a byte order mark", "\xEF\xBB\xBFName:a\nName:\xC3", CsvStatus::kNotUtf8,
       kLatin, 2, ""},
      {"overlong UTF-8 is 8-bit text", "\xC0\xAF", CsvStatus::kOk, kLatin, 0, "\xC0\xAF"},
      {"a UTF-8 surrogate is 8-bit text", "\xED\xA0\x80", CsvStatus::kOk, kLatin, 0,
       "\xED\xA0\x80"},
      {"UTF-16 little endian", "\xFF\xFEN\0a\0", CsvStatus::kUtf16, kLatin, 0, ""},
      {"UTF-16 big endian", "\xFE\xFF\0N\0a", CsvStatus::kUtf16, kLatin, 0, ""},
      {"empty file", "", CsvStatus::kEmpty, kUtf8, 0, ""},
      {"only a byte order mark", "\xEF\xBB\xBF", CsvStatus::kEmpty, kUtf8, 0, ""},
      {"too large", std::string(kMaxCsvFileSize + 1, '\n'), CsvStatus::kTooLarge, kLatin, 0, ""},
  };
  for (const DecodeCase& c : cases) {
    const CsvText decoded = DecodeCsvFile(c.bytes);
    EXPECT_EQ(decoded.status, c.status) << c.what;
    // The encoding is compared only when decoding succeeded. The encodings listed for refused
    // files are never checked.
    if (c.status == CsvStatus::kOk) {
      EXPECT_EQ(decoded.encoding, c.encoding) << c.what;
    }
    EXPECT_EQ(decoded.record, c.record) << c.what;
    EXPECT_EQ(decoded.text, c.text) << c.what;
  }
}

// PhoneBookColumn returns the field index 0 to 4, or -1 for no field. Matching ignores case and
// outer blanks, accepts a trailing colon and the listed synonyms, and is not a prefix match, since
// "Name2" gives -1. "Phone" alone names no field.
TEST(PhoneBookCsv, ColumnHeadersNameTheFieldsAsSpreadsheetUsersWriteThem) {
  const std::pair<const char*, int> cases[] = {
      {"Name", 0},
      {" full name ", 0},
      {"CONTACT", 0},
      {"Office", 1},
      {"O-Num:", 1},
      {"Office Number", 1},
      {"Work Phone", 1},
      {"Business", 1},
      {"home", 2},
      {"H-Num", 2},
      {"Home Phone", 2},
      {"Cell", 3},
      {"C_Num", 3},
      {"Cellphone Number", 3},
      {"Mobile", 3},
      {"mobile phone", 3},
      {"eMail:", 4},
      {"E-mail", 4},
      {"Email Address", 4},
      {"Mail", 4},
      {"", -1},
      {"Phone", -1},
      {"Company", -1},
      {"Name2", -1},
  };
  for (const auto& [header, field] : cases) EXPECT_EQ(PhoneBookColumn(header), field) << header;
}

struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<PhoneBookEntry> entries;
};

// A header row may list fields in any order and leave some out, and the absent fields stay empty.
// Short rows and empty trailing cells are accepted. Blanks around numbers are removed (" 12 "
// gives "12", "\t3" gives "3"). A two-byte UTF-8 letter is stored as one 8-bit byte, as the
// expected entries show. In the last case a first row starting with a header word is still read as
// data.
TEST(PhoneBookCsv, ReadsTheLayoutsOfSpreadsheetFiles) {
  const ReadCase cases[] = {
      {"header row in another order, CR LF",
       "Email,Name,Mobile\r\nann@example.org,Ann,0912\r\n,Bob,5\r\n",
       {Entry("Ann", "", "", "0912", "ann@example.org"), Entry("Bob", "", "", "5", "")}},
      {"header quoted with a byte order mark, as a spreadsheet saves UTF-8",
       "\xEF\xBB\xBF\"Name\",\"Office Number\",\"Home Number\",\"Cellphone Number\",\"Email "
       "Address\"\r\n\"Smith, John\",\"1\",\"\",\"\",\"\"\r\n\"Zo\xC3\xAB\",,2,,\r\n",
       {Entry("Smith, John", "1", "", "", ""), Entry("Zo\xEB", "", "2", "", "")}},
      {"header with empty trailing cells; short rows and empty trailing cells",
       "Name,Home,,\nAnn,7\nBob,8,,\n",
       {Entry("Ann", "", "7", "", ""), Entry("Bob", "", "8", "", "")}},
      {"five plain columns",
       "Front Desk,1234,,0912*#,\r\n",
       {Entry("Front Desk", "1234", "", "0912*#", "")}},
      {"four plain columns, blanks around the numbers",
       "Ann, 12 ,\t3,\nBob,,,4\n",
       {Entry("Ann", "12", "3", "", ""), Entry("Bob", "", "", "4", "")}},
      {"plain UTF-8 without a byte order mark",
       "Zo\xC3\xAB,1,,,zoe@example.org\n",
       {Entry("Zo\xEB", "1", "", "", "zoe@example.org")}},
      {"plain 8-bit (Latin-1)", "Zo\xEB,1\n", {Entry("Zo\xEB", "1", "", "", "")}},
      {"own format in UTF-8 without a byte order mark",
       "Name:Zo\xC3\xAB,O-Num:1,H-Num:,C_Num:,eMail:\r\n",
       {Entry("Zo\xEB", "1", "", "", "")}},
      {"a name that looks like a header word, with a number",
       "Home,5,,,\n",
       {Entry("Home", "5", "", "", "")}},
  };
  for (const ReadCase& c : cases) {
    // The file name only appears in messages about a file that cannot be opened. Here every
    // refusal must be empty.
    const CsvLoad read = ReadPhoneBookCsv(c.bytes, "book.csv", kTab);
    EXPECT_EQ(read.refusal, "") << c.what;
    EXPECT_EQ(read.loaded.entries, c.entries) << c.what;
  }
}

// The text must match the code's message byte for byte. It ends in a blank line, after which the
// refusal cases append their hint.
std::string FormatErrorAt(int record) {
  return "File Format Error in record number " + std::to_string(record) +
         "!!\nYou may have invalid column fomat or there is no number in any of \"Office Num\" , "
         "\"Home Num\" or \"Cellphone Num\" column.\n\n";
}

struct RefusalCase {
  const char* what;
  std::string bytes;
  CsvRules rules;
  std::string message;
};

// A format refusal is FormatErrorAt(n), then a hint for the layout the file was read in, then the
// limits. When no layout fits, the hint lists all three. Header-row problems (an unknown column, a
// field named twice, no number column) drop the limits. A character the phone book cannot store
// gives a shorter message naming the field and the code point. An 8-bit byte is reported
// converted, as with the byte the case labels a Windows quote. UTF-16 files use the "Can not Open"
// text with the file name.
TEST(PhoneBookCsv, RefusalsSayWhichFormatWasExpected) {
  const std::string limits =
      "\n\nEach entry needs a number. A name holds at most 20 characters, a number at most 23 of "
      "0123456789*#, an e-mail address at most 48 characters.";
  const std::string any =
      "A phone book file holds one of (values separated by commas):\n"
      "- lines Name:name,O-Num:office,H-Num:home,C_Num:cellphone,eMail:e-mail\n"
      "- a first row naming the columns (Name, Office, Home, Cell, Email, in any order), then "
      "rows of values\n"
      "- rows of five values: name, office number, home number, cellphone number, e-mail "
      "address";
  const std::string cannotStore = ", a character that the phone book cannot store.";
  const RefusalCase cases[] = {
      {"own format, no number in record 2", Lines(1) + "Name:x,O-Num:,H-Num:,C_Num:,eMail:\r\n",
       kTab,
       FormatErrorAt(2) +
           "The file is read in the phone book's own format, one entry per line:\n"
           "Name:name,O-Num:office,H-Num:home,C_Num:cellphone,eMail:e-mail" +
           limits},
      {"own format, empty first line, letters in record 3's number",
       "\r\n" + Lines(1) + "Name:x,O-Num:12ab,H-Num:,C_Num:,eMail:\r\n", kTab,
       FormatErrorAt(3) +
           "The file is read in the phone book's own format, one entry per line:\n"
           "Name:name,O-Num:office,H-Num:home,C_Num:cellphone,eMail:e-mail" +
           limits},
      {"own format with labels in the wrong case", "name:a,O-Num:1,H-Num:,C_Num:,eMail:\r\n", kTab,
       FormatErrorAt(1) +
           "The file is read in the phone book's own format, one entry per line:\n"
           "Name:name,O-Num:office,H-Num:home,C_Num:cellphone,eMail:e-mail" +
           limits},
      {"neither format in record 1", "Vorname,Nachname,Telefon\r\nAnn,Lee,123\r\n", kTab,
       FormatErrorAt(1) + any + limits},
      {"plain values, a '+' in record 3's number", "Ann,1\nBob,2\nCid,+49 30 1\n", kTab,
       FormatErrorAt(3) +
           "The file is read as rows of five values: name, office number, home number, "
           "cellphone number, e-mail address." +
           limits},
      {"plain values, a sixth value", "Ann,1,,,a@example.org,x\n", kTab,
       FormatErrorAt(1) + any + limits},
      {"header row, a name of 21 characters in record 2",
       "Name,Mobile\r\n" + std::string(21, 'n') + ",1\r\n", kTab,
       FormatErrorAt(2) +
           "The file is read as a table under its first row, whose columns are: Name, "
           "Cellphone Number." +
           limits},
      {"header row, a value past its columns", "Mobile,Name\n1,Ann,x\n", kTab,
       FormatErrorAt(2) +
           "The file is read as a table under its first row, whose columns are: Cellphone "
           "Number, Name." +
           limits},
      {"header row naming an unknown column", "Name,Company,Mobile\nAnn,Velto,1\n", kTab,
       FormatErrorAt(1) +
           "The first row names the columns, but \"Company\" is none of the phone book's: Name, "
           "Office, Home, Cell, Email."},
      {"header row naming one field twice", "Name,Cell,Mobile\nAnn,1,2\n", kTab,
       FormatErrorAt(1) + "The first row names the Cellphone Number column twice (\"Mobile\")."},
      {"header row without a number", "Name,Email\nAnn,a@example.org\n", kTab,
       FormatErrorAt(1) +
           "The first row names the columns, but none of the numbers: Office, Home or Cell."},
      {"UTF-8 beyond Latin-1 in a name", "Ann,1\nEuro \xE2\x82\xAC,2\n", kTab,
       "File Format Error in record number 2!!\nIts Name holds \"\xE2\x82\xAC\" (U+20AC)" +
           cannotStore},
      {"Windows quote in an 8-bit name",
       "Name:O\x92"
       "Brien,O-Num:1,H-Num:,C_Num:,eMail:\r\n",
       kTab,
       "File Format Error in record number 1!!\nIts Name holds \"\xE2\x80\x99\" (U+2019)" +
           cannotStore},
      {"Latin-1 sign below 191 in an e-mail address", "Ann,1,,,\xA9@example.org\n", kTab,
       "File Format Error in record number 1!!\nIts Email Address holds \"\xC2\xA9\" (U+00A9)" +
           cannotStore},
      {"a tab in a name", "Ann\tLee,1\n", kTab,
       "File Format Error in record number 1!!\nIts Name holds U+0009" + cannotStore},
      {"wizard: a letter beyond ASCII", "Zo\xC3\xAB,1\n", kWizard,
       "File Format Error in record number 1!!\nIts Name holds \"\xC3\xAB\" (U+00EB)" +
           cannotStore},
      {"not UTF-8 after a byte order mark", "\xEF\xBB\xBF" + Lines(1) + "Name:\xE9,O-Num:1", kTab,
       "File Format Error in record number 2!!\nThe file begins with a UTF-8 byte order mark, but "
       "this record is not UTF-8 text."},
      {"UTF-16", "\xFF\xFEN\0", kTab,
       "Can not Open book.csv file !!\nThe file is UTF-16 (Unicode) text. Please save it as CSV "
       "(comma delimited) or as CSV UTF-8."},
      {"a header row alone", "Name,Office,Home,Cell,Email\r\n", kTab, "File is Empty !!"},
      {"empty lines only", "\r\n\n", kTab, "File is Empty !!"},
  };
  for (const RefusalCase& c : cases) {
    const CsvLoad read = ReadPhoneBookCsv(c.bytes, "book.csv", c.rules);
    EXPECT_EQ(read.refusal, c.message) << c.what;
    // No refusal loads any entries.
    EXPECT_TRUE(read.loaded.entries.empty()) << c.what;
  }
}

}  // namespace
}  // namespace mivo::pages
