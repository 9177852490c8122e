/*
 * Tests how a phone's settings file is built from layers: a base file, the group's file, the
 * inventory row's cells with any phone book or ring files they name, and a secrets file. The
 * secrets file's sections serve every phone, a group or one MAC. RenderPhone returns the text or
 * its errors, ValidateFleet checks a whole inventory and names the file and line each bad value
 * came from, and ExplainPhone shows each line's origin. Files come from memory through a
 * FileSource, or from disk through DiskFiles with a size limit. The bench report's CSV and JSON
 * writing and reading are covered too.
 */
#include "fleet/fleet_render.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "fleet/bench_report.h"
#include "fleet/fleet_explain.h"
#include "testsupport/temp_folder.h"
#include "text/utf8.h"

namespace mivo::fleet {
namespace {

// Files from memory, by path.
struct Files {
  // The lambda captures this, so the Files must outlive the source; the fixture keeps both as
  // members. A path not in the map reads as nullopt, like a missing file.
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

  // Base lines end in CRLF while the group files use LF. Group Sales spells prof1_ssid in lower
  // case, Bad sets a transmit power of 500 that the checks refuse, and book.csv holds two phone
  // book entries.
  void SetUp() override {
    files.files["base.txt"] =
        "# base\r\nProf1_Name=Office\r\nProf1_SSID=base-net\r\nProf1_TransmitPower=20\r\n"
        "PhBook_Count=1\r\nPhBook_Name=Desk\r\nPhBook_OfficeNum=100\r\nPhBook_HomeNum=\r\n"
        "PhBook_CellNum=\r\nPhBook_EmailAddr=\r\n";
    files.files["groups/Sales.txt"] = "prof1_ssid=sales-net\nDispWelcomeMsg=Sales\n";
    files.files["groups/Bad.txt"] = "Prof1_TransmitPower=500\n";
    files.files["fleet/book.csv"] = "Name,Office\r\nAnn,231\r\nBob,232\r\n";
    templates.basePath = "base.txt";
    // The base text is copied from the map, so later changes to templates.baseText reach the base
    // but not what the source reads.
    templates.baseText = files.files["base.txt"];
    templates.groupDir = "groups";
    templates.files = files.Source();
  }

  Inventory Read(const std::string& csv) {
    // Errors fail the test, but the inventory is still returned, so a test goes on with the rows
    // that were accepted.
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
  // The group's prof1_ssid stands where Prof1_SSID stood and keeps its spelling. The cell's 50
  // replaces 20. The group's new DispWelcomeMsg comes before the phone book, which book.csv
  // rebuilds as PhBook_Count=2 with five lines per person, Office filling OfficeNum. The group
  // section's 2222 wins over the global 1111, and the MAC section's line comes last. Every line
  // ends in CRLF even though the group file used LF.
  const RenderedPhone first = RenderPhone(inventory, inventory.rows[0], templates);
  ASSERT_TRUE(first.errors.empty()) << first.errors.front();
  EXPECT_EQ(first.text,
            "# base\r\nProf1_Name=Office\r\nprof1_ssid=sales-net\r\nProf1_TransmitPower=50\r\n"
            "DispWelcomeMsg=Sales\r\nPhBook_Count=2\r\nPhBook_Name=Ann\r\nPhBook_OfficeNum=231\r\n"
            "PhBook_HomeNum=\r\nPhBook_CellNum=\r\nPhBook_EmailAddr=\r\nPhBook_Name=Bob\r\n"
            "PhBook_OfficeNum=232\r\nPhBook_HomeNum=\r\nPhBook_CellNum=\r\nPhBook_EmailAddr=\r\n"
            "PhoneLockPW=2222\r\nProf1_Authentication=AKM\r\n");
  // The second phone has no group, cells or section of its own, so it gets the base text unchanged
  // plus the global PhoneLockPW line.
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
  const std::vector<std::string> errors = ValidateFleet(inventory, templates).errors;
  const std::string base = "base.txt:11: Incorrect IP address format.";
  // Four phones, each with its own error and the base's: eight in all, each phone's own error
  // first.
  ASSERT_EQ(errors.size(), 8u);
  // In the order of the rendered file: the group's line stands where the base's stood.
  EXPECT_EQ(errors[0], "groups/Bad.txt:1: Setting value is not available.");
  EXPECT_EQ(errors[1], base);
  EXPECT_EQ(errors[2], "fleet/inv.csv:3: group Nobody: groups/Nobody.txt cannot be read");
  EXPECT_EQ(errors[3], base);
  // Only the prefix is checked for the bad phone book, whose Office value 12x causes the message.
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
  // The group name, in UTF-8 or in Windows-1252, in the inventory or in the secrets file, still
  // finds the group's file and its section. The two texts are therefore compared as the same
  // characters. The third inventory also begins with a byte order mark.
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
    // Each case parses its own secrets and points templates.secrets at the fixture member, so the
    // pointer stays valid while rendering.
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
  // 5000 bytes against a limit of 100 read as 101: one byte past the limit, enough for a caller to
  // tell a file is too large without reading it all.
  const std::string large = folder.Write("large.csv", std::string(5000, 'x'));
  const std::string small = folder.Write("small.csv", "MAC\n");
  const FileSource files = DiskFiles(100);
  EXPECT_EQ(files(large), std::string(101, 'x'));
  EXPECT_EQ(files(small), "MAC\n");
  // A missing path and a folder both read as nullopt.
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
  // Each line is 33 bytes with its CRLF, so 1200 of them make 39,600 bytes. The file is refused
  // with one error instead of being rendered.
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
  // A section is [MAC], with any separators, or [group NAME]; lines before any section serve every
  // phone. Only security settings may stand here. Each value is checked against its setting, and
  // the error gives the key and the limit but never the value. A second section for the same group
  // in another case, or the same MAC spelled another way, is refused. So is a key set twice in one
  // section, ignoring case and blanks around '='.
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
      {"[group Lab]\nPhoneLockPW=1\n[02:00:00:00:00:01]\nPhoneLockPW=2\n[group LAB]\n",
       "s:5: section [group LAB]: also at line 1"},
      {"[02:00:00:00:00:01]\n[0200.0000.0001]\n", "s:2: section [0200.0000.0001]: also at line 1"},
      {"PhoneLockPW=1\n[group A]\nPhoneLockPW=2\nphonelockpw = 3\n",
       "s:4: phonelockpw: set twice in one section (also at line 3)"},
      {"PhoneLockPW=1\nPhoneLockPW=2\n[group A]\n",
       "s:2: PhoneLockPW: set twice in one section (also at line 1)"},
      {"PhoneLockPW=12345678901234567890\n",
       "s: line 1: the value of PhoneLockPW is refused: String length is too long. (at most 10 "
       "characters)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<FleetSecrets> secrets = FleetSecrets::Parse(c.text, "s", error);
    // Parse returns a value exactly when the error stays empty.
    EXPECT_EQ(secrets.has_value(), c.error.empty());
    EXPECT_EQ(error, c.error);
  }
}

// Which sections of a secrets file reach which phones: group names ignoring case as
// columns are matched, and every section must reach a phone, or its phones would get
// the lines for every phone instead.
TEST(FleetSecretsTest, SectionsMatchGroupsIgnoringCaseAndASectionForNoPhoneIsAnError) {
  // The Desk row's VDPTTL of 999 refuses that row, leaving two rows, yet its group and MAC still
  // count when sections are matched.
  const InventoryRead read = ReadInventory(
      "MAC,Group,VDPTTL\n02:00:00:00:00:01,Lab,\n02:00:00:00:00:02,Sales,\n"
      "02:00:00:00:00:03,Desk,999\n",
      "inv.csv");
  ASSERT_EQ(read.inventory.rows.size(), 2u);  // the Desk phone's row is refused
  struct Case {
    const char* secrets;
    std::vector<std::string> unmatched;
    std::string lab;  // the lines the Lab phone gets
  };
  // "[group LAB ]" matches Lab despite the case and the trailing blank, and a dashed MAC matches
  // its row. Unmatched sections are listed by line in file order, each saying why. The Lab phone
  // gets the global lines first, then its group's. Labs is another name, so its lines reach no
  // phone.
  const Case cases[] = {
      {"PhoneLockPW=1\n[group lab]\nPhoneLockPW=2\n", {}, "PhoneLockPW=1|PhoneLockPW=2|"},
      {"PhoneLockPW=1\n[group LAB ]\nPhoneLockPW=2\n[02-00-00-00-00-02]\nPhoneLockPW=3\n",
       {},
       "PhoneLockPW=1|PhoneLockPW=2|"},
      // A row refused for a bad cell still has its section: no second error for it.
      {"[group desk]\nPhoneLockPW=4\n[02:00:00:00:00:03]\nPhoneLockPW=5\n", {}, ""},
      {"PhoneLockPW=1\n[group Labs]\nPhoneLockPW=2\n[02:00:00:00:01:09]\nPhoneLockPW=3\n",
       {"s:2: section [group Labs]: no phone of the inventory is in this group",
        "s:4: section [02:00:00:00:01:09]: no phone of the inventory has this MAC address"},
       "PhoneLockPW=1|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secrets);
    std::string error;
    const std::optional<FleetSecrets> secrets = FleetSecrets::Parse(c.secrets, "s", error);
    ASSERT_TRUE(secrets) << error;
    EXPECT_EQ(secrets->Unmatched(read.inventory), c.unmatched);
    std::string lab;
    for (const SourcedLine& line : secrets->LinesFor("02:00:00:00:00:01", "Lab")) {
      lab += line.text + "|";
    }
    EXPECT_EQ(lab, c.lab);
  }
}

// The files a phone's settings name are checked before any phone is touched, as the
// export checks them; the RingList and PhoneBook cells must name files that exist.
TEST(RenderFilesTest, FilesTheSettingsNameAreCheckedAsTheExportChecksThem) {
  // The ring list names bell.wav. A relative RingList cell resolves against the inventory's
  // folder, as the error for none.xml shows, while the tone is given as a full path.
  testsupport::TempFolder folder;
  const std::string dir = folder.path().string();
  std::filesystem::create_directory(folder / "rings");
  folder.Write("rings/list.xml",
               "<VeltoIPPhoneRingList><Ring><DisplayName>Bell</DisplayName><FileName>bell.wav"
               "</FileName></Ring></VeltoIPPhoneRingList>");
  folder.Write("rings/bell.wav", "RIFF");
  const std::string list = dir + "/rings/list.xml";
  FleetTemplates templates;
  templates.basePath = "base.txt";
  templates.baseText = "Prof1_Name=Office\r\n";
  struct Case {
    const char* what;
    std::string row;    // the cells after the MAC: RingList, RingToneFile
    std::string error;  // empty: none
  };
  const Case cases[] = {
      {"a tone of its list", "rings/list.xml," + dir + "/rings/bell.wav", ""},
      {"a tone the list does not name", "rings/list.xml," + dir + "/rings/horn.wav",
       "inv.csv:2: Ring tone file \"" + dir + "/rings/horn.wav\" is not in the ring list file \"" +
           list + "\" ! Please choose the ring tone again from a ring list file."},
      {"a ring list that does not exist", "rings/none.xml,",
       "inv.csv:2: column RingList: " + dir + "/rings/none.xml cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string inventoryPath = dir + "/inv.csv";
    const InventoryRead read = ReadInventory(
        "MAC,RingList,RingToneFile\n02:00:00:00:00:01," + c.row + "\n", inventoryPath);
    ASSERT_TRUE(read.errors.empty()) << read.errors.front();
    std::vector<std::string> errors = ValidateFleet(read.inventory, templates).errors;
    // Errors begin with the inventory's full path, the folder plus '/'. That prefix is cut so that
    // the cases can be written without it.
    for (std::string& error : errors) error.replace(0, dir.size() + 1, "");
    EXPECT_EQ(errors,
              c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
  }
}

TEST_F(RenderTest, ExplainNamesTheLayerOfEachLineAndWhatItReplaced) {
  std::string error;
  secrets = FleetSecrets::Parse("PhoneLockPW=1111\n[group sales]\nPhoneLockPW=2222\n",
                                "fleet.secrets", error);
  ASSERT_TRUE(secrets) << error;
  templates.secrets = &*secrets;
  // The Sales phone's own SSID cell replaces the group's line, which had itself replaced the
  // base's. The secrets section is written in lower case and still applies to Sales.
  const Inventory inventory =
      Read("MAC,Group,Prof1_TransmitPower,Prof1_SSID\n02:00:00:00:00:01,Sales,50,own-net\n");
  const RenderedPhone rendered = RenderPhone(inventory, inventory.rows[0], templates);
  ASSERT_TRUE(rendered.errors.empty()) << rendered.errors.front();
  // Origins stand in a column as wide as the widest; compared here with one blank.
  std::string explained;
  // Origins are padded into a column, so runs of blanks collapse to one before the lines are
  // searched.
  for (const char c : ExplainPhone(rendered)) {
    if (c != ' ' || explained.empty() || explained.back() != ' ') explained += c;
  }
  // Each line with its origin: the base, the group, a cell, the secrets by name only.
  for (const char* line : {
           "\nbase.txt:2 Prof1_Name=Office\n",
           "\nfleet/inv.csv:2 column Prof1_SSID Prof1_SSID=own-net\n",
           "\nfleet/inv.csv:2 column Prof1_TransmitPower Prof1_TransmitPower=50\n",
           "\ngroups/Sales.txt:2 DispWelcomeMsg=Sales\n",
           "\nfleet.secrets:3 [group sales] PhoneLockPW (a security setting: value not shown)\n",
           // Which layer replaced which: a row replacing a group line, the group a base line.
           "\nReplaced:\n",
           "\n prof1_ssid: groups/Sales.txt:1 replaces base.txt:3\n",
           "\n Prof1_SSID: fleet/inv.csv:2 column Prof1_SSID replaces groups/Sales.txt:1\n",
           "\n Prof1_TransmitPower: fleet/inv.csv:2 column Prof1_TransmitPower replaces "
           "base.txt:4\n",
           "\n PhoneLockPW: fleet.secrets:3 [group sales] replaces fleet.secrets:1\n",
       }) {
    EXPECT_NE(explained.find(line), std::string::npos) << line << "\nin:\n" << explained;
  }
  // Neither secret value may appear anywhere in the explanation.
  EXPECT_EQ(explained.find("1111"), std::string::npos) << explained;
  EXPECT_EQ(explained.find("2222"), std::string::npos) << explained;
}

// validate names a group line that no phone of the group keeps: its change would reach
// no phone.
TEST_F(RenderTest, ValidateNotesAGroupLineEveryPhoneOfTheGroupReplaces) {
  // Both Sales phones set their own Prof1_SSID, so the group's line reaches neither. The third
  // phone, in no group, does not count. The finding is a note, not an error.
  const Inventory everyPhone = Read(
      "MAC,Group,Prof1_SSID\n02:00:00:00:00:01,Sales,own-1\n02:00:00:00:00:02,Sales,own-2\n"
      "02:00:00:00:00:03,,own-3\n");
  const FleetCheck check = ValidateFleet(everyPhone, templates);
  EXPECT_TRUE(check.errors.empty());
  EXPECT_EQ(check.notes, std::vector<std::string>{
                             "groups/Sales.txt:1: note: every phone of group Sales (2) replaces "
                             "Prof1_SSID, e.g. fleet/inv.csv:2 column Prof1_SSID; a change of "
                             "this line reaches no phone"});
  // An empty cell keeps the group's line, so one Sales phone still gets it and no note is made.
  const Inventory onePhoneKeepsIt =
      Read("MAC,Group,Prof1_SSID\n02:00:00:00:00:01,Sales,own-1\n02:00:00:00:00:02,Sales,\n");
  EXPECT_TRUE(ValidateFleet(onePhoneKeepsIt, templates).notes.empty());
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
  // The row gives Run 7 and the CSV has no other place for runs, so only 7 reads back. An unset
  // Time stays empty, Changed and DurationMs write 0, and the group with a comma is quoted.
  const std::string csv = WriteReport(ReportFormat::kCsv, runs, {row});
  EXPECT_EQ(csv,
            "MAC,Group,Time,Result,Step,Error,Changed,FirmwareBefore,FirmwareAfter,Firmware,"
            "DurationMs,Run,Port,Rejected\r\n02:00:00:00:00:01,\"Sales, East\",,failed,export,"
            "link lost,0,,,,0,7,,\r\n");
  EXPECT_EQ(ReadReport(ReportFormat::kCsv, csv).runs, std::vector<int64_t>{7});
  const std::string json = WriteReport(ReportFormat::kJson, runs, {row});
  EXPECT_NE(json.find("\"format\": 1"), std::string::npos);
  // JSON carries the run list itself, so both 3 and 7 come back.
  EXPECT_EQ(ReadReport(ReportFormat::kJson, json).runs, runs);
  EXPECT_NE(ReadReport(ReportFormat::kJson, "not json").problem, "");
  EXPECT_NE(ReadReport(ReportFormat::kCsv, "other,header\r\n1,2\r\n").problem, "");
  // The format follows the file's extension in any case; any other extension gives none.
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
  // A cell beginning with -, =, @, + or a tab gets a leading ', so a spreadsheet shows it as text.
  // The check is made per cell, so P006.1.20 is written as it is.
  row.error = "-2+3 is no version";
  // Latin-1 bytes, from the phone or from an earlier bench, are written as UTF-8, so the whole
  // report is valid UTF-8.
  row.firmwareBefore = "=HYPERLINK(\"http://x\",\"P006\xFC\")";  // the phone's Latin-1
  row.firmwareAfter = "@SUM(1)";
  history::BenchPhone older = row;
  older.group = "Caf\xE9";  // kept in Latin-1 by an earlier bench
  older.error = "+SUM(1,1)\r\n\tsecond line";
  older.firmwareBefore = "\tP006";
  older.firmwareAfter = "P006.1.20";
  older.run = 8;  // its run named by this row alone, after a cell over two lines
  const std::string csv = WriteReport(ReportFormat::kCsv, {7}, {row, older});
  EXPECT_TRUE(text::IsValidUtf8(csv));
  EXPECT_EQ(csv,
            "MAC,Group,Time,Result,Step,Error,Changed,FirmwareBefore,FirmwareAfter,Firmware,"
            "DurationMs,Run,Port,Rejected\r\n"
            "02:00:00:00:00:01,B\xC3\xBCro,,failed,firmware,'-2+3 is no version,0,"
            "\"'=HYPERLINK(\"\"http://x\"\",\"\"P006\xC3\xBC\"\")\",'@SUM(1),,0,7,,\r\n"
            "02:00:00:00:00:01,Caf\xC3\xA9,,failed,firmware,\"'+SUM(1,1)\r\n\tsecond line\",0,"
            "'\tP006,P006.1.20,,0,8,,\r\n");
  // The bench reads back its runs; a cell's line break or ' never gets in the way.
  EXPECT_EQ(ReadReport(ReportFormat::kCsv, csv).runs, (std::vector<int64_t>{7, 8}));
  // JSON keeps every text exact.
  const std::string json = WriteReport(ReportFormat::kJson, {7}, {row});
  // JSON adds no ' and escapes quotes with a backslash; only the Latin-1 byte is changed, into
  // UTF-8.
  EXPECT_NE(json.find("\"group\": \"B\xC3\xBCro\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"error\": \"-2+3 is no version\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"firmware_before\": \"=HYPERLINK(\\\"http://x\\\",\\\"P006\xC3\xBC\\\")\""),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace mivo::fleet
