#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editors/phone_book_entry.h"

// The phone book CSV file: one entry per line, no header, five fields each written as
// its label and value ("Name:Front Desk,O-Num:1234,H-Num:,C_Num:0912*#,eMail:"), lines
// ending in CR LF. Read lines end at LF (a CR before it is dropped). A field is quoted
// as spreadsheet programs do ("Name:Smith, John", a quote doubled) when its value holds a
// comma or a quote; an unquoted e-mail field may hold commas too, as older files have it.
// Empty fields after the e-mail field are spreadsheet cells left empty and are ignored.

namespace mivo::editors {

// How strict the reader is; the preference window's page and the wizard's page differ.
struct CsvRules {
  // Name and e-mail may hold the 8-bit letters 191..255 besides printable ASCII.
  bool eightBitLetters = true;
  // An empty line after an entry ends the file (the wizard) instead of being skipped.
  bool stopAtEmptyLine = false;
};

enum class CsvStatus {
  kOk,
  kEmpty,                // the file has no bytes
  kTooLarge,             // larger than kMaxCsvFileSize
  kUtf16,                // starts with a UTF-16 byte order mark
  kUnstorableCharacter,  // UTF-8 (with a byte order mark) that is not Latin-1 text; see record
};

inline constexpr size_t kMaxCsvFileSize = 1 << 20;

// The file's bytes as 8-bit text: a UTF-8 byte order mark is dropped and the UTF-8 text
// after it turned into Latin-1. kOk, kEmpty, kTooLarge, kUtf16 or kUnstorableCharacter
// (record: the 1-based line holding the character).
struct CsvText {
  CsvStatus status = CsvStatus::kOk;
  int record = 0;
  std::string text;
};
CsvText DecodeCsvFile(std::string_view bytes);

// Check pass over decoded text: 0 when every line that the loading pass would read is
// an entry of the format, else the 1-based line number (record number) of the first
// line that is not. A line is an entry when it has the five fields (plus empty ones),
// each beginning with its label, no longer than label and maximum length, with only
// "0123456789*#" in the numbers, printable characters (see CsvRules) in name and e-mail,
// and at least one number.
int CheckCsv(std::string_view text, const CsvRules& rules);

// Loading pass over text that passed the check pass: the entries in file order, at most
// 100; `truncated` when more entries followed.
struct CsvEntries {
  std::vector<PhoneBookEntry> entries;
  bool truncated = false;
};
CsvEntries LoadCsv(std::string_view text, const CsvRules& rules);

// One entry as its line with CR LF, and the whole file in row order.
std::string FormatCsvLine(const PhoneBookEntry& entry);
std::string FormatCsv(std::span<const PhoneBookEntry> entries);

}  // namespace mivo::editors
