#include "fleet/fleet_render.h"

#include <gtest/gtest.h>

#include <map>

#include "fleet/bench_report.h"
#include "testsupport/temp_folder.h"
#include "text/utf8.h"

namespace mivo::fleet {
namespace {

// Files from memory, by path.
struct Files {
  std::map<std::string, std::string> files;
  FileSource Source() const {
    return [this](const std::string& path) -> std::optional<std::string> {
      const auto found = files.find(path);
      if (found == files.end()) return std::nullopt;
      return found->second;
    };
  }
};

struct RenderTest : ::testing::Test {
  Files files;
  FleetTemplates templates;
  std::optional<FleetSecrets> secrets;

  void SetUp() override {
    files.files["base.txt"] =
        "# base\r\nProf1_Name=Office\r\nProf1_SSID=base-net\r\nProf1_TransmitPower=20\r\n"
        "PhBook_Count=1\r\nPhBook_Name=Desk\r\nPhBook_OfficeNum=100\r\nPhBook_HomeNum=\r\n"
        "PhBook_CellNum=\r\nPhBook_EmailAddr=\r\n";
    files.files["groups/Sales.txt"] = "prof1_ssid=sales-net\nDispWelcomeMsg=Sales\n";
    files.files["groups/Bad.txt"] = "Prof1_TransmitPower=500\n";
    files.files["fleet/book.csv"] = "Name,Office\r\nAnn,231\r\nBob,232\r\n";
    templates.basePath = "base.txt";
    templates.baseText = files.files["base.txt"];
    templates.groupDir = "groups";
    templates.files = files.Source();
  }

  Inventory Read(const std::string& csv) {
    InventoryRead read = ReadInventory(csv, "fleet/inv.csv");
    EXPECT_TRUE(read.errors.empty()) << (read.errors.empty() ? "" : read.errors.front());
    return read.inventory;
  }
};

TEST_F(RenderTest, LayersReplaceLinesWhereTheyStoodAndAddTheRestInOrder) {
  std::string error;
  secrets = FleetSecrets::Parse(
      "PhoneLockPW=1111\n[group Sales]\nPhoneLockPW=2222\n[02:00:00:00:00:01]\n"
      "Prof1_Authentication=AKM\n",
      "secrets", error);
  ASSERT_TRUE(secrets) << error;
  templates.secrets = &*secrets;
  const Inventory inventory = Read(
      "MAC,Group,Prof1_TransmitPower,PhoneBook\n02:00:00:00:00:01,Sales,50,book.csv\n"
      "02:00:00:00:00:02,,,\n");
  const RenderedPhone first = RenderPhone(inventory, inventory.rows[0], templates);
  ASSERT_TRUE(first.errors.empty()) << first.errors.front();
  EXPECT_EQ(first.text,
            "# base\r\nProf1_Name=Office\r\nprof1_ssid=sales-net\r\nProf1_TransmitPower=50\r\n"
            "DispWelcomeMsg=Sales\r\nPhBook_Count=2\r\nPhBook_Name=Ann\r\nPhBook_OfficeNum=231\r\n"
            "PhBook_HomeNum=\r\nPhBook_CellNum=\r\nPhBook_EmailAddr=\r\nPhBook_Name=Bob\r\n"
            "PhBook_OfficeNum=232\r\nPhBook_HomeNum=\r\nPhBook_CellNum=\r\nPhBook_EmailAddr=\r\n"
            "PhoneLockPW=2222\r\nProf1_Authentication=AKM\r\n");
  const RenderedPhone second = RenderPhone(inventory, inventory.rows[1], templates);
  ASSERT_TRUE(second.errors.empty());
  EXPECT_EQ(second.text, templates.baseText + "PhoneLockPW=1111\r\n");
}

TEST_F(RenderTest, ValidateNamesWhereEachBadValueCameFrom) {
  files.files["fleet/bad-book.csv"] = "Name,Office\r\nAnn,12x\r\n";
  const Inventory inventory = Read(
      "MAC,Group,PhoneBook\n02:00:00:00:00:01,Bad,\n02:00:00:00:00:02,Nobody,\n"
      "02:00:00:00:00:03,,bad-book.csv\n02:00:00:00:00:04,,missing.csv\n");
  templates.baseText += "Prof2_IPaddress=1.2.3\r\n";
  const std::vector<std::string> errors = ValidateFleet(inventory, templates);
  const std::string base = "base.txt:11: Incorrect IP address format.";
  ASSERT_EQ(errors.size(), 8u);
  // In the order of the rendered file: the group's line stands where the base's stood.
  EXPECT_EQ(errors[0], "groups/Bad.txt:1: Setting value is not available.");
  EXPECT_EQ(errors[1], base);
  EXPECT_EQ(errors[2], "fleet/inv.csv:3: group Nobody: groups/Nobody.txt cannot be read");
  EXPECT_EQ(errors[3], base);
  EXPECT_EQ(errors[4].rfind("fleet/inv.csv:4: column PhoneBook: ", 0), 0u) << errors[4];
  EXPECT_EQ(errors[5], base);
  EXPECT_EQ(errors[6], "fleet/inv.csv:5: column PhoneBook: fleet/missing.csv cannot be read");
  EXPECT_EQ(errors[7], base);
}

TEST_F(RenderTest, AGroupNamedBeyondAsciiFindsItsTemplateAndSecretsInEveryEncoding) {
  // The group's file name is UTF-8, as file names are here.
  files.files["groups/B\xC3\xBCro.txt"] = "DispWelcomeMsg=Office\n";
  struct Case {
    const char* what;
    std::string inventory;
    std::string secrets;
  };
  const Case cases[] = {
      {"both UTF-8", "MAC,Group\n02:00:00:00:00:01,B\xC3\xBCro\n",
       "[group B\xC3\xBCro]\nPhoneLockPW=2468\n"},
      {"a Windows-1252 inventory", "MAC,Group\n02:00:00:00:00:01,B\xFCro\n",
       "[group B\xC3\xBCro]\nPhoneLockPW=2468\n"},
      {"a Windows-1252 secrets file", "\xEF\xBB\xBFMAC,Group\n02:00:00:00:00:01,B\xC3\xBCro\n",
       "[group B\xFCro]\nPhoneLockPW=2468\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    secrets = FleetSecrets::Parse(c.secrets, "secrets", error);
    ASSERT_TRUE(secrets) << error;
    templates.secrets = &*secrets;
    const Inventory inventory = Read(c.inventory);
    ASSERT_EQ(inventory.rows.size(), 1u);
    const RenderedPhone rendered = RenderPhone(inventory, inventory.rows[0], templates);
    ASSERT_TRUE(rendered.errors.empty()) << rendered.errors.front();
    EXPECT_NE(rendered.text.find("DispWelcomeMsg=Office\r\n"), std::string::npos);
    EXPECT_NE(rendered.text.find("PhoneLockPW=2468\r\n"), std::string::npos);
  }
}

TEST(DiskFilesTest, ReadsNoMoreThanOneByteBeyondTheLimit) {
  const testsupport::TempFolder folder;
  const std::string large = folder.Write("large.csv", std::string(5000, 'x'));
  const std::string small = folder.Write("small.csv", "MAC\n");
  const FileSource files = DiskFiles(100);
  EXPECT_EQ(files(large), std::string(101, 'x'));
  EXPECT_EQ(files(small), "MAC\n");
  EXPECT_FALSE(files(folder.Path("missing.csv")));
  EXPECT_FALSE(files(folder.path().string()));
  // What an inventory larger than the limit says, read through the files.
  const std::string inventory =
      folder.Write("inv.csv", "MAC\n" + std::string(kMaxInventorySize, '\n'));
  EXPECT_EQ(ReadInventory(*DiskFiles()(inventory), "inv.csv").errors,
            std::vector<std::string>{"inv.csv: larger than 1 MiB"});
}

TEST_F(RenderTest, ARenderedFileTooLargeForTheSettingsBufferIsRefused) {
  std::string many;
  for (int i = 0; i < 1200; ++i) many += "# a comment line of some length\r\n";
  templates.baseText = many;
  const Inventory inventory = Read("MAC\n02:00:00:00:00:01\n");
  const RenderedPhone rendered = RenderPhone(inventory, inventory.rows[0], templates);
  ASSERT_EQ(rendered.errors.size(), 1u);
  EXPECT_NE(rendered.errors[0].find("more than a configuration file holds"), std::string::npos);
}

TEST(FleetSecretsTest, SectionsAndLinesAreCheckedWithoutShowingValues) {
  struct Case {
    std::string text;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {"# only for one\n[02-00-00-00-00-01]\nPhoneLockPW=1234\n", ""},
      {"[group]\nPhoneLockPW=1234\n",
       "s:1: a section is [MAC] or [group NAME], with a MAC "
       "address of 12 hex digits"},
      {"[02:00]\nPhoneLockPW=1234\n",
       "s:1: a section is [MAC] or [group NAME], with a MAC "
       "address of 12 hex digits"},
      {"[group A]\nProf1_SSID=open\n",
       "s: line 2: Prof1_SSID is no security setting; a secrets file holds only those"},
      {"PhoneLockPW=12345678901234567890\n",
       "s: line 1: the value of PhoneLockPW is refused: String length is too long."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<FleetSecrets> secrets = FleetSecrets::Parse(c.text, "s", error);
    EXPECT_EQ(secrets.has_value(), c.error.empty());
    EXPECT_EQ(error, c.error);
  }
}

TEST(BenchReportTest, ReportsNameTheirRunsSoThatARunCanGoOnWithThem) {
  history::BenchPhone row;
  row.run = 7;
  row.mac = "02:00:00:00:00:01";
  row.group = "Sales, East";
  row.result = "failed";
  row.step = "export";
  row.error = "link lost";
  const std::vector<int64_t> runs = {3, 7};
  const std::string csv = WriteReport(ReportFormat::kCsv, runs, {row});
  EXPECT_EQ(csv,
            "MAC,Group,Time,Result,Step,Error,Changed,FirmwareBefore,FirmwareAfter,Firmware,"
            "DurationMs,Run\r\n02:00:00:00:00:01,\"Sales, East\",,failed,export,link lost,0,,,,0,"
            "7\r\n");
  EXPECT_EQ(RunsOfReport(ReportFormat::kCsv, csv), std::vector<int64_t>{7});
  const std::string json = WriteReport(ReportFormat::kJson, runs, {row});
  EXPECT_NE(json.find("\"format\": 1"), std::string::npos);
  EXPECT_EQ(RunsOfReport(ReportFormat::kJson, json), runs);
  EXPECT_TRUE(RunsOfReport(ReportFormat::kJson, "not json").empty());
  EXPECT_TRUE(RunsOfReport(ReportFormat::kCsv, "other,header\r\n1,2\r\n").empty());
  EXPECT_EQ(ReportFormatOf("r.JSON"), ReportFormat::kJson);
  EXPECT_EQ(ReportFormatOf("r.csv"), ReportFormat::kCsv);
  EXPECT_FALSE(ReportFormatOf("r.txt"));
}

TEST(BenchReportTest, CsvReportsAreUtf8AndNoCellOfThemIsAFormula) {
  history::BenchPhone row;
  row.run = 7;
  row.mac = "02:00:00:00:00:01";
  row.group = "B\xC3\xBCro";  // UTF-8, as the inventory gives it
  row.result = "failed";
  row.step = "firmware";
  row.error = "-2+3 is no version";
  row.firmwareBefore = "=HYPERLINK(\"http://x\",\"P006\xFC\")";  // the phone's Latin-1
  row.firmwareAfter = "@SUM(1)";
  history::BenchPhone older = row;
  older.group = "Caf\xE9";  // kept in Latin-1 by an earlier bench
  older.error = "+SUM(1,1)\r\n\tsecond line";
  older.firmwareBefore = "\tP006";
  older.firmwareAfter = "P006.1.20";
  const std::string csv = WriteReport(ReportFormat::kCsv, {7}, {row, older});
  EXPECT_TRUE(text::IsValidUtf8(csv));
  EXPECT_EQ(csv,
            "MAC,Group,Time,Result,Step,Error,Changed,FirmwareBefore,FirmwareAfter,Firmware,"
            "DurationMs,Run\r\n"
            "02:00:00:00:00:01,B\xC3\xBCro,,failed,firmware,'-2+3 is no version,0,"
            "\"'=HYPERLINK(\"\"http://x\"\",\"\"P006\xC3\xBC\"\")\",'@SUM(1),,0,7\r\n"
            "02:00:00:00:00:01,Caf\xC3\xA9,,failed,firmware,\"'+SUM(1,1)\r\n\tsecond line\",0,"
            "'\tP006,P006.1.20,,0,7\r\n");
  // The bench reads back its runs; a cell's line break or ' never gets in the way.
  EXPECT_EQ(RunsOfReport(ReportFormat::kCsv, csv), std::vector<int64_t>{7});
  // JSON keeps every text exact.
  const std::string json = WriteReport(ReportFormat::kJson, {7}, {row});
  EXPECT_NE(json.find("\"group\": \"B\xC3\xBCro\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"error\": \"-2+3 is no version\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"firmware_before\": \"=HYPERLINK(\\\"http://x\\\",\\\"P006\xC3\xBC\\\")\""),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace mivo::fleet
