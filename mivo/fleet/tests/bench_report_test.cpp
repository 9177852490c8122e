// The bench report: what it writes, and how an earlier report is read back (also after a
// spreadsheet saved it again).

#include "fleet/bench_report.h"

#include <gtest/gtest.h>

#include "testsupport/temp_folder.h"

namespace mivo::fleet {
namespace {

// A row with every column set, an error holding a comma and quotes, and two rejected settings, so
// the writers' quoting and lists are exercised. Only the run, the MAC and the port vary between
// calls.
history::BenchPhone Row(int64_t run, const std::string& mac, const std::string& port) {
  history::BenchPhone row;
  row.run = run;
  row.mac = mac;
  row.group = "Lab";
  row.time = "2024-05-01T08:01:00Z";
  row.result = "failed";
  row.step = "read-back";
  row.error = "read-back differs, see \"x\"";
  row.changed = 2;
  row.durationMs = 8400;
  row.port = port;
  row.rejected = {"DispWelcomeMsg", "PhoneLockPW"};
  return row;
}

TEST(BenchReportTest, RowsCarryTheirPortAndTheRejectedSettings) {
  const std::vector<history::BenchPhone> rows = {Row(3, "02:00:00:00:00:01", "1-1.2"),
                                                 Row(3, "02:00:00:00:00:02", "left, top")};
  // A cell with a comma or a quote is quoted and its quotes doubled. Rejected joins the names with
  // a blank, unset firmware columns stay empty, and each line ends in CRLF.
  EXPECT_EQ(WriteReport(ReportFormat::kCsv, {3}, rows),
            "MAC,Group,Time,Result,Step,Error,Changed,FirmwareBefore,FirmwareAfter,Firmware,"
            "DurationMs,Run,Port,Rejected\r\n"
            "02:00:00:00:00:01,Lab,2024-05-01T08:01:00Z,failed,read-back,\"read-back differs, see "
            "\"\"x\"\"\",2,,,,8400,3,1-1.2,DispWelcomeMsg PhoneLockPW\r\n"
            "02:00:00:00:00:02,Lab,2024-05-01T08:01:00Z,failed,read-back,\"read-back differs, see "
            "\"\"x\"\"\",2,,,,8400,3,\"left, top\",DispWelcomeMsg PhoneLockPW\r\n");
  // In JSON the rejected names form an array, and the run given to the writer reads back.
  const std::string json = WriteReport(ReportFormat::kJson, {3}, {rows[0]});
  EXPECT_NE(json.find("\"port\": \"1-1.2\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"rejected\": [\n        \"DispWelcomeMsg\",\n        \"PhoneLockPW\"\n"),
            std::string::npos)
      << json;
  EXPECT_EQ(ReadReport(ReportFormat::kJson, json).runs, std::vector<int64_t>{3});
}

// A report is read back as a spreadsheet may have saved it; its runs are what the bench
// goes on with, and a text that is no report is never taken for an empty one.
TEST(BenchReportTest, EarlierReportsAreReadAsSpreadsheetsSaveThem) {
  // The columns before Port and Rejected, as an earlier layout wrote them.
  const std::string header =
      "MAC,Group,Time,Result,Step,Error,Changed,FirmwareBefore,FirmwareAfter,Firmware,"
      "DurationMs,Run";
  struct Case {
    const char* what;
    std::string text;
    std::vector<int64_t> runs;
    std::string problem;
  };
  // The separator may be a comma, a semicolon, or a tab named on a "sep=" line. Header names match
  // ignoring case and blanks, and a run named by several rows counts once. A run cell that is too
  // large, negative, zero, fractional or not a number names no run, while the last row still gives
  // 8. Empty text, or a byte order mark alone, is a report with no runs. A first row without MAC
  // and Run is a problem.
  const Case cases[] = {
      {"as written",
       WriteReport(ReportFormat::kCsv, {}, {Row(2, "02:00:00:00:00:01", "")}),
       {2},
       ""},
      {"an earlier layout", header + "\r\n02:00:00:00:00:01,,,ok,,,0,,,,1,4\r\n", {4}, ""},
      {"byte order mark, every cell quoted",
       "\xEF\xBB\xBF\"MAC\",\"Run\",\"Port\"\r\n\"02:00:00:00:00:01\",\"5\",\"a\"\r\n",
       {5},
       ""},
      {"semicolons", "MAC;Group;Run\n02:00:00:00:00:01;\"Lab; 2\";6\n", {6}, ""},
      {"sep line and tabs",
       "sep=\t\nmac\t run \n02:00:00:00:00:01\t7\n02:00:00:00:00:02\t7\n",
       {7},
       ""},
      {"bad run cells name no run",
       header + "\r\nx,,,,,,,,,,,99999999999999999999\r\nx,,,,,,,,,,,-3\r\nx,,,,,,,,,,,0\r\n"
                "x,,,,,,,,,,,1.5\r\nx,,,,,,,,,,,\"oops\r\nx,,,,,,,,,,,8\r\n",
       {8},
       ""},
      {"empty", "", {}, ""},
      {"a byte order mark alone", "\xEF\xBB\xBF\r\n", {}, ""},
      {"an inventory",
       "MAC,Group,Prof1_SSID\r\n02:00:00:00:00:01,Lab,x\r\n",
       {},
       "its first row names no MAC and Run columns"},
      {"some text", "hello\n", {}, "its first row names no MAC and Run columns"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Runs and problem are checked together, so an accepted text must give an empty problem.
    const ReportRead read = ReadReport(ReportFormat::kCsv, test.text);
    EXPECT_EQ(read.runs, test.runs);
    EXPECT_EQ(read.problem, test.problem);
  }
  EXPECT_EQ(ReadReport(ReportFormat::kJson, "{\"format\": 1}").problem,
            "it is JSON without \"runs\"");
  EXPECT_NE(ReadReport(ReportFormat::kJson, "MAC,Run\n").problem, "");
  // JSON runs keep their order but drop values too large for int64, negatives and repeats.
  EXPECT_EQ(ReadReport(ReportFormat::kJson, "{\"runs\": [1, 99999999999999999999, -2, 1, 3]}").runs,
            (std::vector<int64_t>{1, 3}));
}

}  // namespace
}  // namespace mivo::fleet
