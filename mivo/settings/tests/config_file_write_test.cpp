/*
 * Checks the text and files that the configuration writer produces from a PhoneSettings object.
 * The fixture gives each test a fresh settings object at its defaults, a fake UI that records
 * pulls, hints, log entries, messages and dialogs, and a temporary folder. Set validates a value
 * with CheckValue before storing it, so a test changes only the rows it names. Some tests call
 * WriteToText and inspect the CRLF text directly. Others call Write to go through the file system
 * and check messages, log entries, permissions and leftover files. The last test writes, loads and
 * writes again to check that the text survives a round trip.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "settings/config_file.h"
#include "settings/phone_settings.h"
#include "settings/setting_table.h"
#include "settings/testing/fake_settings_ui.h"
#include "settings/testing/file_size_limit.h"
#include "testsupport/golden_file.h"
#include "testsupport/temp_folder.h"

namespace mivo {
namespace {

using testing::FakeSettingsUi;
using testing::FileSizeLimit;
using testsupport::GoldenText;
using testsupport::ReadFile;
using testsupport::TempFolder;

// Matches a whole CRLF-terminated line either at the very start or right after a newline. So
// "Prof1_SSID=lab" does not match "Prof1_SSID=labX" or text inside another line's value.
bool HasLine(const std::string& text, const std::string& line) {
  return text.starts_with(line + "\r\n") || text.find("\n" + line + "\r\n") != std::string::npos;
}

// Unlike HasLine, only the name and its equal sign must start a line, so this tells whether a row
// was written at all, whatever its value.
bool HasName(const std::string& text, const std::string& name) {
  return text.starts_with(name + "=") || text.find("\n" + name + "=") != std::string::npos;
}

class WriteTest : public ::testing::Test {
 protected:
  int Row(std::string_view name) const { return settings.FindParameter(name); }
  // Stores a value the way a valid edit would: the row is found by name and the check's item index
  // is passed on so list rows keep the chosen item. A non-zero check code fails the test with the
  // name attached, and the ASSERT returns from this helper before StoreValue runs.
  void Set(std::string_view name, std::string_view value) {
    const CheckResult check = settings.CheckValue(Row(name), value);
    ASSERT_EQ(check.code, 0) << name;
    settings.StoreValue(Row(name), value, check.itemIndex);
  }

  TempFolder dir;
  PhoneSettings settings;
  FakeSettingsUi ui;
};

TEST_F(WriteTest, NewDocumentMatchesTheGoldenFile) {
  // Passing the fake UI lets the writer pull page values through it and counts how often it does.
  const std::string text = WriteToText(settings, &ui);
  // Compares the whole default document with the stored golden text; the first line and the line
  // count are checked separately as well.
  EXPECT_EQ(text, GoldenText(MIVO_SETTINGS_TEST_DATA "/new_document.txt", text));
  EXPECT_TRUE(text.starts_with("Prof1_Name=Profile1\r\n"));
  // Every line ends in CRLF, so 90 newline characters mean 90 lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 90);
  EXPECT_EQ(ui.pulls, 1);
}

TEST_F(WriteTest, AddressRowsFollowTheDhcpRule) {
  struct Case {
    const char* dhcpClient;
    const char* tftpOption;
    std::vector<const char*> written;
  };
  // The six profile-1 address lines with their default values; each case lists which of them must
  // appear.
  const std::vector<const char*> all = {
      "Prof1_IPaddress=192.168.1.1",           "Prof1_SubnetMask=255.255.255.0",
      "Prof1_PrimaryTFTPserver=192.168.1.251", "Prof1_PrimaryGateway=192.168.1.254",
      "Prof1_PrimaryDNSserver=192.168.1.251",  "Prof1_SecondaryDNSserver=192.168.1.251"};
  // With the DHCP client enabled, no address line is written unless the TFTP option is Static,
  // which brings back only the TFTP server. With it disabled, all six are written whatever the
  // TFTP option.
  const Case cases[] = {
      {"Enable", "DHCP", {}},
      {"Enable", "Static", {"Prof1_PrimaryTFTPserver=192.168.1.251"}},
      {"Disable", "DHCP", all},
      {"Disable", "Static", all},
  };
  for (const Case& c : cases) {
    // Starting each case from a fresh object keeps the previous case's DHCP and TFTP choices from
    // leaking into the next.
    PhoneSettings fresh;
    settings = fresh;
    Set("Prof1_DHCPclient", c.dhcpClient);
    Set("Prof1_TftpOption", c.tftpOption);
    const std::string text = WriteToText(settings, &ui);
    int addressLines = 0;
    // Counting against all six lines catches extra address lines, not only missing ones.
    for (const char* line : all) addressLines += HasLine(text, line) ? 1 : 0;
    EXPECT_EQ(addressLines, static_cast<int>(c.written.size())) << c.dhcpClient << c.tftpOption;
    for (const char* line : c.written) EXPECT_TRUE(HasLine(text, line)) << line;
    // Profile 2 is left at its defaults here, so its address row must stay out in every case.
    EXPECT_FALSE(HasName(text, "Prof2_IPaddress"));
  }
}

TEST_F(WriteTest, SecurityRowsAreNeverWritten) {
  Set("Prof1_Authentication", "SharedKey");
  Set("Prof1_WEPkey1", "0123456789");
  Set("PhoneLockPW", "1234");
  Set("PhoneLock", "Enable");
  const std::string text = WriteToText(settings, &ui);
  // Every name in the security list stays out even though several were just set. The preshared-key
  // line and PhoneLock itself are still written, as the next two checks show.
  for (std::string_view name : SecurityList())
    EXPECT_FALSE(HasName(text, std::string(name))) << name;
  EXPECT_TRUE(HasLine(text, "Prof1_PresharedKey=HEX"));
  EXPECT_TRUE(HasLine(text, "PhoneLock=Enable"));

  // The phone's own settings text carries them.
  WriteOptions options;
  // With this option the same settings are written with their security rows and the values stored
  // above.
  options.includeSecuritySettings = true;
  const std::string phoneText = WriteToText(settings, &ui, options);
  EXPECT_TRUE(HasLine(phoneText, "Prof1_WEPkey1=0123456789"));
  EXPECT_TRUE(HasLine(phoneText, "Prof1_Authentication=SharedKey"));
  EXPECT_TRUE(HasLine(phoneText, "PhoneLockPW=1234"));
}

TEST_F(WriteTest, PhoneBookRecordsUpToTheCountComeFromThePages) {
  // The pull callback runs during the write, as the UI pages would when handing over their edits.
  // Records are five rows apart: +4 is record one's e-mail, +5 record two's name, +10 record
  // three's name. With a count of 2, the third record lies past the count.
  ui.pull = [](PhoneSettings& s) {
    s.SetWorkingNumber(kRowPhBookCount, 2);
    s.SetWorkingText(kRowPhBookFirst, "Ann");
    s.SetWorkingText(kRowPhBookFirst + 4, "ann@example.org");
    s.SetWorkingText(kRowPhBookFirst + 5, "Bob");
    s.SetWorkingText(kRowPhBookFirst + 10, "Cid");
    s.SetWorkingText(kRowSpeedDialFirst + 1, "0123");
  };
  const std::string text = WriteToText(settings, &ui);
  // The document ends with the last speed-dial line, the count, then exactly two records of five
  // lines each in field order; the third record's name is not written.
  const std::string tail =
      "SpeedDial_Num9=\r\nPhBook_Count=2\r\n"
      "PhBook_Name=Ann\r\nPhBook_OfficeNum=\r\nPhBook_HomeNum=\r\nPhBook_CellNum=\r\n"
      "PhBook_EmailAddr=ann@example.org\r\n"
      "PhBook_Name=Bob\r\nPhBook_OfficeNum=\r\nPhBook_HomeNum=\r\nPhBook_CellNum=\r\n"
      "PhBook_EmailAddr=\r\n";
  EXPECT_TRUE(text.ends_with(tail)) << text;
  // The second speed-dial row, kRowSpeedDialFirst + 1, is written under the name SpeedDial_Num3.
  EXPECT_TRUE(HasLine(text, "SpeedDial_Num3=0123"));
}

TEST_F(WriteTest, ChoiceWithoutItemWritesNoLine) {
  // An empty value stored under item index 5 leaves the choice row without an item text. The
  // writer skips that row but still writes the rows after it.
  settings.StoreValue(Row("BackLightType"), "", 5);
  const std::string text = WriteToText(settings, &ui);
  EXPECT_FALSE(HasName(text, "BackLightType"));
  EXPECT_TRUE(HasLine(text, "DispWelcomeMsg=VELTO"));
  EXPECT_TRUE(HasLine(text, "PhoneLog_TFTP_WLAN=192.168.1.2"));
}

TEST_F(WriteTest, WriteSavesLogsAndTellsTheUser) {
  Set("Prof1_SSID", "lab");
  const std::string path = dir.Path("PhoneCNF.txt");
  ASSERT_TRUE(Write(settings, path, true, ui));
  EXPECT_TRUE(HasLine(ReadFile(path), "Prof1_SSID=lab"));
  // One write with the notify flag set records one hint, with the value 3.
  EXPECT_EQ(ui.hints, std::vector<int>{3});
  ASSERT_EQ(ui.logEntries.size(), 1u);
  // A single kFileSaved entry is logged, carrying the target path and an empty image path.
  EXPECT_EQ(ui.logEntries[0].type, LogType::kFileSaved);
  EXPECT_EQ(ui.logEntries[0].imagePath, "");
  EXPECT_EQ(ui.logEntries[0].path, path);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "Save settings to the configuration file \"" + path +
                "\".\t\t\t\n\nFor security reason, the settings in Network Security and Phone "
                "Lock Password will not be saved.");
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::kInformation);

  // A second fake UI with the flag false receives no message, so the third argument decides
  // whether the information box appears.
  FakeSettingsUi quiet;
  ASSERT_TRUE(Write(settings, path, false, quiet));
  EXPECT_TRUE(quiet.messages.empty());
}

TEST_F(WriteTest, FileThatCannotBeCreatedCommitsNothing) {
  Set("Prof1_SSID", "lab");
  // The folders on this path do not exist, so the file cannot be created.
  const std::string path = dir.Path("no/such/folder/PhoneCNF.txt");
  EXPECT_FALSE(Write(settings, path, true, ui));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Unable to write the Configuration File \"" + path + "\" !");
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::kWarning);
  // The committed SSID still holds its default, so a failed write commits none of the working
  // values.
  EXPECT_EQ(settings.CommittedText(Row("Prof1_SSID")), "velto");
  EXPECT_TRUE(ui.logEntries.empty());
}

TEST_F(WriteTest, FailedWriteKeepsTheEarlierFileWhole) {
  const std::string earlier = "Prof1_SSID=earlier\r\n";
  const std::string path = dir.Write("PhoneCNF.txt", earlier);
  Set("Prof1_SSID", "lab");
  {
    // The limit lasts for this scope and makes the write fail partway through the file.
    FileSizeLimit limit(1024);  // the new file is several KB
    EXPECT_FALSE(Write(settings, path, true, ui));
  }
  // The earlier file is unchanged, so the target is not truncated or replaced before the new text
  // is complete.
  EXPECT_EQ(ReadFile(path), earlier);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Unable to write the Configuration File \"" + path + "\" !");
  EXPECT_TRUE(ui.logEntries.empty());
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(WriteTest, SavingKeepsPermissionsAndSymbolicLinks) {
  namespace fs = std::filesystem;
  // Owner read/write only, so the test can tell whether the writer keeps the real file's mode.
  const std::string real = dir.Write("real.txt", "old\r\n");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  const std::string link = dir.Path("PhoneCNF.txt");
  fs::create_symlink(real, link);

  // Writing through the link must update the file it points to and leave the link itself in place.
  ASSERT_TRUE(Write(settings, link, false, ui));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(HasName(ReadFile(real), "Prof1_SSID"));
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(WriteTest, NewFileTakesItsModeFromTheUmask) {
  namespace fs = std::filesystem;
  struct Case {
    mode_t umask;
    fs::perms expected;
  };
  // A new file gets mode 0666 masked by the umask: 022 gives 0644, 077 gives 0600, 0 gives 0666.
  for (const Case& c :
       {Case{022, fs::perms(0644)}, Case{077, fs::perms(0600)}, Case{0, fs::perms(0666)}}) {
    // to_string prints the umask in decimal, so 022 becomes "new-18.txt" and 077 becomes
    // "new-63.txt".
    const std::string path = dir.Path("new-" + std::to_string(c.umask) + ".txt");
    const mode_t earlier = ::umask(c.umask);
    const bool written = Write(settings, path, false, ui);
    // Restoring the earlier umask also returns the one in force during the write, which must still
    // be the case's value.
    const mode_t during = ::umask(earlier);
    ASSERT_TRUE(written);
    EXPECT_EQ(during, c.umask) << "the writer must leave the umask alone";
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask, c.expected) << c.umask;
  }
}

TEST_F(WriteTest, OpenedAndSavedFileReadsBackTheSame) {
  // The rows set here are an address under a disabled DHCP client, a list value with a dot, a
  // large number, a profile choice, a speed-dial entry and a one-record phone book.
  Set("Prof2_DHCPclient", "Disable");
  Set("Prof2_IPaddress", "10.1.2.3");
  Set("Prof3_DataRate", "5.5");
  Set("VDPtransmitInterval", "65535");
  Set("UserProf_Active", "Meeting");
  Set("SpeedDial_Num9", "999");
  Set("PhBook_Count", "1");
  settings.SetWorkingText(kRowPhBookFirst, "Ann");
  const std::string first = WriteToText(settings, &ui);

  // The second write passes no UI, so its text comes only from what Load and the commit sync
  // stored.
  SettingsBuffer buffer;
  const std::string path = dir.Write("PhoneCNF.txt", first);
  PhoneSettings loaded;
  ASSERT_TRUE(Load(loaded, LoadMode::kOpen, path, buffer, ui));
  SyncPhoneBookAndSpeedDial(loaded, SyncMode::kCommit, nullptr);
  EXPECT_EQ(WriteToText(loaded, nullptr), first);
  // Reading back a file the writer produced must raise no dialog.
  EXPECT_TRUE(ui.dialogs.empty());
}

}  // namespace
}  // namespace mivo
