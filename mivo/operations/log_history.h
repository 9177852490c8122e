#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "ports/log_port.h"

// The log history of one run of the program: what it did with configuration files and
// phones, newest first. Kept in memory only; at exit the user may append it to a text
// file as one block (AppendLogBlock). Plain C++, no Qt; GUI thread only.

namespace mivo::operations {

inline constexpr std::string_view kNoPhoneMac = "Off-Line";
inline constexpr std::string_view kLogFileDefaultName = "PhoneLog.log";

struct LogRecord {
  std::string time;  // "%m/%d/%Y   %H:%M:%S", local time of the entry
  LogType type = LogType::kImport;
  std::string phoneMac;   // the phone's MAC address, or "(Off-Line)"
  std::string operation;  // what was done, built by BuildOperationText
};

// The four columns of the Log History window and of the saved block.
inline constexpr int kLogColumns = 4;
using LogRow = std::array<std::string, kLogColumns>;
inline constexpr std::array<std::string_view, kLogColumns> kLogHeadings = {"Time", "Phone MAC",
                                                                           "Type", "Operation"};

// "%m/%d/%Y   %H:%M:%S" (three blanks between date and time).
std::string FormatLogTime(const std::tm& time);

// The operation text of an entry. Items are numbered when imagePath is not empty ("1. "
// before the first, "     2. " before the next); with an empty imagePath the first item
// has no number and the following ones count from 1. A type outside LogType gives "".
std::string BuildOperationText(LogType type, std::string_view settingsPath,
                               std::string_view imagePath, std::string_view modelName);

// The Type column: "Import" (import), "Export" (export, firmware upload, export with
// firmware), "Configuration" (factory reset, file opened, file saved), else "".
std::string_view TypeColumnText(LogType type);

// The records, index 0 the newest. Grows without bound during a run (a run adds a few
// entries per phone operation).
class LogHistory {
 public:
  // Builds the record with the operation text, the time and the MAC (empty mac: the
  // phone is off-line, "(Off-Line)" is recorded) and inserts it at the front.
  void AddLogEntry(LogType type, std::string_view settingsPath, std::string_view imagePath,
                   std::string_view modelName, std::string_view mac, const std::tm& now);

  const std::vector<LogRecord>& Records() const { return m_records; }
  bool IsEmpty() const { return m_records.empty(); }

  // The rows the Log History window shows, newest first.
  std::vector<LogRow> Rows() const;

  // The rows the file at path has not received from this run, newest first: every row for
  // a file this run has not appended to (also one deleted, replaced or cut shorter since),
  // else the entries added after the last MarkSavedTo(path). Empty when it holds them all.
  std::vector<LogRow> RowsNotSavedTo(const std::string& path) const;
  // Records that the file at path has received every entry there is now. Call after the
  // block of RowsNotSavedTo(path) was appended whole; a failed append marks nothing.
  void MarkSavedTo(const std::string& path);

 private:
  // A file appended to, known by its device and inode, and the size it had afterwards.
  struct SavedFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::size_t records = 0;  // the oldest `records` entries are in the file
  };
  const SavedFile* FindSavedFile(const std::string& path) const;

  std::vector<LogRecord> m_records;
  std::vector<SavedFile> m_savedFiles;
};

// The five header lines of a saved block, each ended by CR LF; the date in English.
std::string BuildLogHeader(std::string_view modelName, const std::tm& now);

// Width in characters of each column: the longer of its heading and its longest cell.
std::array<std::size_t, kLogColumns> MeasureLogColumns(const std::vector<LogRow>& rows);

// One saved block: two empty lines, the header, an empty line, the headings, then one
// line per row; each cell (a blank for an empty one) padded with blanks to its column's
// width plus four. Lines end in CR LF.
std::string BuildLogBlock(std::string_view header, const std::vector<LogRow>& rows);

enum class LogSaveStatus { kSaved, kCannotOpen, kWriteFailed };

// Appends block to the file at path, creating it when missing; earlier blocks stay.
// kCannotOpen: nothing written; the caller shows "Unable to create log file!".
// kWriteFailed: the file may hold part of the block.
LogSaveStatus AppendLogBlock(const std::string& path, std::string_view block);

}  // namespace mivo::operations
