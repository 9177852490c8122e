#include "pages/phone_book_csv.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "pages/editor_texts.h"
#include "pages/filter_rules.h"

namespace mivo::editors {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kNumberCharacters = "0123456789*#";
constexpr std::string_view kBlanks = " \t";

using Cell = CsvCell;  // value: unquoted contents, label included

// Walks the lines the loading pass reads: (line, record number) for each non-empty line,
// skipping empty lines or stopping at the first one after an entry. Empty lines before the
// first entry are skipped either way: a file that begins with one still holds its entries.
// The line `header` (a record number, 0 for none) is passed over and is no entry.
template <typename Visit>
void ForEachLine(std::string_view text, const CsvRules& rules, int header, Visit visit) {
  size_t position = 0;
  int record = 0;
  bool seenEntry = false;
  while (position < text.size()) {
    const size_t end = std::min(text.find('\n', position), text.size());
    std::string_view line = text.substr(position, end - position);
    position = end + 1;
    ++record;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) {
      if (rules.stopAtEmptyLine && seenEntry) return;
      continue;
    }
    if (record == header) continue;
    seenEntry = true;
    if (!visit(line, record)) return;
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

// Splits a line into cells; nullopt for a quoted cell that is not closed or is followed
// by anything but a comma.
std::optional<std::vector<Cell>> SplitCells(std::string_view line) {
  std::vector<Cell> cells;
  size_t i = 0;
  while (true) {
    Cell cell;
    cell.start = i;
    if (i < line.size() && line[i] == '"') {
      cell.quoted = true;
      ++i;
      while (true) {
        if (i >= line.size()) return std::nullopt;
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            cell.value += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        cell.value += line[i++];
      }
      if (i < line.size() && line[i] != ',') return std::nullopt;
    } else {
      const size_t end = std::min(line.find(',', i), line.size());
      cell.value = std::string(line.substr(i, end - i));
      i = end;
    }
    cells.push_back(std::move(cell));
    if (i >= line.size()) return cells;
    ++i;  // the comma
  }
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

// The length of the UTF-8 sequence that `lead` begins, 0 for a byte no sequence begins with.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The offset of the first byte that is not part of well-formed UTF-8 (no overlong forms,
// no surrogates, nothing above U+10FFFF); npos when the whole text is UTF-8.
size_t FirstNonUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = Utf8Length(lead);
    if (length == 0 || i + length > text.size()) return i;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return i;
    }
    // Overlong forms, surrogates and code points above U+10FFFF show in the second byte.
    const auto second = length > 1 ? static_cast<unsigned char>(text[i + 1]) : 0;
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
      return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

// The characters of a value as the file's encoding gives them.
std::u32string Characters(std::string_view value, CsvEncoding encoding) {
  if (encoding == CsvEncoding::kUtf8) return FromUtf8(value);
  std::u32string characters;
  for (char ch : value) characters += static_cast<char32_t>(static_cast<unsigned char>(ch));
  return characters;
}

// What a byte 0x80..0x9F of an 8-bit file most likely means: such files come from Windows
// programs, whose code page puts quotes, dashes and the euro sign there. Only used to name
// the character in a message.
char32_t WindowsCharacter(char32_t ch) {
  static constexpr std::array<char16_t, 32> kWindows1252 = {
      u'\u20AC', 0x81,      u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
      u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', 0x8D,      u'\u017D', 0x8F,
      0x90,      u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
      u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', 0x9D,      u'\u017E', u'\u0178'};
  return ch >= 0x80 && ch <= 0x9F ? kWindows1252[ch - 0x80] : ch;
}

// The character as a message shows it: "\"é\" (U+00E9)", or "U+0009" when it has no
// visible form.
std::string DescribeCharacter(char32_t ch) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
  if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) return code;
  return "\"" + ToUtf8(std::u32string(1, ch)) + "\" (" + code + ")";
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
      record = Refused(CsvProblem::kCharacter, field,
                       encoding == CsvEncoding::kLatin1 ? WindowsCharacter(ch) : ch);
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
  const std::optional<std::vector<Cell>> cells = SplitCells(line);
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
  const auto refuse = [&](CsvProblem problem, std::string cell) {
    check.record = record;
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
  const std::optional<std::vector<Cell>> cells = SplitCells(line);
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

std::optional<std::vector<CsvCell>> SplitCsvCells(std::string_view line) {
  return SplitCells(line);
}

CsvText DecodeCsvFile(std::string_view bytes) {
  CsvText result;
  if (bytes.size() > kMaxCsvFileSize) {
    result.status = CsvStatus::kTooLarge;
    return result;
  }
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    result.status = CsvStatus::kUtf16;
    return result;
  }
  const bool bom = bytes.starts_with(kUtf8Bom);
  if (bom) bytes.remove_prefix(kUtf8Bom.size());
  const size_t bad = FirstNonUtf8(bytes);
  if (bom && bad != std::string_view::npos) {
    result.status = CsvStatus::kNotUtf8;
    result.record = 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + bad, '\n'));
    return result;
  }
  // Without a byte order mark, a file that is UTF-8 throughout is taken for UTF-8: 8-bit
  // text that happens to be valid UTF-8 needs letter pairs no name holds ("Ã©").
  result.encoding = bad == std::string_view::npos ? CsvEncoding::kUtf8 : CsvEncoding::kLatin1;
  result.text = std::string(bytes);
  if (result.text.empty()) result.status = CsvStatus::kEmpty;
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
    const std::string cell = std::string(kPhoneBookCsvLabel[static_cast<size_t>(field)]) +
                             entry.fields[static_cast<size_t>(field)];
    if (cell.find_first_of(",\"\r\n") == std::string::npos) {
      line += cell;
      continue;
    }
    line += '"';
    for (char ch : cell) {
      if (ch == '"') line += '"';
      line += ch;
    }
    line += '"';
  }
  line += "\r\n";
  return line;
}

std::string FormatCsv(std::span<const PhoneBookEntry> entries) {
  std::string text;
  for (const PhoneBookEntry& entry : entries) text += FormatCsvLine(entry);
  return text;
}

}  // namespace mivo::editors
