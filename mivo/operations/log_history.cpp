/*
 * Keeps the log of one run in memory and turns it into window rows and a text block appended to a
 * log file. AddLogEntry formats each record and puts it at the front, so index 0 is always the
 * newest. Rows maps records to the four columns, and BuildLogHeader and BuildLogBlock lay out a
 * block using the widths from MeasureLogColumns. m_savedFiles remembers, per file identified by
 * device and inode, how many of the oldest records that file already holds. A save therefore runs
 * RowsNotSavedTo, BuildLogBlock and AppendLogBlock, and then MarkSavedTo only when the append
 * returned kSaved.
 */
#include "operations/log_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "settings/file_replace.h"

namespace mivo::operations {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::size_t kColumnGap = 4;

constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// An encoding error (a negative result) or empty output gives an empty string.
std::string Printf(const char* format, auto... args) {
  char text[128];
  const int length = std::snprintf(text, sizeof text, format, args...);
  return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

// Appends the items of an entry with their numbers.
class NumberedItems {
 public:
  // m_next 0 marks the case where the first item gets no number.
  explicit NumberedItems(bool numberFirst) : m_next(numberFirst ? 1 : 0) {}

  NumberedItems& Add(std::string_view text, std::string_view value) {
    // With numberFirst the items read "1. a     2. b"; without it the first has no number and
    // m_next becomes 1, giving "a     1. b".
    if (m_first) {
      if (m_next != 0)
        m_text += Printf("%d. ", m_next++);
      else
        m_next = 1;
      m_first = false;
    } else {
      // Items are joined with no line break; only the five-blank indent separates them.
      m_text += Printf("     %d. ", m_next++);
    }
    m_text.append(text).append(value);
    return *this;
  }
  // Moves the text out, so each object serves one chain of Add calls.
  std::string Take() { return std::move(m_text); }

 private:
  std::string m_text;
  int m_next;
  bool m_first = true;
};

// An empty cell becomes one blank so that every column still shows a cell. Example: width 9 and
// "Import" (6) gives 3 + 4 = 7 blanks.
void AppendPadded(std::string& out, std::string_view text, std::size_t width) {
  if (text.empty()) text = " ";
  out.append(text);
  out.append(width - text.size() + kColumnGap, ' ');
}

}  // namespace

// tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900.
std::string FormatLogTime(const std::tm& time) {
  return Printf("%02d/%02d/%04d   %02d:%02d:%02d", time.tm_mon + 1, time.tm_mday,
                time.tm_year + 1900, time.tm_hour, time.tm_min, time.tm_sec);
}

std::string BuildOperationText(LogType type, std::string_view settingsPath,
                               std::string_view imagePath, std::string_view modelName) {
  // Only the two firmware cases use the numbering.
  NumberedItems items(!imagePath.empty());
  switch (type) {
    case LogType::kImport:
      return "Import settings";
    case LogType::kExport:
      return std::string("Settings exported from ").append(settingsPath);
    case LogType::kFirmwareUpload:
      return items.Add("Upload firmware image from ", imagePath)
          .Add("Model number : ", modelName)
          .Take();
    case LogType::kExportWithFirmware:
      return items.Add("Settings exported from ", settingsPath)
          .Add("Upload firmware image from ", imagePath)
          .Add("Model number : ", modelName)
          .Take();
    case LogType::kFactoryReset:
      return "Reset to factory default values";
    case LogType::kFileOpened:
      return std::string("Open settings from configuration file ").append(settingsPath);
    case LogType::kFileSaved:
      return std::string("Save settings to configuration file ").append(settingsPath);
  }
  // Reached only for a value outside the enumerators.
  return {};
}

std::string_view TypeColumnText(LogType type) {
  switch (type) {
    case LogType::kImport:
      return "Import";
    case LogType::kExport:
    case LogType::kFirmwareUpload:
    case LogType::kExportWithFirmware:
      return "Export";
    case LogType::kFactoryReset:
    case LogType::kFileOpened:
    case LogType::kFileSaved:
      return "Configuration";
  }
  return {};
}

void LogHistory::AddLogEntry(LogType type, std::string_view settingsPath,
                             std::string_view imagePath, std::string_view modelName,
                             std::string_view mac, const std::tm& now) {
  LogRecord record;
  record.time = FormatLogTime(now);
  record.type = type;
  // The placeholder is stored with its parentheses, as "(Off-Line)".
  record.phoneMac = mac.empty() ? "(" + std::string(kNoPhoneMac) + ")" : std::string(mac);
  record.operation = BuildOperationText(type, settingsPath, imagePath, modelName);
  // Inserting at the front makes the oldest records the tail of Rows(). RowsNotSavedTo relies on
  // this when it trims saved entries from the end. Each insert shifts every existing record.
  m_records.insert(m_records.begin(), std::move(record));
}

std::vector<LogRow> LogHistory::Rows() const {
  std::vector<LogRow> rows;
  rows.reserve(m_records.size());
  for (const LogRecord& record : m_records) {
    rows.push_back(
        {record.time, record.phoneMac, std::string(TypeColumnText(record.type)), record.operation});
  }
  return rows;
}

// A path that cannot be stat'ed, or a file with a new inode (deleted and recreated), matches
// nothing, so every row counts as unsaved.
const LogHistory::SavedFile* LogHistory::FindSavedFile(const std::string& path) const {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return nullptr;
  for (const SavedFile& file : m_savedFiles) {
    if (file.device == status.st_dev && file.inode == status.st_ino) {
      // A file cut shorter than this run left it has lost what it received.
      return static_cast<std::uint64_t>(status.st_size) >= file.size ? &file : nullptr;
    }
  }
  return nullptr;
}

std::vector<LogRow> LogHistory::RowsNotSavedTo(const std::string& path) const {
  std::vector<LogRow> rows = Rows();
  if (const SavedFile* file = FindSavedFile(path)) {
    // Drops the oldest entries the file already holds. Example: 10 rows with records 7 keeps rows
    // 0 to 2, the three newest. The min keeps the subtraction from going below zero.
    rows.resize(rows.size() - std::min(file->records, rows.size()));
  }
  return rows;
}

void LogHistory::MarkSavedTo(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return;
  // The size is taken after the append, so FindSavedFile can later detect truncation. records is
  // the count now, so entries added afterwards stay unsaved.
  const SavedFile saved{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino),
                        static_cast<std::uint64_t>(status.st_size), m_records.size()};
  // A file already known is updated in place rather than listed twice.
  for (SavedFile& file : m_savedFiles) {
    if (file.device == saved.device && file.inode == saved.inode) {
      file = saved;
      return;
    }
  }
  m_savedFiles.push_back(saved);
}

std::string BuildLogHeader(std::string_view modelName, const std::tm& now) {
  std::string header = "************************* ";
  header.append(modelName).append(" Log History *************************").append(kCrLf);
  header.append("*").append(kCrLf);
  // The modulo keeps a non-negative field inside the name tables.
  const auto weekday = kWeekdays[static_cast<std::size_t>(now.tm_wday % 7)];
  const auto month = kMonths[static_cast<std::size_t>(now.tm_mon % 12)];
  // %.*s is used because string_view data is not null-terminated.
  header += Printf("* Printed Date/Time:  %02d:%02d:%02d  %.*s, %.*s %02d, %04d  ", now.tm_hour,
                   now.tm_min, now.tm_sec, static_cast<int>(weekday.size()), weekday.data(),
                   static_cast<int>(month.size()), month.data(), now.tm_mday, now.tm_year + 1900);
  header.append(kCrLf).append("*").append(kCrLf);
  // A closing line of 74 asterisks.
  header.append(74, '*').append(kCrLf);
  return header;
}

// Each width is at least its heading's length, so the padding subtractions in BuildLogBlock never
// wrap. Sizes count bytes, not displayed characters.
std::array<std::size_t, kLogColumns> MeasureLogColumns(const std::vector<LogRow>& rows) {
  std::array<std::size_t, kLogColumns> widths{};
  for (std::size_t column = 0; column < kLogColumns; ++column) {
    widths[column] = kLogHeadings[column].size();
    for (const LogRow& row : rows) widths[column] = std::max(widths[column], row[column].size());
  }
  return widths;
}

std::string BuildLogBlock(std::string_view header, const std::vector<LogRow>& rows) {
  const auto widths = MeasureLogColumns(rows);
  std::string block;
  // The header already ends in CR LF, so this extra one leaves an empty line.
  block.append(kCrLf).append(kCrLf).append(header).append(kCrLf);
  for (std::size_t column = 0; column < kLogColumns; ++column) {
    block.append(kLogHeadings[column]);
    block.append(widths[column] - kLogHeadings[column].size() + kColumnGap, ' ');
  }
  block.append(kCrLf);
  for (const LogRow& row : rows) {
    for (std::size_t column = 0; column < kLogColumns; ++column) {
      AppendPadded(block, row[column], widths[column]);
    }
    block.append(kCrLf);
  }
  return block;
}

LogSaveStatus AppendLogBlock(const std::string& path, std::string_view block) {
  // O_APPEND keeps earlier blocks and O_CREAT makes a missing file. The 0666 mode is reduced by
  // the process umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return LogSaveStatus::kCannotOpen;
  const bool written = WriteAll(fd, block);
  // Close runs even after a failed write, so the descriptor is always released. A failing close
  // also reports kWriteFailed.
  const bool closed = ::close(fd) == 0;
  return written && closed ? LogSaveStatus::kSaved : LogSaveStatus::kWriteFailed;
}

}  // namespace mivo::operations
