/*
 * Reads and writes spreadsheet CSV. DecodeCsvBytes first decides from the raw bytes whether they
 * are UTF-8 and returns a view past any byte order mark. SplitCsvLine then parses one-line
 * records, or CsvReader walks records whose quoted cells may span lines, carrying its offset and
 * line number from one Next call to the next. CsvCellText writes one cell.
 */
#include "text/csv.h"

#include <algorithm>

#include "text/utf8.h"

namespace mivo::text {

CsvFileText DecodeCsvBytes(std::string_view bytes, std::size_t maxSize) {
  CsvFileText file;
  if (bytes.size() > maxSize) {
    file.status = CsvFileStatus::kTooLarge;
    return file;
  }
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    file.status = CsvFileStatus::kUtf16;
    return file;
  }
  const bool mark = bytes.starts_with(kUtf8ByteOrderMark);
  if (mark) bytes.remove_prefix(kUtf8ByteOrderMark.size());
  const std::size_t bad = FirstInvalidUtf8(bytes);
  if (mark && bad != std::string_view::npos) {
    file.status = CsvFileStatus::kNotUtf8;
    file.line = 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + bad, '\n'));
    return file;
  }
  file.utf8 = bad == std::string_view::npos;
  file.text = bytes;
  // A mark alone leaves bytes empty here, so it counts as an empty file.
  if (bytes.empty()) file.status = CsvFileStatus::kEmpty;
  return file;
}

std::optional<std::vector<CsvCell>> SplitCsvLine(std::string_view line, char separator) {
  std::vector<CsvCell> cells;
  std::size_t i = 0;
  while (true) {
    CsvCell cell;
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
      if (i < line.size() && line[i] != separator) return std::nullopt;
    } else {
      const std::size_t end = std::min(line.find(separator, i), line.size());
      cell.value = std::string(line.substr(i, end - i));
      i = end;
    }
    cells.push_back(std::move(cell));
    if (i >= line.size()) return cells;
    // A trailing separator leads to one more empty cell: "a," gives the cells "a" and "".
    ++i;  // the separator
  }
}

char CsvSeparatorOf(std::string_view headerLine) {
  bool quoted = false;
  for (const char c : headerLine) {
    // A doubled quote flips the state twice and so leaves it unchanged.
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ',' || c == ';')) return c;
  }
  return ',';
}

void CsvReader::SkipLine(std::size_t at) {
  const std::size_t end = m_text.find('\n', at);
  m_offset = end == std::string_view::npos ? m_text.size() : end + 1;
  if (end != std::string_view::npos) ++m_line;
}

std::optional<CsvRecord> CsvReader::Next() {
  if (m_offset >= m_text.size()) return std::nullopt;
  const std::size_t start = m_offset;
  CsvRecord record;
  record.line = m_line;
  std::size_t i = start;
  // Where the record's text ends (before its line end), once known.
  std::size_t end = std::string_view::npos;
  // A CR counts as a line end only before LF or at the end of the text; a lone CR anywhere else
  // stays in the cell.
  const auto lineEndAt = [this](std::size_t at) {
    return at >= m_text.size() || m_text[at] == '\n' ||
           (m_text[at] == '\r' && (at + 1 == m_text.size() || m_text[at + 1] == '\n'));
  };
  while (end == std::string_view::npos) {
    CsvCell cell;
    cell.start = i - start;
    if (i < m_text.size() && m_text[i] == '"') {
      cell.quoted = true;
      ++i;
      while (true) {
        // An unclosed quote makes the rest of the text one record without cells, and the reader is
        // finished.
        if (i >= m_text.size()) {
          record.problem = CsvRecord::Problem::kQuoteNotClosed;
          record.cells.clear();
          record.text = m_text.substr(start);
          m_offset = m_text.size();
          return record;
        }
        const char c = m_text[i];
        if (c == '"') {
          if (i + 1 < m_text.size() && m_text[i + 1] == '"') {
            cell.value += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        // LFs inside quotes advance m_line, so the next record's line number stays right.
        if (c == '\n') ++m_line;
        cell.value += c;
        ++i;
      }
      if (!lineEndAt(i) && m_text[i] != m_separator) {
        record.problem = CsvRecord::Problem::kAfterQuote;
        record.cells.clear();
        // The text runs up to the LF of the line holding the bad quote, with a CR before that LF
        // dropped; SkipLine resumes after that LF.
        record.text = m_text.substr(start, std::min(m_text.find('\n', i), m_text.size()) - start);
        if (record.text.ends_with('\r')) record.text.remove_suffix(1);
        SkipLine(i);
        return record;
      }
    } else {
      while (i < m_text.size() && m_text[i] != m_separator && !lineEndAt(i)) ++i;
      // cell.start is relative to the record, so start + cell.start is the cell's absolute offset.
      cell.value = std::string(m_text.substr(start + cell.start, i - start - cell.start));
    }
    record.cells.push_back(std::move(cell));
    if (lineEndAt(i)) {
      end = i;
    } else {
      ++i;  // the separator
    }
  }
  record.text = m_text.substr(start, end - start);
  std::size_t next = end;
  if (next < m_text.size() && m_text[next] == '\r') ++next;
  if (next < m_text.size() && m_text[next] == '\n') {
    ++next;
    ++m_line;
  }
  m_offset = next;
  return record;
}

std::string CsvCellText(std::string_view text, char separator) {
  std::string cell;
  // The guard goes in before the quoting check, so =a,b is written as "'=a,b".
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    cell += '\'';
  }
  cell += text;
  if (cell.find_first_of("\"\r\n") == std::string::npos &&
      cell.find(separator) == std::string::npos) {
    return cell;
  }
  std::string quoted = "\"";
  for (const char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace mivo::text
