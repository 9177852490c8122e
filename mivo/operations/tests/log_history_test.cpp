/*
 * Tests the log-history functions: the text and type column that each LogType number produces,
 * newest-first entries with formatted time and MAC, the header, the padded column block, and
 * appending blocks to a file. Timestamps come from fixed std::tm values built by At, so every
 * expected string is deterministic. File tests work in a per-process temporary directory and
 * remove it at the end. The last file test follows the save cycle RowsNotSavedTo, AppendLogBlock,
 * MarkSavedTo, where a removed or shortened file counts as never saved.
 */
#include "operations/log_history.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testsupport/golden_file.h"

namespace mivo::operations {
namespace {

// Applies std::tm's offsets (years since 1900, zero-based month), and nothing normalizes the
// result, so the weekday is whatever the caller passes; weekday 6 is what the header test expects
// to print as "Saturday".
std::tm At(int year, int month, int day, int hour, int minute, int second, int weekday) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  time.tm_wday = weekday;
  return time;
}

// Binary mode keeps every "\r\n" exactly as written, which the byte-for-byte comparison depends
// on.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The type is a plain int so that each row pins the number a LogType must have.
struct OperationCase {
  int type;
  const char* settingsPath;
  const char* imagePath;
  const char* expected;
  const char* typeColumn;
};

TEST(LogHistoryTest, OperationTextAndTypeColumnOfEveryType) {
  const OperationCase cases[] = {
      {1, "", "", "Import settings", "Import"},
      {2, "/home/a/PhoneCNF.txt", "", "Settings exported from /home/a/PhoneCNF.txt", "Export"},
      {3, "", "/fw/v2.bin",
       "1. Upload firmware image from /fw/v2.bin     2. Model number : Velto 5837", "Export"},
      {4, "/a.txt", "/fw/v2.bin",
       "1. Settings exported from /a.txt     2. Upload firmware image from /fw/v2.bin     3. Model "
       "number : Velto 5837",
       "Export"},
      // Without an image path the first item has no number and the next ones count from 1.
      {4, "/a.txt", "",
       "Settings exported from /a.txt     1. Upload firmware image from      2. Model number : "
       "Velto 5837",
       "Export"},
      {5, "", "", "Reset to factory default values", "Configuration"},
      {6, "/a.txt", "", "Open settings from configuration file /a.txt", "Configuration"},
      {7, "/a.txt", "", "Save settings to configuration file /a.txt", "Configuration"},
      {8, "/a.txt", "", "", ""},
      {0, "", "", "", ""},
  };
  for (const OperationCase& c : cases) {
    // Tags any failure with the type number of the row being checked.
    SCOPED_TRACE(c.type);
    // The table gives the numbers each type has always had, so a renumbered type fails here.
    const auto type = static_cast<LogType>(c.type);
    EXPECT_EQ(BuildOperationText(type, c.settingsPath, c.imagePath, "Velto 5837"), c.expected);
    EXPECT_EQ(TypeColumnText(type), c.typeColumn);
  }
}

// Entries added later come first, and an empty MAC is stored as "(Off-Line)".
TEST(LogHistoryTest, EntriesGoToTheFrontWithTimeAndMacOrOffLine) {
  LogHistory log;
  EXPECT_TRUE(log.IsEmpty());
  log.AddLogEntry(LogType::kFileOpened, "/x/PhoneCNF.txt", "", "Velto 5837", "",
                  At(2026, 3, 7, 9, 5, 2, 6));
  log.AddLogEntry(LogType::kImport, "", "", "Velto 5837", "00:0A:0B:0C:0D:0E",
                  At(2026, 12, 31, 23, 59, 59, 4));
  ASSERT_EQ(log.Records().size(), 2u);
  const LogRecord& newest = log.Records()[0];
  // The time is zero-padded as month/day/year, three blanks, then hours:minutes:seconds, e.g. 3/7
  // 9:05:02 becomes "03/07/2026   09:05:02".
  EXPECT_EQ(newest.time, "12/31/2026   23:59:59");
  EXPECT_EQ(newest.phoneMac, "00:0A:0B:0C:0D:0E");
  EXPECT_EQ(newest.operation, "Import settings");
  const LogRecord& oldest = log.Records()[1];
  EXPECT_EQ(oldest.time, "03/07/2026   09:05:02");
  EXPECT_EQ(oldest.phoneMac, "(Off-Line)");
  // A row holds time, MAC, type column and operation; a file-opened entry gets the "Configuration"
  // column.
  const std::vector<LogRow> rows = log.Rows();
  EXPECT_EQ(rows[1], (LogRow{"03/07/2026   09:05:02", "(Off-Line)", "Configuration",
                             "Open settings from configuration file /x/PhoneCNF.txt"}));
}

TEST(LogHistoryTest, HeaderHasFiveLinesWithTheEnglishDate) {
  // The lines end in "\r\n"; the date line puts the time before the weekday, month name, day and
  // year, and a rule of 74 stars closes the header.
  EXPECT_EQ(BuildLogHeader("Velto 5837", At(2026, 12, 12, 7, 4, 9, 6)),
            "************************* Velto 5837 Log History *************************\r\n"
            "*\r\n"
            "* Printed Date/Time:  07:04:09  Saturday, December 12, 2026  \r\n"
            "*\r\n" +
                std::string(74, '*') + "\r\n");
}

// A column is as wide as the longer of its heading and its longest cell; everything is
// followed by four blanks more than it lacks of that width; an empty cell is one blank.
TEST(LogHistoryTest, ColumnsArePaddedToTheirWidthPlusFour) {
  const std::vector<LogRow> rows = {{"t", "0123456789", "", "op"}};
  // Worked widths: Time is 4 against "t"; Phone MAC is 10 because the cell is longer than the
  // 9-character heading; Type is 4 against an empty cell; Operation is 9 against "op".
  EXPECT_EQ(MeasureLogColumns(rows), (std::array<std::size_t, 4>{4, 10, 4, 9}));
  // An empty cell is written as " " plus 7 blanks, which is 8, the Type width plus four; "op" gets
  // 9-2+4 = 11 blanks.
  const std::string block = BuildLogBlock("H\r\n", rows);
  EXPECT_EQ(block,
            "\r\n\r\nH\r\n\r\n"
            "Time    Phone MAC     Type    Operation    \r\n"
            "t       0123456789    "
            " "
            "       op           \r\n");
}

// Two saves into one file: two blocks, each after two empty lines, the first kept. The
// expected file is the reviewed output.
TEST(LogHistoryTest, TwoSavesAppendTwoBlocksByteForByte) {
  // The process id in the name keeps concurrent test runs from sharing a file.
  const auto dir =
      std::filesystem::temp_directory_path() / ("mivo-log-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "PhoneLog.log").string();
  // Removing any leftover file makes the first append create it.
  std::filesystem::remove(path);

  LogHistory log;
  log.AddLogEntry(LogType::kFileOpened, "/home/ann/PhoneCNF.txt", "", "Velto 5837", "",
                  At(2026, 12, 12, 9, 0, 1, 6));
  ASSERT_EQ(AppendLogBlock(
                path, BuildLogBlock(BuildLogHeader("Velto 5837", At(2026, 12, 12, 9, 30, 0, 6)),
                                    log.Rows())),
            LogSaveStatus::kSaved);
  log.AddLogEntry(LogType::kImport, "", "", "Velto 5837", "00:1F:2E:3D:4C:5B",
                  At(2026, 12, 12, 9, 31, 15, 6));
  log.AddLogEntry(LogType::kFirmwareUpload, "", "/srv/fw/phone-3.1.bin", "Velto 5837",
                  "00:1F:2E:3D:4C:5B", At(2026, 12, 12, 9, 40, 7, 6));
  // Rows() returns every entry, so this second block lists the opened file again along with the
  // two new entries; weekday 0 prints as Sunday.
  ASSERT_EQ(AppendLogBlock(
                path, BuildLogBlock(BuildLogHeader("Velto 5837", At(2026, 12, 13, 18, 2, 3, 0)),
                                    log.Rows())),
            LogSaveStatus::kSaved);

  const std::string written = ReadFile(path);
  EXPECT_EQ(written, testsupport::GoldenText(MIVO_OPERATIONS_TEST_DATA "/two-saves.log", written));
  std::filesystem::remove_all(dir);
}

// A file receives each entry of the run once: a second save to it has only the entries
// added since, another file all of them, and a file that was removed or cut shorter is
// treated as new.
TEST(LogHistoryTest, AFileIsGivenOnlyTheEntriesItHasNotReceived) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("mivo-log-once-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string first = (dir / "PhoneLog.log").string();
  const std::string other = (dir / "Other.log").string();
  // Rows are taken before the append, and the file is marked only after it succeeds; an ASSERT
  // failure here returns from the lambda only, not from the test.
  const auto save = [](LogHistory& log, const std::string& path) {
    const std::vector<LogRow> rows = log.RowsNotSavedTo(path);
    ASSERT_EQ(AppendLogBlock(path, BuildLogBlock("header\r\n", rows)), LogSaveStatus::kSaved);
    log.MarkSavedTo(path);
  };
  const std::tm now = At(2026, 12, 12, 9, 0, 1, 6);

  LogHistory log;
  // An empty log offers nothing, even to a file it has never saved to.
  EXPECT_EQ(log.RowsNotSavedTo(first).size(), 0u);
  log.AddLogEntry(LogType::kFileOpened, "/a.txt", "", "Velto 5837", "", now);
  log.AddLogEntry(LogType::kFileSaved, "/b.txt", "", "Velto 5837", "", now);
  EXPECT_EQ(log.RowsNotSavedTo(first).size(), 2u);
  save(log, first);
  EXPECT_TRUE(log.RowsNotSavedTo(first).empty());
  // Marking is per path, so a file that was never saved to is still offered both entries.
  EXPECT_EQ(log.RowsNotSavedTo(other).size(), 2u);

  log.AddLogEntry(LogType::kImport, "", "", "Velto 5837", "", now);
  const std::vector<LogRow> rest = log.RowsNotSavedTo(first);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0][3], "Import settings");
  save(log, first);
  const std::string text = ReadFile(first);
  // Each text is looked for a second time after its first match, so any repeat across the two
  // blocks fails.
  for (const char* entry : {"/a.txt", "/b.txt", "Import settings"}) {
    const auto at = text.find(entry);
    ASSERT_NE(at, std::string::npos) << entry;
    EXPECT_EQ(text.find(entry, at + 1), std::string::npos) << entry << " written twice";
  }
  EXPECT_EQ(log.RowsNotSavedTo(other).size(), 3u);

  // Cutting the file to 10 bytes leaves it shorter than what was written, so all three entries
  // count as unsaved again.
  std::filesystem::resize_file(first, 10);
  EXPECT_EQ(log.RowsNotSavedTo(first).size(), 3u);
  std::filesystem::remove(first);
  EXPECT_EQ(log.RowsNotSavedTo(first).size(), 3u);
  std::filesystem::remove_all(dir);
}

// The parent folder does not exist and is not created, so the append reports kCannotOpen.
TEST(LogHistoryTest, AFileThatCannotBeCreatedIsReported) {
  EXPECT_EQ(AppendLogBlock("/nonexistent-folder-of-mivo/PhoneLog.log", "x"),
            LogSaveStatus::kCannotOpen);
}

}  // namespace
}  // namespace mivo::operations
