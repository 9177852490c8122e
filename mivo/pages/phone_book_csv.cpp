#include "pages/phone_book_csv.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "pages/editor_texts.h"
#include "pages/filter_rules.h"
#include "text/csv.h"
#include "text/eight_bit.h"
#include "text/lines.h"
#include "text/utf8.h"

namespace mivo::pages {
namespace {

constexpr std::string_view kNumberCharacters = "0123456789*#";
constexpr std::string_view kBlanks = " \t";

using Cell = text::CsvCell;  // value: unquoted contents, label included

// Walks the lines the loading pass reads: (line, record number) for each non-empty line,
// skipping empty lines or stopping at the first one after an entry. Empty lines before the
// first entry are skipped either way: a file that begins with one still holds its entries.
// The line `header` (a record number, 0 for none) is passed over and is no entry.
template <typename Visit>
void ForEachLine(std::string_view text, const CsvRules& rules, int header, Visit visit) {
  text::LineReader lines(text, text::LineEnd::kLf);
  bool seenEntry = false;
  while (const std::optional<text::TextLine> line = lines.Next()) {
    if (line->text.empty()) {
      if (rules.stopAtEmptyLine && seenEntry) return;
      continue;
    }
    if (line->number == header) continue;
    seenEntry = true;
    if (!visit(line->text, line->number)) return;
  }
}

// The first non-empty line and its record number; record 0 when there is none.
std::pair<std::string_view, int> FirstLine(std::string_view text) {
  std::pair<std::string_view, int> first{{}, 0};
  ForEachLine(text, CsvRules{}, 0, [&](std::string_view line, int record) {
    first = {line, record};
    return false;
  });
  return first;
}

bool IsEmptyCell(const Cell& cell) { return cell.value.empty(); }

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// ASCII letters in lower case, the characters of `dropped` left out.
std::string Lowered(std::string_view text, std::string_view dropped) {
  std::string out;
  for (char ch : text) {
    if (dropped.find(ch) != std::string_view::npos) continue;
    out += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  }
  return out;
}

// The characters of a value as the file's encoding gives them: an 8-bit file comes from
// a Windows program, whose code page puts quotes, dashes and the euro sign at 0x80 to
// 0x9F, so a message names those characters as the user typed them.
std::u32string Characters(std::string_view value, CsvEncoding encoding) {
  if (encoding == CsvEncoding::kUtf8) return text::CodePointsFromUtf8(value);
  std::u32string characters;
  for (char ch : value) characters += text::Windows1252Character(static_cast<unsigned char>(ch));
  return characters;
}

// The character as a message shows it: "\"é\" (U+00E9)", or "U+0009" when it has no
// visible form.
std::string DescribeCharacter(char32_t ch) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
  if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) return code;
  return "\"" + text::Utf8FromCodePoints(std::u32string(1, ch)) + "\" (" + code + ")";
}

bool IsNumberField(int field) { return field >= 1 && field <= 3; }

bool IsTextCharacter(char32_t ch, const CsvRules& rules) {
  return (ch >= 32 && ch <= 126) || (rules.eightBitLetters && ch >= 191 && ch <= 255);
}

// One record read: its entry, or why it is none.
struct Record {
  PhoneBookEntry entry;
  CsvProblem problem = CsvProblem::kNone;
  PhoneBookField field = PhoneBookField::kName;
  char32_t character = 0;
};

Record Refused(CsvProblem problem, int field = 0, char32_t character = 0) {
  Record record;
  record.problem = problem;
  record.field = static_cast<PhoneBookField>(field);
  record.character = character;
  return record;
}

// Takes the value of field `field` (without label) into `record`; false after marking
// the record refused. Numbers accept "0123456789*#" only, names and e-mail addresses the
// characters of the rules; characters are checked before the length.
bool TakeValue(std::string_view value, int field, CsvEncoding encoding, const CsvRules& rules,
               Record& record) {
  const std::u32string characters = Characters(value, encoding);
  for (char32_t ch : characters) {
    if (IsNumberField(field)) {
      if (ch > 0x7F || kNumberCharacters.find(static_cast<char>(ch)) == std::string_view::npos) {
        record = Refused(CsvProblem::kFormat);
        return false;
      }
    } else if (!IsTextCharacter(ch, rules)) {
      record = Refused(CsvProblem::kCharacter, field, ch);
      return false;
    }
  }
  if (characters.size() > static_cast<size_t>(kPhoneBookMaxLength[static_cast<size_t>(field)])) {
    record = Refused(CsvProblem::kFormat);
    return false;
  }
  record.entry.fields[static_cast<size_t>(field)] = ToLatin1(characters);
  return true;
}

// The text of the e-mail cell, or nullopt when the cells after it are not allowed.
std::optional<std::string> EmailCell(std::string_view line, const std::vector<Cell>& cells) {
  const auto trailing = std::span(cells).subspan(kPhoneBookFieldCount);
  if (std::all_of(trailing.begin(), trailing.end(), IsEmptyCell)) return cells[4].value;
  // An unquoted e-mail field holding commas, as written before quoting: the rest of the
  // line, provided only its last part is not empty.
  const Cell& email = cells[4];
  const bool anyQuoted =
      std::any_of(trailing.begin(), trailing.end(), [](const Cell& cell) { return cell.quoted; });
  if (email.quoted || anyQuoted ||
      !std::all_of(trailing.begin(), trailing.end() - 1, IsEmptyCell)) {
    return std::nullopt;
  }
  return std::string(line.substr(email.start));
}

// A line of the phone book's own format.
Record ReadLabelled(std::string_view line, const std::vector<Cell>& cells, CsvEncoding encoding,
                    const CsvRules& rules) {
  if (cells.size() < kPhoneBookFieldCount) return Refused(CsvProblem::kFormat);
  Record record;
  for (int field = 0; field < kPhoneBookFieldCount; ++field) {
    const std::optional<std::string> cell =
        field == 4 ? EmailCell(line, cells) : cells[static_cast<size_t>(field)].value;
    const std::string_view label = kPhoneBookCsvLabel[static_cast<size_t>(field)];
    if (!cell || !cell->starts_with(label)) return Refused(CsvProblem::kFormat);
    if (!TakeValue(std::string_view(*cell).substr(label.size()), field, encoding, rules, record)) {
      return record;
    }
  }
  return record;
}

// A row of plain values, the cells in the columns' fields; cells beyond the columns must
// be empty, columns beyond the cells are empty.
Record ReadPlain(const std::vector<Cell>& cells, std::span<const PhoneBookField> columns,
                 CsvEncoding encoding, const CsvRules& rules) {
  if (cells.size() > columns.size() &&
      !std::all_of(cells.begin() + static_cast<std::ptrdiff_t>(columns.size()), cells.end(),
                   IsEmptyCell)) {
    return Refused(CsvProblem::kFormat);
  }
  Record record;
  for (size_t column = 0; column < columns.size() && column < cells.size(); ++column) {
    const int field = static_cast<int>(columns[column]);
    std::string_view value = cells[column].value;
    if (IsNumberField(field)) value = TrimBlanks(value);
    if (!TakeValue(value, field, encoding, rules, record)) return record;
  }
  return record;
}

constexpr std::array<PhoneBookField, kPhoneBookFieldCount> kFieldOrder = {
    PhoneBookField::kName, PhoneBookField::kOffice, PhoneBookField::kHome, PhoneBookField::kCell,
    PhoneBookField::kEmail};

// How the file's lines are read, found from its first line.
struct Layout {
  CsvLayout kind = CsvLayout::kLabelled;
  int headerRecord = 0;
  std::vector<PhoneBookField> columns;
};

// True when a line is a header row rather than an entry: one of its cells names a column
// and none is a number (an entry of plain values always has a number).
bool LooksLikeHeader(const std::vector<Cell>& cells) {
  bool names = false;
  for (const Cell& cell : cells) {
    const std::string_view value = TrimBlanks(cell.value);
    if (!value.empty() && value.find_first_not_of(kNumberCharacters) == std::string_view::npos) {
      return false;
    }
    names = names || PhoneBookColumn(value) >= 0;
  }
  return names;
}

// The layout of the file; a header row that names its columns wrongly fills `check`.
Layout FindLayout(const CsvText& file, CsvCheck& check) {
  Layout layout;
  const auto [line, record] = FirstLine(file.text);
  const std::optional<std::vector<Cell>> cells = text::SplitCsvLine(line);
  // A first cell with the name's label in any case is the phone book's own format (a
  // label in the wrong case is then refused with that format's hint).
  if (record == 0 || !cells ||
      Lowered(cells->front().value.substr(0, kPhoneBookCsvLabel[0].size()), {}) == "name:") {
    return layout;
  }
  if (!LooksLikeHeader(*cells)) {
    layout.kind = CsvLayout::kPlain;
    layout.columns.assign(kFieldOrder.begin(), kFieldOrder.end());
    return layout;
  }
  layout.kind = CsvLayout::kHeader;
  layout.headerRecord = record;
  const auto refuse = [&check, headerRecord = record](CsvProblem problem, std::string cell) {
    check.record = headerRecord;
    check.problem = problem;
    check.cell = std::move(cell);
  };
  size_t named = cells->size();
  while (named > 0 && TrimBlanks((*cells)[named - 1].value).empty()) --named;
  for (size_t column = 0; column < named; ++column) {
    const std::string name((*cells)[column].value);
    const int field = PhoneBookColumn(name);
    if (field < 0) {
      refuse(CsvProblem::kHeaderUnknown, name);
      return layout;
    }
    const auto fieldName = static_cast<PhoneBookField>(field);
    if (std::find(layout.columns.begin(), layout.columns.end(), fieldName) !=
        layout.columns.end()) {
      refuse(CsvProblem::kHeaderTwice, name);
      check.field = fieldName;
      return layout;
    }
    layout.columns.push_back(fieldName);
  }
  if (std::none_of(layout.columns.begin(), layout.columns.end(),
                   [](PhoneBookField field) { return IsNumberField(static_cast<int>(field)); })) {
    refuse(CsvProblem::kHeaderNoNumber, {});
  }
  return layout;
}

Record ReadRecord(std::string_view line, const Layout& layout, CsvEncoding encoding,
                  const CsvRules& rules) {
  const std::optional<std::vector<Cell>> cells = text::SplitCsvLine(line);
  if (!cells) return Refused(CsvProblem::kFormat);
  Record record = layout.kind == CsvLayout::kLabelled
                      ? ReadLabelled(line, *cells, encoding, rules)
                      : ReadPlain(*cells, layout.columns, encoding, rules);
  if (record.problem == CsvProblem::kNone && !record.entry.HasNumber()) {
    return Refused(CsvProblem::kFormat);
  }
  return record;
}

std::string LayoutHint(const CsvCheck& check) {
  switch (check.layout) {
    case CsvLayout::kLabelled:
      return std::string(texts::kCsvExpectLabelled);
    case CsvLayout::kHeader: {
      std::string columns;
      for (PhoneBookField field : check.columns) {
        if (!columns.empty()) columns += ", ";
        columns += kPhoneBookColumnCaption[static_cast<size_t>(field)];
      }
      return texts::Format(texts::kCsvExpectHeader, columns.c_str());
    }
    case CsvLayout::kPlain:
      break;
  }
  // Plain values in the first record may be a file meant in any layout.
  return std::string(check.record == 1 ? texts::kCsvExpectAny : texts::kCsvExpectPlain);
}

}  // namespace

CsvText DecodeCsvFile(std::string_view bytes) {
  const text::CsvFileText file = text::DecodeCsvBytes(bytes, kMaxCsvFileSize);
  CsvText result;
  result.encoding = file.utf8 ? CsvEncoding::kUtf8 : CsvEncoding::kLatin1;
  result.record = file.line;
  result.text = std::string(file.text);
  switch (file.status) {
    case text::CsvFileStatus::kOk:
      break;
    case text::CsvFileStatus::kEmpty:
      result.status = CsvStatus::kEmpty;
      break;
    case text::CsvFileStatus::kTooLarge:
      result.status = CsvStatus::kTooLarge;
      break;
    case text::CsvFileStatus::kUtf16:
      result.status = CsvStatus::kUtf16;
      break;
    case text::CsvFileStatus::kNotUtf8:
      result.status = CsvStatus::kNotUtf8;
      break;
  }
  return result;
}

int PhoneBookColumn(std::string_view header) {
  static const std::array<std::vector<std::string_view>, kPhoneBookFieldCount> kNames = {{
      {"name", "fullname", "contact"},
      {"office", "officenumber", "officephone", "onum", "work", "workphone", "worknumber",
       "business", "businessphone"},
      {"home", "homenumber", "homephone", "hnum"},
      {"cell", "cellphone", "cellnumber", "cellphonenumber", "cnum", "mobile", "mobilephone",
       "mobilenumber"},
      {"email", "emailaddress", "mail"},
  }};
  const std::string key = Lowered(header, " \t-_.:");
  for (int field = 0; field < kPhoneBookFieldCount; ++field) {
    const auto& names = kNames[static_cast<size_t>(field)];
    if (std::find(names.begin(), names.end(), key) != names.end()) return field;
  }
  return -1;
}

CsvCheck CheckCsv(const CsvText& file, const CsvRules& rules) {
  CsvCheck check;
  const Layout layout = FindLayout(file, check);
  check.layout = layout.kind;
  check.columns = layout.columns;
  if (check.record != 0) return check;
  ForEachLine(file.text, rules, layout.headerRecord, [&](std::string_view line, int number) {
    const Record record = ReadRecord(line, layout, file.encoding, rules);
    if (record.problem == CsvProblem::kNone) return true;
    check.record = number;
    check.problem = record.problem;
    check.field = record.field;
    check.character = record.character;
    return false;
  });
  return check;
}

CsvEntries LoadCsv(const CsvText& file, const CsvRules& rules) {
  CsvEntries result;
  CsvCheck unused;
  const Layout layout = FindLayout(file, unused);
  ForEachLine(file.text, rules, layout.headerRecord, [&](std::string_view line, int) {
    if (static_cast<int>(result.entries.size()) >= kPhoneBookCapacity) {
      result.truncated = true;
      return false;
    }
    // Lines that fail the check pass are never loaded; the check pass has refused the file.
    Record record = ReadRecord(line, layout, file.encoding, rules);
    if (record.problem == CsvProblem::kNone) result.entries.push_back(std::move(record.entry));
    return true;
  });
  return result;
}

std::string CsvRefusalText(const CsvCheck& check) {
  const std::string formatError = texts::Format(texts::kFormatError, check.record) + "\n\n";
  switch (check.problem) {
    case CsvProblem::kNone:
      return {};
    case CsvProblem::kFormat:
      return formatError + LayoutHint(check) + "\n\n" + std::string(texts::kCsvLimits);
    case CsvProblem::kCharacter:
      return texts::Format(
          texts::kUnstorableCharacter, check.record,
          std::string(kPhoneBookColumnCaption[static_cast<size_t>(check.field)]).c_str(),
          DescribeCharacter(check.character).c_str());
    case CsvProblem::kHeaderUnknown:
      return formatError + texts::Format(texts::kCsvHeaderUnknown, check.cell.c_str());
    case CsvProblem::kHeaderTwice:
      return formatError +
             texts::Format(
                 texts::kCsvHeaderTwice,
                 std::string(kPhoneBookColumnCaption[static_cast<size_t>(check.field)]).c_str(),
                 check.cell.c_str());
    case CsvProblem::kHeaderNoNumber:
      return formatError + std::string(texts::kCsvHeaderNoNumber);
  }
  return {};
}

CsvLoad ReadPhoneBookCsv(std::string_view bytes, std::string_view path, const CsvRules& rules) {
  CsvLoad result;
  const std::string pathText(path);
  const CsvText file = DecodeCsvFile(bytes);
  switch (file.status) {
    case CsvStatus::kOk:
      break;
    case CsvStatus::kEmpty:
      result.refusal = texts::kFileEmpty;
      return result;
    case CsvStatus::kTooLarge:
      result.refusal = texts::Format(texts::kFileTooLarge, pathText.c_str());
      return result;
    case CsvStatus::kUtf16:
      result.refusal = texts::Format(texts::kUtf16File, pathText.c_str());
      return result;
    case CsvStatus::kNotUtf8:
      result.refusal = texts::Format(texts::kNotUtf8, file.record);
      return result;
  }
  const CsvCheck check = CheckCsv(file, rules);
  if (check.record != 0) {
    result.refusal = CsvRefusalText(check);
    return result;
  }
  result.loaded = LoadCsv(file, rules);
  // Only empty lines (or a header row alone): nothing to load, and the list is not wiped
  // without a word.
  if (result.loaded.entries.empty()) result.refusal = texts::kFileEmpty;
  return result;
}

std::string FormatCsvLine(const PhoneBookEntry& entry) {
  std::string line;
  for (int field = 0; field < kPhoneBookFieldCount; ++field) {
    if (field > 0) line += ',';
    line += text::CsvCellText(std::string(kPhoneBookCsvLabel[static_cast<size_t>(field)]) +
                              entry.fields[static_cast<size_t>(field)]);
  }
  line += "\r\n";
  return line;
}

std::string FormatCsv(std::span<const PhoneBookEntry> entries) {
  std::string text;
  for (const PhoneBookEntry& entry : entries) text += FormatCsvLine(entry);
  return text;
}

}  // namespace mivo::pages
