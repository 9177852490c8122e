/*
 * Reads an inventory CSV into phone rows and a list of problems. ReadInventory decodes the bytes
 * (size limit, UTF-16 and byte order mark checks, Windows-1252 when not UTF-8), picks the
 * separator from the first non-blank line, then passes each CSV record to an anonymous Reader: the
 * first to ReadHeader, which turns each header cell into a Column, and every later one to ReadRow,
 * which fills an InventoryRow through TakeCell. ReadHeader must come first, since ReadRow finds a
 * cell's column by its index in m_columns. Reader stores each error together with the line of the
 * row being read, or 0 outside a row, and keeps accepted and refused rows apart; Finish moves it
 * all into the InventoryRead, whose ErrorsConcern later matches error lines against refused rows.
 */
#include "fleet/inventory.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>

#include "fleet/fleet_texts.h"
#include "history/history_store.h"
#include "settings/check_problem.h"
#include "settings/config_line.h"
#include "settings/phone_settings.h"
#include "settings/setting_table.h"
#include "settings/settings_messages.h"
#include "text/ascii.h"
#include "text/csv.h"
#include "text/eight_bit.h"
#include "text/lines.h"
#include "text/terminal.h"
#include "text/utf8.h"

namespace mivo::fleet {
namespace {

// kNone marks an empty header cell or a refused header; ReadRow ignores such a column's cells.
enum class ColumnKind { kNone, kMac, kGroup, kPhoneBook, kRingList, kSetting };

struct Column {
  ColumnKind kind = ColumnKind::kNone;
  std::string header;  // as written, trimmed
  std::string name;    // kSetting: the schema's spelling
};

// The first control character of a UTF-8 text (C0, DEL or C1; a tab only unless
// `tabAllowed`), if any.
std::optional<char32_t> FirstControl(std::string_view utf8, bool tabAllowed = false) {
  // Returns the first code point below 0x20 or in 0x7F–0x9F, so "a\x01b" yields 0x01; a tab passes
  // only when `tabAllowed`.
  for (const char32_t c : text::CodePointsFromUtf8(utf8)) {
    if (c == '\t' && tabAllowed) continue;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return c;
  }
  return std::nullopt;
}

// Holds everything one read gathers, from the header's columns to the MACs seen so far, so it
// lives for the whole of ReadInventory.
class Reader {
 public:
  explicit Reader(const std::string& path) : m_path(path) {}

  void Error(int line, const std::string& text) {
    m_errors.push_back(m_path + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                       text);
    m_errorLines.push_back(m_rowLine);
  }

  // The header row; false when no row can be read after it.
  bool ReadHeader(const std::vector<text::CsvCell>& cells, int line) {
    // Keyed by the lowered header, so "MAC" and "mac" count as one name; a repeated column is
    // still added to m_columns and gets its kind, only the error is recorded.
    std::map<std::string, bool> seen;
    bool mac = false;
    for (const text::CsvCell& cell : cells) {
      Column column;
      column.header = std::string(TrimBlanks(cell.value));
      const std::string lowered = text::AsciiLowered(column.header);
      if (column.header.empty()) {
        m_columns.push_back(column);
        continue;
      }
      if (seen[lowered]) {
        Error(line, messages::Format(texts::kColumnTwice, Shown(column.header).c_str()));
      }
      seen[lowered] = true;
      if (lowered == "mac") {
        column.kind = ColumnKind::kMac;
        mac = true;
      } else if (lowered == "group") {
        column.kind = ColumnKind::kGroup;
      } else if (lowered == "phonebook") {
        column.kind = ColumnKind::kPhoneBook;
      } else if (lowered == "ringlist") {
        column.kind = ColumnKind::kRingList;
      } else {
        // A setting header is tried as the line "NAME=" against the schema; a negative row means
        // no such setting.
        ParsedSettingLine parsed;
        const int row = ParseLine(column.header + "=", m_settings, parsed);
        // A header holding '=' is refused whatever ParseLine returned.
        if (row < 0 || column.header.find('=') != std::string::npos) {
          Error(line, messages::Format(texts::kUnknownColumn, Shown(column.header).c_str()));
        } else if (row >= kRowPhBookCount) {
          Error(line, messages::Format(texts::kPhoneBookColumn, Shown(column.header).c_str()));
        } else {
          column.kind = ColumnKind::kSetting;
          // The column keeps the schema's spelling, so values, security columns and checks use one
          // name however the header was written.
          column.name = std::string(SettingTable()[static_cast<size_t>(row)].Name());
        }
      }
      m_columns.push_back(column);
    }
    // Returning false makes ReadInventory stop, so no row is read without a MAC column.
    if (!mac) Error(line, std::string(texts::kNoMacColumn));
    return mac;
  }

  void ReadRow(const std::vector<text::CsvCell>& cells, int line) {
    // A row of blank cells is skipped before m_rowLine is set: it is neither an error nor a
    // refused row.
    if (std::all_of(cells.begin(), cells.end(),
                    [](const text::CsvCell& cell) { return TrimBlanks(cell.value).empty(); })) {
      return;
    }
    InventoryRow row;
    row.line = line;
    // From here until RowEnd runs, every Error is filed under this row's line.
    m_rowLine = line;
    // Its destructor runs on each return below, so every early return leaves the row among the
    // refused.
    const RowEnd end{*this, row};
    bool good = true;
    for (size_t i = 0; i < cells.size(); ++i) {
      const std::string value(TrimBlanks(cells[i].value));
      if (value.empty()) continue;
      if (i >= m_columns.size() || m_columns[i].kind == ColumnKind::kNone) {
        if (i >= m_columns.size()) {
          // The count runs to the last non-empty cell; trailing empty cells that spreadsheets add
          // do not count.
          const auto used = static_cast<int>(std::find_if(cells.rbegin(), cells.rend(),
                                                          [](const text::CsvCell& cell) {
                                                            return !TrimBlanks(cell.value).empty();
                                                          })
                                                 .base() -
                                             cells.begin());
          Error(line,
                messages::Format(texts::kTooManyCells, used, static_cast<int>(m_columns.size())));
          // The rest of the row is not read; RowEnd keeps what was taken so far as refused.
          return;
        }
        continue;  // a column without header or refused: reported with the header row
      }
      // TakeCell comes before `&& good` so every cell is checked even after a bad one, reporting
      // all of a row's problems at once.
      good = TakeCell(m_columns[i], value, line, row) && good;
    }
    // A bad MAC cell has already reported kBadMac and left mac empty, so kNoMac is only given when
    // no cell failed.
    if (row.mac.empty()) {
      if (good) Error(line, std::string(texts::kNoMac));
      return;
    }
    // emplace keeps the first line for a MAC; a refused row with a MAC also claims it, so a later
    // row with the same MAC is still reported twice.
    const auto [at, added] = m_macLines.emplace(row.mac, line);
    if (!added) {
      Error(line, messages::Format(texts::kMacTwice, row.mac.c_str(), at->second));
      return;
    }
    if (good) {
      m_rows.push_back(std::move(row));
      // Resetting the moved-from row sets its line to 0, which RowEnd reads as taken.
      row = {};  // taken: nothing for RowEnd to keep as refused
    }
  }

  // Moves all collected state out; the Reader is not used after this.
  void Finish(InventoryRead& read) {
    read.inventory.rows = std::move(m_rows);
    read.inventory.refused = std::move(m_refused);
    read.inventory.securityColumns = std::move(m_securityColumns);
    read.errors = std::move(m_errors);
    read.errorLines = std::move(m_errorLines);
  }

 private:
  // At the end of ReadRow, however it ends: a row not taken is kept as refused, and
  // later errors are the file's again.
  struct RowEnd {
    Reader& reader;
    InventoryRow& row;
    // A refused row still holds its MAC when one was read, which lets ErrorsConcern link its
    // errors to that phone.
    ~RowEnd() {
      if (row.line != 0) reader.m_refused.push_back(std::move(row));
      reader.m_rowLine = 0;
    }
  };

  // A cell's text for a message: control characters escaped.
  static std::string Shown(std::string_view cell) { return text::EscapeForTerminal(cell); }

  // The Latin-1 text the phone gets for a setting cell; nullopt after the message when the
  // phone cannot hold it.
  std::optional<std::string> PhoneText(const Column& column, const std::string& value, int line) {
    // Latin-1 is tried first, so a character outside Latin-1 gives kNotLatin1 rather than the
    // control message.
    std::optional<std::string> latin1 = text::Latin1FromUtf8(value);
    if (!latin1) {
      Error(line, messages::Format(texts::kNotLatin1, column.header.c_str()));
      return std::nullopt;
    }
    // The control check runs on the UTF-8 value with tabs allowed, since C1 code points are
    // representable in Latin-1 yet refused here.
    if (const std::optional<char32_t> control = FirstControl(value, true)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*control));
      Error(line, messages::Format(texts::kControlCharacter, column.header.c_str(), code));
      return std::nullopt;
    }
    return latin1;
  }

  bool TakeCell(const Column& column, const std::string& value, int line, InventoryRow& row) {
    // Checked before the kind, so a line break is refused in every kind of column, MAC and Group
    // included.
    if (value.find_first_of("\r\n") != std::string::npos) {
      Error(line, messages::Format(texts::kLineBreakInCell, column.header.c_str()));
      return false;
    }
    switch (column.kind) {
      case ColumnKind::kMac: {
        // Duplicates are found after normalizing, so two spellings of one MAC count as the same
        // phone.
        const std::optional<std::string> mac = history::NormalizeMac(value);
        if (!mac) {
          Error(line, messages::Format(texts::kBadMac, Shown(value).c_str()));
          return false;
        }
        row.mac = *mac;
        return true;
      }
      case ColumnKind::kGroup:
        // The group names a file and a section of the secrets, in UTF-8 as written.
        if (value == "." || value == ".." || FirstControl(value) ||
            value.find_first_of("/\\") != std::string::npos) {
          Error(line, messages::Format(texts::kBadGroup, Shown(value).c_str()));
          return false;
        }
        row.group = value;
        return true;
      case ColumnKind::kPhoneBook:
        row.phoneBook = value;
        return true;
      case ColumnKind::kRingList:
        row.ringList = value;
        return true;
      case ColumnKind::kSetting: {
        // Recorded before the value is checked, so even a refused security cell marks the file as
        // holding secrets; each name once, in the order first met.
        if (IsSecuritySetting(column.name) &&
            std::find(m_securityColumns.begin(), m_securityColumns.end(), column.name) ==
                m_securityColumns.end()) {
          m_securityColumns.push_back(column.name);
        }
        const std::optional<std::string> latin1 = PhoneText(column, value, line);
        if (!latin1) return false;
        // The cell is checked as the export check checks the line NAME=VALUE.
        ParsedSettingLine parsed;
        // The result of ParseLine is unused here; only parsed.code decides, with 0 meaning the
        // line passes.
        ParseLine(column.name + "=" + *latin1, m_settings, parsed);
        if (parsed.code != 0) {
          const std::string reason = messages::CheckProblemText(parsed.code, column.name);
          Error(line, messages::Format(texts::kColumnError, column.header.c_str(), reason.c_str()));
          return false;
        }
        // Appended in column order, and only after the value passed every check.
        row.values.push_back({column.name, *latin1});
        return true;
      }
      case ColumnKind::kNone:
        break;
    }
    // kNone cells never reach here from ReadRow, which skips them; true keeps such a call
    // harmless.
    return true;
  }

  // A reference: ReadInventory's `path` outlives the Reader it builds.
  const std::string& m_path;
  // Handed to ParseLine for every header and setting cell.
  PhoneSettings m_settings;
  std::vector<Column> m_columns;
  // Each MAC with the line of the first row that gave it, for kMacTwice.
  std::map<std::string, int> m_macLines;
  std::vector<InventoryRow> m_rows;
  std::vector<InventoryRow> m_refused;
  std::vector<std::string> m_securityColumns;
  std::vector<std::string> m_errors;
  std::vector<int> m_errorLines;
  int m_rowLine = 0;  // the row ReadRow reads; 0 outside it
};

}  // namespace

// Linear search returning the first match; accepted rows never share a MAC, since a repeat is
// refused.
const InventoryRow* Inventory::Find(std::string_view mac) const {
  const auto found = std::find_if(rows.begin(), rows.end(),
                                  [&](const InventoryRow& row) { return row.mac == mac; });
  return found != rows.end() ? &*found : nullptr;
}

InventoryRead ReadInventory(std::string_view bytes, const std::string& path) {
  InventoryRead read;
  read.inventory.path = path;
  // The size limit is applied inside the decoder; on any status but kOk the CSV text below stays
  // empty.
  const text::CsvFileText file = text::DecodeCsvBytes(bytes, kMaxInventorySize);
  Reader reader(path);
  switch (file.status) {
    case text::CsvFileStatus::kOk:
      break;
    case text::CsvFileStatus::kEmpty:
      reader.Error(0, std::string(texts::kEmpty));
      break;
    case text::CsvFileStatus::kTooLarge:
      reader.Error(0, std::string(texts::kTooLarge));
      break;
    case text::CsvFileStatus::kUtf16:
      reader.Error(0, std::string(texts::kUtf16));
      break;
    case text::CsvFileStatus::kNotUtf8:
      reader.Error(file.line, std::string(texts::kNotUtf8));
      break;
  }
  // Spreadsheets on Windows save 8-bit CSV in Windows-1252; from here on every cell is
  // UTF-8, and only the settings are made Latin-1, for the phone.
  const std::string csv = file.status != text::CsvFileStatus::kOk ? std::string()
                          : file.utf8                             ? std::string(file.text)
                                      : text::Utf8FromWindows1252(file.text);
  // Spreadsheets in many European locales separate cells by semicolons; the header row,
  // the first line that is not blank, tells which.
  char separator = ',';
  // Only the header row's line is looked at; every later row uses the separator it gives.
  text::LineReader lines(csv, text::LineEnd::kLf);
  while (const std::optional<text::TextLine> line = lines.Next()) {
    if (TrimBlanks(line->text).empty()) continue;
    separator = text::CsvSeparatorOf(line->text);
    break;
  }
  bool header = false;
  text::CsvReader records(csv, separator);
  while (const std::optional<text::CsvRecord> record = records.Next()) {
    if (TrimBlanks(record->text).empty()) continue;
    if (record->problem != text::CsvRecord::Problem::kNone) {
      reader.Error(record->line,
                   std::string(record->problem == text::CsvRecord::Problem::kQuoteNotClosed
                                   ? texts::kQuoteNotClosed
                                   : texts::kTextAfterQuote));
      // A broken record before the header ends the read, since no columns are known; after it only
      // that record is lost.
      if (!header) break;
      continue;
    }
    if (!header) {
      header = true;
      if (!reader.ReadHeader(record->cells, record->line)) break;
      continue;
    }
    reader.ReadRow(record->cells, record->line);
  }
  // An OK file holding only blank lines has no header row and is reported as empty; a bad status
  // has already been reported.
  if (file.status == text::CsvFileStatus::kOk && !header) {
    reader.Error(0, std::string(texts::kEmpty));
  }
  reader.Finish(read);
  return read;
}

bool InventoryRead::ErrorsConcern(std::string_view mac) const {
  for (size_t i = 0; i < errors.size(); ++i) {
    // An error without a matching entry in errorLines is taken as the whole file's.
    const int line = i < errorLines.size() ? errorLines[i] : 0;
    if (line == 0) return true;
    const auto row =
        std::find_if(inventory.refused.begin(), inventory.refused.end(),
                     [&](const InventoryRow& refused) { return refused.line == line; });
    // A MAC given twice is reported at the later row, which is refused with that MAC.
    if (row != inventory.refused.end() && row->mac == mac) return true;
  }
  return false;
}

}  // namespace mivo::fleet
