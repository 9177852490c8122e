#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pages/phone_book_entry.h"

// The phone book CSV file: one entry per line, no header, five fields each written as
// its label and value ("Name:Front Desk,O-Num:1234,H-Num:,C_Num:0912*#,eMail:"), lines
// ending in CR LF. Read lines end at LF (a CR before it is dropped). A field is quoted
// as spreadsheet programs do ("Name:Smith, John", a quote doubled) when its value holds a
// comma or a quote; an unquoted e-mail field may hold commas too, as older files have it.
// Empty fields after the e-mail field are spreadsheet cells left empty and are ignored.
//
// Files as a spreadsheet program writes them are read too (never written), in one of two
// layouts, told apart by the first line that is not empty:
// - a header row naming the columns (see PhoneBookColumn), each at most once and at least
//   one number among them, in any order; the rows below it hold plain values in those
//   columns;
// - rows of plain values in the field order: name, office, home and cellphone number,
//   e-mail address (trailing columns may be left out).
// Plain values carry no label; blanks around a number are dropped. A file is UTF-8 when it
// begins with a UTF-8 byte order mark or is valid UTF-8 throughout, else 8-bit text as
// Windows programs save it (Windows-1252, which is Latin-1 but for 0x80 to 0x9F). A
// character that the phone book cannot hold is reported, never replaced.

namespace mivo::pages {

// How strict the reader is; the preference window's page and the wizard's page differ.
struct CsvRules {
  // Name and e-mail may hold the 8-bit letters 191..255 besides printable ASCII.
  bool eightBitLetters = true;
  // An empty line after an entry ends the file (the wizard) instead of being skipped.
  bool stopAtEmptyLine = false;
};

enum class CsvStatus {
  kOk,
  kEmpty,     // the file has no bytes (a byte order mark alone counts as none)
  kTooLarge,  // larger than kMaxCsvFileSize
  kUtf16,     // starts with a UTF-16 byte order mark
  kNotUtf8,   // a UTF-8 byte order mark, then bytes that are not UTF-8; see record
};

// kLatin1: 8-bit text, read as Windows-1252 (what the phone book holds is the same bytes).
enum class CsvEncoding { kLatin1, kUtf8 };

inline constexpr size_t kMaxCsvFileSize = 1 << 20;

// A file's bytes with their encoding found: `text` is the bytes after a byte order mark,
// still in `encoding`; record is the 1-based line of the first bad byte for kNotUtf8.
struct CsvText {
  CsvStatus status = CsvStatus::kOk;
  CsvEncoding encoding = CsvEncoding::kLatin1;
  int record = 0;
  std::string text;
};
CsvText DecodeCsvFile(std::string_view bytes);

// The field a spreadsheet's column header names, compared ignoring case, blanks and
// "-_.:" (so "E-mail", "eMail:" and "email" are one name): Name, Full Name, Contact;
// Office, Office Number, Office Phone, O-Num, Work, Work Phone, Work Number, Business,
// Business Phone; Home, Home Number, Home Phone, H-Num; Cell, Cellphone, Cell Number,
// Cellphone Number, C_Num, Mobile, Mobile Phone, Mobile Number; Email, Email Address,
// Mail. -1 for any other text.
int PhoneBookColumn(std::string_view header);

enum class CsvLayout {
  kLabelled,  // the phone book's own lines, "Name:...,O-Num:...": the first cell has "Name:"
  kHeader,    // a header row, then rows of plain values
  kPlain,     // rows of plain values in the field order
};

enum class CsvProblem {
  kNone,
  kFormat,          // the record is not an entry of the file's layout
  kCharacter,       // the record's name or e-mail holds a character the phone book cannot hold
  kHeaderUnknown,   // the header row names a column none of the five: `cell`
  kHeaderTwice,     // the header row names one field twice: `cell` is the second name
  kHeaderNoNumber,  // the header row names no number column
};

// The check pass: record 0 when every line that the loading pass reads is an entry of
// the file's layout (and its header row, if any, is good), else the 1-based line number
// (record number) of the first one that is not, and why. An entry has at most the maximum
// length in each field, only "0123456789*#" in the numbers, printable characters (see
// CsvRules) in name and e-mail, and at least one number.
struct CsvCheck {
  int record = 0;
  CsvProblem problem = CsvProblem::kNone;
  CsvLayout layout = CsvLayout::kLabelled;
  std::vector<PhoneBookField> columns;           // kHeader: the field of each column, in order
  PhoneBookField field = PhoneBookField::kName;  // kCharacter: the field holding it
  char32_t character = 0;                        // kCharacter: the character
  std::string cell;                              // kHeaderUnknown, kHeaderTwice
};
CsvCheck CheckCsv(const CsvText& file, const CsvRules& rules);

// Loading pass over a file that passed the check pass: the entries in file order, at
// most 100; `truncated` when more entries followed.
struct CsvEntries {
  std::vector<PhoneBookEntry> entries;
  bool truncated = false;
};
CsvEntries LoadCsv(const CsvText& file, const CsvRules& rules);

// Load of a phone book file's bytes, `path` naming it in messages: the entries, or the
// message that refuses the whole file (the page's list must then stay as it is): "File
// is Empty !!" (also for a file of empty lines), the format error of record N with a
// hint at the layout the file was read in, a character the phone book cannot hold,
// UTF-16, too large.
struct CsvLoad {
  std::string refusal;
  CsvEntries loaded;
};
CsvLoad ReadPhoneBookCsv(std::string_view bytes, std::string_view path, const CsvRules& rules);

// The message for a refused check pass (record != 0).
std::string CsvRefusalText(const CsvCheck& check);

// One entry as its line with CR LF, and the whole file in row order.
std::string FormatCsvLine(const PhoneBookEntry& entry);
std::string FormatCsv(std::span<const PhoneBookEntry> entries);

}  // namespace mivo::pages
