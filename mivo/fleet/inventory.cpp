#include "fleet/inventory.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "fleet/fleet_texts.h"
#include "history/history_store.h"
#include "settings/config_line.h"
#include "settings/phone_settings.h"
#include "settings/setting_table.h"
#include "settings/settings_messages.h"
#include "text/csv.h"
#include "text/eight_bit.h"
#include "text/lines.h"
#include "text/terminal.h"

namespace mivo::fleet {
namespace {

enum class ColumnKind { kNone, kMac, kGroup, kPhoneBook, kRingList, kSetting };

struct Column {
  ColumnKind kind = ColumnKind::kNone;
  std::string header;  // as written, trimmed
  std::string name;    // kSetting: the schema's spelling
};

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

class Reader {
 public:
  Reader(const std::string& path, bool utf8) : m_path(path), m_utf8(utf8) {}

  void Error(int line, const std::string& text) {
    m_errors.push_back(m_path + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                       text);
  }

  // The header row; false when no row can be read after it.
  bool ReadHeader(const std::vector<text::CsvCell>& cells, int line) {
    std::map<std::string, bool> seen;
    bool mac = false;
    for (const text::CsvCell& cell : cells) {
      Column column;
      column.header = std::string(TrimBlanks(cell.value));
      const std::string lowered = Lowered(column.header);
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
        ParsedSettingLine parsed;
        const int row = ParseLine(column.header + "=", m_settings, parsed);
        if (row < 0 || column.header.find('=') != std::string::npos) {
          Error(line, messages::Format(texts::kUnknownColumn, Shown(column.header).c_str()));
        } else if (row >= kRowPhBookCount) {
          Error(line, messages::Format(texts::kPhoneBookColumn, Shown(column.header).c_str()));
        } else {
          column.kind = ColumnKind::kSetting;
          column.name = std::string(SettingTable()[static_cast<size_t>(row)].Name());
        }
      }
      m_columns.push_back(column);
    }
    if (!mac) Error(line, std::string(texts::kNoMacColumn));
    return mac;
  }

  void ReadRow(const std::vector<text::CsvCell>& cells, int line) {
    if (std::all_of(cells.begin(), cells.end(),
                    [](const text::CsvCell& cell) { return TrimBlanks(cell.value).empty(); })) {
      return;
    }
    InventoryRow row;
    row.line = line;
    bool good = true;
    for (size_t i = 0; i < cells.size(); ++i) {
      const std::string value(TrimBlanks(cells[i].value));
      if (value.empty()) continue;
      if (i >= m_columns.size() || m_columns[i].kind == ColumnKind::kNone) {
        if (i >= m_columns.size()) {
          const auto used = static_cast<int>(std::find_if(cells.rbegin(), cells.rend(),
                                                          [](const text::CsvCell& cell) {
                                                            return !TrimBlanks(cell.value).empty();
                                                          })
                                                 .base() -
                                             cells.begin());
          Error(line,
                messages::Format(texts::kTooManyCells, used, static_cast<int>(m_columns.size())));
          return;
        }
        continue;  // a column without header or refused: reported with the header row
      }
      good = TakeCell(m_columns[i], value, line, row) && good;
    }
    if (row.mac.empty()) {
      if (good) Error(line, std::string(texts::kNoMac));
      return;
    }
    const auto [at, added] = m_macLines.emplace(row.mac, line);
    if (!added) {
      Error(line, messages::Format(texts::kMacTwice, row.mac.c_str(), at->second));
      return;
    }
    if (good) m_rows.push_back(std::move(row));
  }

  std::vector<InventoryRow> TakeRows() { return std::move(m_rows); }
  std::vector<std::string> TakeErrors() { return std::move(m_errors); }

 private:
  // A cell's text for a message: control characters and quotes escaped.
  std::string Shown(std::string_view cell) const {
    return text::EscapeForTerminal(m_utf8 ? std::string(cell) : text::Utf8FromLatin1(cell));
  }

  bool TakeCell(const Column& column, const std::string& value, int line, InventoryRow& row) {
    std::string latin1 = value;
    if (m_utf8) {
      const std::optional<std::string> converted = text::Latin1FromUtf8(value);
      if (!converted) {
        Error(line, messages::Format(texts::kNotLatin1, column.header.c_str()));
        return false;
      }
      latin1 = *converted;
    }
    switch (column.kind) {
      case ColumnKind::kMac: {
        const std::optional<std::string> mac = history::NormalizeMac(latin1);
        if (!mac) {
          Error(line, messages::Format(texts::kBadMac, Shown(value).c_str()));
          return false;
        }
        row.mac = *mac;
        return true;
      }
      case ColumnKind::kGroup:
        if (latin1 == "." || latin1 == ".." ||
            std::any_of(latin1.begin(), latin1.end(), [](unsigned char c) {
              return c < 0x20 || c == 0x7F || c == '/' || c == '\\';
            })) {
          Error(line, messages::Format(texts::kBadGroup, Shown(value).c_str()));
          return false;
        }
        row.group = latin1;
        return true;
      case ColumnKind::kPhoneBook:
        row.phoneBook = value;
        return true;
      case ColumnKind::kRingList:
        row.ringList = value;
        return true;
      case ColumnKind::kSetting: {
        // The cell is checked as the export check checks the line NAME=VALUE.
        ParsedSettingLine parsed;
        ParseLine(column.name + "=" + latin1, m_settings, parsed);
        if (parsed.code != 0) {
          const std::string reason(messages::CheckCodeText(parsed.code));
          Error(line, messages::Format(texts::kColumnError, column.header.c_str(), reason.c_str()));
          return false;
        }
        row.values.push_back({column.name, latin1});
        return true;
      }
      case ColumnKind::kNone:
        break;
    }
    return true;
  }

  const std::string& m_path;
  bool m_utf8;
  PhoneSettings m_settings;
  std::vector<Column> m_columns;
  std::map<std::string, int> m_macLines;
  std::vector<InventoryRow> m_rows;
  std::vector<std::string> m_errors;
};

}  // namespace

const InventoryRow* Inventory::Find(std::string_view mac) const {
  const auto found = std::find_if(rows.begin(), rows.end(),
                                  [&](const InventoryRow& row) { return row.mac == mac; });
  return found != rows.end() ? &*found : nullptr;
}

InventoryRead ReadInventory(std::string_view bytes, const std::string& path) {
  InventoryRead read;
  read.inventory.path = path;
  const text::CsvFileText file = text::DecodeCsvBytes(bytes, kMaxInventorySize);
  Reader reader(path, file.utf8);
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
  bool header = false;
  text::LineReader lines(file.status == text::CsvFileStatus::kOk ? file.text : std::string_view(),
                         text::LineEnd::kLf);
  while (const std::optional<text::TextLine> line = lines.Next()) {
    if (TrimBlanks(line->text).empty()) continue;
    const std::optional<std::vector<text::CsvCell>> cells = text::SplitCsvLine(line->text);
    if (!cells) {
      reader.Error(line->number, std::string(texts::kQuoteNotClosed));
      if (!header) break;
      continue;
    }
    if (!header) {
      header = true;
      if (!reader.ReadHeader(*cells, line->number)) break;
      continue;
    }
    reader.ReadRow(*cells, line->number);
  }
  if (file.status == text::CsvFileStatus::kOk && !header) {
    reader.Error(0, std::string(texts::kEmpty));
  }
  read.inventory.rows = reader.TakeRows();
  read.errors = reader.TakeErrors();
  return read;
}

}  // namespace mivo::fleet
