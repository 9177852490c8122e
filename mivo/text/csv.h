#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// CSV as spreadsheet programs save it: cells separated by a comma (or, in many European
// locales, a semicolon), a cell in double quotes when it holds the separator, a quote
// (doubled inside) or a line break; lines ending in CR LF or LF; UTF-8 with or without a
// byte order mark, or the 8-bit code page of the machine that saved it.
namespace mivo::text {

// How a CSV file's bytes are to be read.
enum class CsvFileStatus {
  kOk,
  kEmpty,     // no bytes (a byte order mark alone counts as none)
  kTooLarge,  // more bytes than the reader takes
  kUtf16,     // starts with a UTF-16 byte order mark
  kNotUtf8,   // a UTF-8 byte order mark, then bytes that are no UTF-8; see `line`
};

struct CsvFileText {
  CsvFileStatus status = CsvFileStatus::kOk;
  bool utf8 = false;      // well-formed UTF-8; else 8-bit text
  int line = 0;           // kNotUtf8: the line (from 1) of the first byte that is no UTF-8
  std::string_view text;  // the bytes after a byte order mark (a view into the bytes given)
};

// Finds how a CSV file's bytes are to be read, without reading more than `maxSize` bytes:
// a file that begins with a UTF-8 byte order mark must be UTF-8; without one it is UTF-8
// when it is well-formed UTF-8 throughout (8-bit text that happens to be well-formed
// UTF-8 needs letter pairs no name holds, such as "Ã©"), else 8-bit.
CsvFileText DecodeCsvBytes(std::string_view bytes, std::size_t maxSize);

// One cell: its contents (without quotes, a doubled quote read as one), whether it was
// quoted, and its offset in the line or record it was read from.
struct CsvCell {
  std::string value;
  bool quoted = false;
  std::size_t start = 0;
};

// The cells of one line (without its line end), split at `separator` outside quotes;
// nullopt for a quoted cell that is not closed in the line or is followed by anything
// but the separator. For files whose records are one line each.
std::optional<std::vector<CsvCell>> SplitCsvLine(std::string_view line, char separator = ',');

// The separator a header row uses: ';' when a semicolon outside quotes comes before any
// comma, else ','.
char CsvSeparatorOf(std::string_view headerLine);

// One record of a CSV text whose quoted cells may hold line breaks.
struct CsvRecord {
  enum class Problem {
    kNone,
    kQuoteNotClosed,  // a quoted cell runs to the end of the text
    kAfterQuote,      // a closing quote followed by something else than the separator or
                      // a line end; the record then ends with its line
  };
  std::vector<CsvCell> cells;  // empty when there is a problem
  Problem problem = Problem::kNone;
  std::string_view text;  // the record as written, without its last line end
  int line = 0;           // the line it begins on, from 1
};

// Reads the records of a CSV text one by one: lines end in LF (a CR before it dropped);
// a line break inside quotes belongs to its cell as written. Each line, an empty one
// too, is at least one record.
class CsvReader {
 public:
  CsvReader(std::string_view text, char separator) : m_text(text), m_separator(separator) {}

  // The next record; nullopt past the last one.
  std::optional<CsvRecord> Next();

 private:
  // Skips the rest of the line at `at` and its line end.
  void SkipLine(std::size_t at);

  std::string_view m_text;
  char m_separator;
  std::size_t m_offset = 0;
  int m_line = 1;
};

// One cell as a CSV file for spreadsheets holds it. A text that begins with =, +, -, @,
// a tab or a CR gets a ' in front, so that a spreadsheet opening the file shows it as
// text and never takes it for a formula; then the cell is put in double quotes (a quote
// inside doubled) when it holds the separator, a quote, CR or LF. Reading does not take
// the ' away again: a reader that needs the exact text gets it from another source.
std::string CsvCellText(std::string_view text, char separator = ',');

}  // namespace mivo::text
