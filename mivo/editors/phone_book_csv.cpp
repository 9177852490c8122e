#include "editors/phone_book_csv.h"

#include <algorithm>
#include <optional>

namespace mivo::editors {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kNumberCharacters = "0123456789*#";

struct Cell {
  std::string value;  // unquoted contents, label included
  bool quoted = false;
  size_t start = 0;  // offset of the cell in its line
};

// Walks the lines the loading pass reads: (line, record number) for each non-empty line,
// skipping empty lines or stopping at the first one after an entry. Empty lines before the
// first entry are skipped either way: a file that begins with one still holds its entries.
template <typename Visit>
void ForEachLine(std::string_view text, const CsvRules& rules, Visit visit) {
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
    seenEntry = true;
    if (!visit(line, record)) return;
  }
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

bool IsTextCharacter(unsigned char ch, const CsvRules& rules) {
  return (ch >= 32 && ch <= 126) || (rules.eightBitLetters && ch >= 191);
}

// The value of a cell of field `field`, or nullopt when the cell breaks the field's rule.
std::optional<std::string> FieldValue(std::string_view cell, int field, const CsvRules& rules) {
  const std::string_view label = kPhoneBookCsvLabel[static_cast<size_t>(field)];
  const size_t max = static_cast<size_t>(kPhoneBookMaxLength[static_cast<size_t>(field)]);
  if (!cell.starts_with(label) || cell.size() > label.size() + max) return std::nullopt;
  const std::string_view value = cell.substr(label.size());
  const bool number = field >= 1 && field <= 3;
  for (char ch : value) {
    const bool ok = number ? kNumberCharacters.find(ch) != std::string_view::npos
                           : IsTextCharacter(static_cast<unsigned char>(ch), rules);
    if (!ok) return std::nullopt;
  }
  return std::string(value);
}

// The text of the e-mail cell, or nullopt when the cells after it are not allowed.
std::optional<std::string> EmailCell(std::string_view line, const std::vector<Cell>& cells) {
  const auto trailing = std::span(cells).subspan(kPhoneBookFieldCount);
  const auto isEmpty = [](const Cell& cell) { return cell.value.empty(); };
  if (std::all_of(trailing.begin(), trailing.end(), isEmpty)) return cells[4].value;
  // An unquoted e-mail field holding commas, as written before quoting: the rest of the
  // line, provided only its last part is not empty.
  const Cell& email = cells[4];
  const bool anyQuoted =
      std::any_of(trailing.begin(), trailing.end(), [](const Cell& cell) { return cell.quoted; });
  if (email.quoted || anyQuoted || !std::all_of(trailing.begin(), trailing.end() - 1, isEmpty)) {
    return std::nullopt;
  }
  return std::string(line.substr(email.start));
}

std::optional<PhoneBookEntry> ParseEntry(std::string_view line, const CsvRules& rules) {
  const std::optional<std::vector<Cell>> cells = SplitCells(line);
  if (!cells || cells->size() < kPhoneBookFieldCount) return std::nullopt;
  PhoneBookEntry entry;
  for (int field = 0; field < kPhoneBookFieldCount; ++field) {
    std::optional<std::string> cell =
        field == 4 ? EmailCell(line, *cells) : (*cells)[static_cast<size_t>(field)].value;
    if (!cell) return std::nullopt;
    std::optional<std::string> value = FieldValue(*cell, field, rules);
    if (!value) return std::nullopt;
    entry.fields[static_cast<size_t>(field)] = std::move(*value);
  }
  if (!entry.HasNumber()) return std::nullopt;
  return entry;
}

// Decodes UTF-8 into Latin-1; false at the first byte that is not UTF-8 of a character
// up to U+00FF, with `bad` at its offset.
bool Utf8ToLatin1(std::string_view in, std::string& out, size_t& bad) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const auto lead = static_cast<unsigned char>(in[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      continue;
    }
    // Two-byte forms C2 80 .. C3 BF are the code points U+0080 .. U+00FF.
    if ((lead == 0xC2 || lead == 0xC3) && i + 1 < in.size() &&
        (static_cast<unsigned char>(in[i + 1]) & 0xC0) == 0x80) {
      out +=
          static_cast<char>(((lead & 0x03) << 6) | (static_cast<unsigned char>(in[i + 1]) & 0x3F));
      ++i;
      continue;
    }
    bad = i;
    return false;
  }
  return true;
}

}  // namespace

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
  if (bytes.starts_with(kUtf8Bom)) {
    bytes.remove_prefix(kUtf8Bom.size());
    size_t bad = 0;
    if (!Utf8ToLatin1(bytes, result.text, bad)) {
      result.status = CsvStatus::kUnstorableCharacter;
      result.record =
          1 + static_cast<int>(std::count(bytes.begin(),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(bad), '\n'));
      result.text.clear();
      return result;
    }
  } else {
    result.text = std::string(bytes);
  }
  if (result.text.empty()) result.status = CsvStatus::kEmpty;
  return result;
}

int CheckCsv(std::string_view text, const CsvRules& rules) {
  int failed = 0;
  ForEachLine(text, rules, [&](std::string_view line, int record) {
    if (ParseEntry(line, rules)) return true;
    failed = record;
    return false;
  });
  return failed;
}

CsvEntries LoadCsv(std::string_view text, const CsvRules& rules) {
  CsvEntries result;
  ForEachLine(text, rules, [&](std::string_view line, int) {
    if (static_cast<int>(result.entries.size()) >= kPhoneBookCapacity) {
      result.truncated = true;
      return false;
    }
    // Lines that fail the check pass are never loaded; the check pass has refused the file.
    if (std::optional<PhoneBookEntry> entry = ParseEntry(line, rules)) {
      result.entries.push_back(std::move(*entry));
    }
    return true;
  });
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
