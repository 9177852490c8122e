#include "fleet/inventory.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "changes/latin1.h"
#include "fleet/fleet_texts.h"
#include "history/history_store.h"
#include "pages/phone_book_csv.h"
#include "settings/check_problem.h"
#include "settings/config_line.h"
#include "settings/phone_settings.h"
#include "settings/setting_table.h"
#include "settings/settings_messages.h"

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
  Reader(const std::string& path, editors::CsvEncoding encoding)
      : m_path(path), m_encoding(encoding) {}

  void Error(int line, const std::string& text) {
    m_errors.push_back(m_path + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                       text);
    m_errorLines.push_back(m_rowLine);
  }

  // The header row; false when no row can be read after it.
  bool ReadHeader(const std::vector<editors::CsvCell>& cells, int line) {
    std::map<std::string, bool> seen;
    bool mac = false;
    for (const editors::CsvCell& cell : cells) {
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

  void ReadRow(const std::vector<editors::CsvCell>& cells, int line) {
    if (std::all_of(cells.begin(), cells.end(),
                    [](const editors::CsvCell& cell) { return TrimBlanks(cell.value).empty(); })) {
      return;
    }
    InventoryRow row;
    row.line = line;
    m_rowLine = line;
    const RowEnd end{*this, row};
    bool good = true;
    for (size_t i = 0; i < cells.size(); ++i) {
      const std::string value(TrimBlanks(cells[i].value));
      if (value.empty()) continue;
      if (i >= m_columns.size() || m_columns[i].kind == ColumnKind::kNone) {
        if (i >= m_columns.size()) {
          const auto used = static_cast<int>(std::find_if(cells.rbegin(), cells.rend(),
                                                          [](const editors::CsvCell& cell) {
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
    if (good) {
      m_rows.push_back(std::move(row));
      row = {};  // taken: nothing for RowEnd to keep as refused
    }
  }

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
    ~RowEnd() {
      if (row.line != 0) reader.m_refused.push_back(std::move(row));
      reader.m_rowLine = 0;
    }
  };

  // A cell's text for a message: control characters and quotes escaped.
  std::string Shown(std::string_view text) const {
    return changes::EscapeForTerminal(m_encoding == editors::CsvEncoding::kUtf8
                                          ? std::string(text)
                                          : changes::Utf8FromLatin1(text));
  }

  bool TakeCell(const Column& column, const std::string& value, int line, InventoryRow& row) {
    std::string latin1 = value;
    if (m_encoding == editors::CsvEncoding::kUtf8) {
      const std::optional<std::string> converted = changes::Latin1FromUtf8(value);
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
        if (IsSecuritySetting(column.name) &&
            std::find(m_securityColumns.begin(), m_securityColumns.end(), column.name) ==
                m_securityColumns.end()) {
          m_securityColumns.push_back(column.name);
        }
        // The cell is checked as the export check checks the line NAME=VALUE.
        ParsedSettingLine parsed;
        ParseLine(column.name + "=" + latin1, m_settings, parsed);
        if (parsed.code != 0) {
          const std::string reason = messages::CheckProblemText(parsed.code, column.name);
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
  editors::CsvEncoding m_encoding;
  PhoneSettings m_settings;
  std::vector<Column> m_columns;
  std::map<std::string, int> m_macLines;
  std::vector<InventoryRow> m_rows;
  std::vector<InventoryRow> m_refused;
  std::vector<std::string> m_securityColumns;
  std::vector<std::string> m_errors;
  std::vector<int> m_errorLines;
  int m_rowLine = 0;  // the row ReadRow reads; 0 outside it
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
  const editors::CsvText file = editors::DecodeCsvFile(bytes);
  Reader reader(path, file.encoding);
  switch (file.status) {
    case editors::CsvStatus::kOk:
      break;
    case editors::CsvStatus::kEmpty:
      reader.Error(0, std::string(texts::kEmpty));
      break;
    case editors::CsvStatus::kTooLarge:
      reader.Error(0, std::string(texts::kTooLarge));
      break;
    case editors::CsvStatus::kUtf16:
      reader.Error(0, std::string(texts::kUtf16));
      break;
    case editors::CsvStatus::kNotUtf8:
      reader.Error(file.record, std::string(texts::kNotUtf8));
      break;
  }
  bool header = false;
  size_t position = 0;
  int line = 0;
  const std::string_view text = file.text;
  while (file.status == editors::CsvStatus::kOk && position < text.size()) {
    const size_t end = std::min(text.find('\n', position), text.size());
    std::string_view content = text.substr(position, end - position);
    position = end + 1;
    ++line;
    if (content.ends_with('\r')) content.remove_suffix(1);
    if (TrimBlanks(content).empty()) continue;
    const std::optional<std::vector<editors::CsvCell>> cells = editors::SplitCsvCells(content);
    if (!cells) {
      reader.Error(line, std::string(texts::kQuoteNotClosed));
      if (!header) break;
      continue;
    }
    if (!header) {
      header = true;
      if (!reader.ReadHeader(*cells, line)) break;
      continue;
    }
    reader.ReadRow(*cells, line);
  }
  if (file.status == editors::CsvStatus::kOk && !header)
    reader.Error(0, std::string(texts::kEmpty));
  reader.Finish(read);
  return read;
}

bool InventoryRead::ErrorsConcern(std::string_view mac) const {
  for (size_t i = 0; i < errors.size(); ++i) {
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
