/*
 * Table-driven tests of the CSV reading and writing path. DecodeCsvBytes turns raw file bytes into
 * text plus a status. SplitCsvLine and CsvSeparatorOf work on single lines, and CsvReader yields
 * whole records that may span several lines. CsvCellText writes a value back so that a spreadsheet
 * reads it as text. Every row carries its own expected result, and each assertion streams the
 * row's label or input, so a failing row names itself.
 */
#include "text/csv.h"

#include <gtest/gtest.h>

namespace mivo::text {
namespace {

// Keeps only the cell values so that a whole row compares with one EXPECT_EQ; the quoted and start
// fields are checked separately at the end of LinesSplitIntoCells.
std::vector<std::string> Values(const std::vector<CsvCell>& cells) {
  std::vector<std::string> values;
  for (const CsvCell& cell : cells) values.push_back(cell.value);
  return values;
}

TEST(Csv, FilesAreReadInTheEncodingTheyWereSavedIn) {
  struct Case {
    const char* what;
    std::string bytes;
    CsvFileStatus status;
    bool utf8;
    int line;
    std::string text;
  };
  // When the status is not kOk the expected text is empty, and line is nonzero only for kNotUtf8,
  // where it names the line holding the first bad byte (2 in the row with a byte order mark).
  const Case cases[] = {
      {"UTF-8 without a byte order mark", "B\xC3\xBCro", CsvFileStatus::kOk, true, 0,
       "B\xC3\xBCro"},
      {"the byte order mark is no part of the text",
       "\xEF\xBB\xBF"
       "a,b\r\n",
       CsvFileStatus::kOk, true, 0, "a,b\r\n"},
      {"8-bit", "B\xFCro,5\x80", CsvFileStatus::kOk, false, 0, "B\xFCro,5\x80"},
      {"overlong UTF-8 is 8-bit", "\xC0\xAF", CsvFileStatus::kOk, false, 0, "\xC0\xAF"},
      {"a byte order mark, then no UTF-8 on line 2",
       "\xEF\xBB\xBF"
       "a\r\n\xFC",
       CsvFileStatus::kNotUtf8, false, 2, ""},
      {"UTF-16",
       "\xFF\xFE"
       "a\0",
       CsvFileStatus::kUtf16, false, 0, ""},
      {"UTF-16 big endian", "\xFE\xFF\0a", CsvFileStatus::kUtf16, false, 0, ""},
      {"empty", "", CsvFileStatus::kEmpty, true, 0, ""},
      {"a byte order mark alone", "\xEF\xBB\xBF", CsvFileStatus::kEmpty, true, 0, ""},
      {"one byte too many", std::string(17, 'a'), CsvFileStatus::kTooLarge, false, 0, ""},
      {"as large as taken", std::string(16, 'a'), CsvFileStatus::kOk, true, 0,
       std::string(16, 'a')},
  };
  for (const Case& c : cases) {
    // The limit of 16 bytes is what the last two rows probe: 16 bytes decode as kOk, while 17 give
    // kTooLarge with empty text and utf8 false.
    const CsvFileText file = DecodeCsvBytes(c.bytes, 16);
    EXPECT_EQ(file.status, c.status) << c.what;
    EXPECT_EQ(file.utf8, c.utf8) << c.what;
    EXPECT_EQ(file.line, c.line) << c.what;
    EXPECT_EQ(file.text, c.text) << c.what;
  }
}

TEST(Csv, LinesSplitIntoCells) {
  struct Case {
    std::string line;
    char separator;
    // nullopt where SplitCsvLine must refuse the line: a quote that never closes, text after a
    // closing quote, or a closing quote followed by something other than this row's separator.
    std::optional<std::vector<std::string>> values;
  };
  const Case cases[] = {
      {"", ',', {{""}}},
      {"a,,b,", ',', {{"a", "", "b", ""}}},
      {"\"Smith, John\",\"say \"\"hi\"\"\",x", ',', {{"Smith, John", "say \"hi\"", "x"}}},
      {"a;\"1;2\";1,5", ';', {{"a", "1;2", "1,5"}}},
      {"a\"b,c", ',', {{"a\"b", "c"}}},  // a quote inside an unquoted cell is text
      {"\"open,b", ',', std::nullopt},
      {"\"a\"x,b", ',', std::nullopt},
      {"\"a\";b", ',', std::nullopt},
  };
  for (const Case& c : cases) {
    const auto cells = SplitCsvLine(c.line, c.separator);
    // An ASSERT ends the test here, so *c.values is never dereferenced when the rows disagree on
    // whether cells exist.
    ASSERT_EQ(cells.has_value(), c.values.has_value()) << c.line;
    if (cells) {
      EXPECT_EQ(Values(*cells), *c.values) << c.line;
    }
  }
  // The separator defaults to a comma. In a,"b",c the third cell starts at byte 6, right after the
  // second comma, so start counts raw bytes, quotes included.
  const auto cells = SplitCsvLine("a,\"b\",c");
  ASSERT_TRUE(cells);
  EXPECT_EQ((*cells)[1].quoted, true);
  EXPECT_EQ((*cells)[2].start, 6u);
}

TEST(Csv, TheHeaderRowTellsTheSeparator) {
  // The rows expect whichever of comma or semicolon comes first outside quotes, and a comma when
  // neither appears; "a,b";c gives ';' because its comma is quoted.
  const std::pair<const char*, char> cases[] = {
      {"MAC,Group", ','}, {"MAC;Group;Prof1_SSID", ';'}, {"MAC", ','},
      {"\"a,b\";c", ';'}, {"MAC;Group,x", ';'},          {"MAC,Group;x", ','},
  };
  for (const auto& [header, separator] : cases)
    EXPECT_EQ(CsvSeparatorOf(header), separator) << header;
}

TEST(Csv, RecordsMayHoldLineBreaksInQuotes) {
  struct Record {
    std::vector<std::string> values;
    int line;
    // Defaults to kNone so that ordinary rows need not spell it out.
    CsvRecord::Problem problem = CsvRecord::Problem::kNone;
  };
  struct Case {
    const char* what;
    std::string text;
    char separator;
    std::vector<Record> records;
  };
  using Problem = CsvRecord::Problem;
  const Case cases[] = {
      {"CR LF and LF, empty lines are records too",
       "a,b\r\n\nc\n",
       ',',
       {{{"a", "b"}, 1}, {{""}, 2}, {{"c"}, 3}}},
      {"a quoted cell over two lines keeps its line break; the next record counts it",
       "h1,h2\r\n1,\"two\r\nlines\"\r\n2,x",
       ',',
       {{{"h1", "h2"}, 1}, {{"1", "two\r\nlines"}, 2}, {{"2", "x"}, 4}}},
      {"semicolons", "a;\"b;c\"\n", ';', {{{"a", "b;c"}, 1}}},
      {"a quote that never closes takes the rest",
       "a\n\"open\nb\nc\n",
       ',',
       {{{"a"}, 1}, {{}, 2, Problem::kQuoteNotClosed}}},
      {"text after a closing quote ends the record with its line",
       "\"a\"x,b\nc\n",
       ',',
       {{{}, 1, Problem::kAfterQuote}, {{"c"}, 2}}},
      {"a refused record has no cells, whatever came before the problem",
       "a,\"b\"c,d\ne,\"open\n",
       ',',
       {{{}, 1, Problem::kAfterQuote}, {{}, 2, Problem::kQuoteNotClosed}}},
      {"a lone CR stays in an unquoted cell, a last CR ends the line",
       "a\rb,c\r",
       ',',
       {{{"a\rb", "c"}, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CsvReader reader(c.text, c.separator);
    std::vector<Record> records;
    // Next returns nullopt only once the text is used up; a record with a problem still comes
    // back, with no cells, so reading continues after it.
    while (const std::optional<CsvRecord> record = reader.Next()) {
      records.push_back({Values(record->cells), record->line, record->problem});
    }
    ASSERT_EQ(records.size(), c.records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].values, c.records[i].values) << i;
      EXPECT_EQ(records[i].line, c.records[i].line) << i;
      EXPECT_EQ(records[i].problem, c.records[i].problem) << i;
    }
  }
}

// A value starting with =, +, -, @, tab or CR gets a leading apostrophe. The value is then wrapped
// in double quotes only if it holds the separator, a quote or a line break, with inner quotes
// doubled. An = or - later in the value is left alone.
TEST(Csv, CellsForSpreadsheetsAreNeverFormulas) {
  const std::pair<std::string, std::string> cases[] = {
      {"P006.1.21", "P006.1.21"},
      {"", ""},
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"+SUM(1,1)", "\"'+SUM(1,1)\""},
      {"-2+3", "'-2+3"},
      {"@SUM(1)", "'@SUM(1)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"a=b-c", "a=b-c"},
      {"Hi, \"you\"", "\"Hi, \"\"you\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"1;2", "1;2"},
  };
  for (const auto& [text, cell] : cases) EXPECT_EQ(CsvCellText(text), cell) << text;
  // With ';' as the separator, the same 1;2 now needs quotes, while under the comma default it
  // stayed bare.
  EXPECT_EQ(CsvCellText("1;2", ';'), "\"1;2\"");
}

}  // namespace
}  // namespace mivo::text
