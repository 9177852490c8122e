/*
 * Pins the behaviour of PhoneSettings, a table-driven set that keeps a working and a committed
 * value for each row. CheckValue classifies a text and returns an item index, and StoreValue
 * writes a text into the working slot. Commit or CommitAll copy the working values of a group into
 * the committed side, and FormatLine writes only committed values, as "name=value\r\n". The
 * fixture's Store helper checks and then stores, as the loader does, so tests that need a rejected
 * value call StoreValue directly. Rows outside the table must read as empty and must ignore
 * writes.
 */
#include "settings/phone_settings.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "settings/setting_error_dialog.h"
#include "settings/setting_table.h"
#include "settings/testing/fake_settings_ui.h"

namespace mivo {
namespace {

class PhoneSettingsTest : public ::testing::Test {
 protected:
  // A missing name is recorded as a failure but does not abort the test. The caller then gets -1,
  // which every accessor treats as outside the table.
  int Row(std::string_view name) const {
    const int row = settings.FindParameter(name);
    EXPECT_GE(row, 0) << name;
    return row;
  }
  // Stores a value that passed its check, as the loader does.
  void Store(std::string_view name, std::string_view value) {
    const int row = Row(name);
    const CheckResult check = settings.CheckValue(row, value);
    // An ASSERT inside a void helper only leaves the helper, so the calling test keeps running
    // after a failed store.
    ASSERT_EQ(check.code, kCheckAccepted) << name << "=" << value;
    ASSERT_TRUE(settings.StoreValue(row, value, check.itemIndex));
  }
  std::string Line(int row) const {
    // Starts from an empty string, so the returned text holds only what FormatLine wrote.
    std::string line;
    EXPECT_TRUE(settings.FormatLine(row, line));
    return line;
  }

  // Each test gets a fresh set holding the defaults, with working equal to committed.
  PhoneSettings settings;
};

// Full names match in any case. Profile 1 rows also answer to short legacy names (DHCPclient is
// row 2, IPaddress is row 3), but only in exact case. A trailing blank, an empty name or a fifth
// profile finds nothing.
TEST_F(PhoneSettingsTest, FindParameterIgnoresCaseButLegacyNamesAreExact) {
  struct Case {
    const char* name;
    int row;
  };
  const Case cases[] = {
      {"Prof1_SSID", 10},
      {"Prof1_ssid", 10},
      {"PROF3_IPADDRESS", 65},
      {"DHCPclient", 2},
      {"dhcpclient", -1},
      {"WEPkey3EncryptionBit", 29},
      {"IPaddress", 3},
      {"PhBook_Name", 181},
      {"phbook_emailaddr", 185},
      {"SpeedDial_Num9", 179},
      {"SSID2", -1},
      {"SSIDType1", -1},
      {"", -1},
      {"Prof1_SSID ", -1},
      {"Prof5_Name", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(settings.FindParameter(c.name), c.row) << c.name;
}

// For choice and list kinds, the item index is the item's position in the row's constraint,
// matched in any case: "ENABLE" is index 1 of Disable/Enable. In every other case here it is 0.
// Numbers accept only plain decimal digits, so a sign, an inner blank or empty text is not
// available. Too many digits count as out of range rather than as unparsable.
TEST_F(PhoneSettingsTest, CheckValueCodes) {
  struct Case {
    const char* name;
    std::string value;
    int32_t code;
    int32_t index;
  };
  const Case cases[] = {
      {"Prof1_DataRate", "auto", kCheckAccepted, 4},
      {"Prof1_DataRate", "5.5", kCheckAccepted, 2},
      {"Prof1_DataRate", "54", kCheckNotAvailable, 0},
      {"Prof1_Modify", "ENABLE", kCheckAccepted, 1},
      {"Prof1_Modify", "", kCheckNotAvailable, 0},
      {"Prof2_EAP_mode", "eap-fast", kCheckAccepted, 2},
      {"VDPTTL", "255", kCheckAccepted, 0},
      {"VDPTTL", "0", kCheckAccepted, 0},
      {"VDPTTL", "256", kCheckOutOfRange, 0},
      {"VDPTTL", "99999999999999999999999", kCheckOutOfRange, 0},
      {"VDPTTL", "-1", kCheckNotAvailable, 0},
      {"VDPTTL", "1 0", kCheckNotAvailable, 0},
      {"VDPTTL", "", kCheckNotAvailable, 0},
      {"VDPTTL", "+5", kCheckNotAvailable, 0},
      {"Prof1_WEPkeyIdx", "0", kCheckOutOfRange, 0},
      {"PhBook_Count", "9999", kCheckOutOfRange, 0},
      {"Prof1_SSID", std::string(32, 'x'), kCheckAccepted, 0},
      {"Prof1_SSID", std::string(33, 'x'), kCheckTooLong, 0},
      {"Prof1_SSID", "", kCheckAccepted, 0},
      {"NewFirmwareImageFilename", std::string(127, 'p'), kCheckAccepted, 0},
      {"NewFirmwareImageFilename", std::string(128, 'p'), kCheckTooLong, 0},
      {"Prof1_SubnetMask", "255.255.255.0", kCheckAccepted, 0},
      {"Prof1_IPaddress", "192.168.1.0", kCheckBadAddress, 0},
      {"Prof1_IPaddress", "0.1.2.3", kCheckBadAddress, 0},
      {"Prof1_SubnetMask", "0.1.2.3", kCheckBadAddress, 0},
      {"Prof1_IPaddress", "10.0.0.1.7", kCheckAccepted, 0},
      {"Prof1_IPaddress", "1.2.3", kCheckBadAddress, 0},
      {"Prof1_IPaddress", "1.2.3.", kCheckBadAddress, 0},
      {"Prof1_IPaddress", "256.1.1.1", kCheckBadAddress, 0},
      {"Prof1_IPaddress", "1.2.256.1", kCheckBadAddress, 0},
      {"Prof1_IPaddress", "a.b.c.d", kCheckBadAddress, 0},
      {"PhoneLog_TFTP_WLAN", "1..2.3", kCheckAccepted, 0},
  };
  for (const Case& c : cases) {
    const CheckResult result = settings.CheckValue(Row(c.name), c.value);
    EXPECT_EQ(result.code, c.code) << c.name << "=" << c.value;
    EXPECT_EQ(result.itemIndex, c.index) << c.name << "=" << c.value;
  }
  // Both -1 and kSettingRowCount are rejected as not available instead of being read past the
  // table.
  EXPECT_EQ(settings.CheckValue(-1, "x").code, kCheckNotAvailable);
  EXPECT_EQ(settings.CheckValue(kSettingRowCount, "x").code, kCheckNotAvailable);
}

// A new set formats its defaults. A value with a blank, such as "Ring 1", is written bare without
// quotes, and every line ends in CR LF.
TEST_F(PhoneSettingsTest, FormatLineOfANewSet) {
  EXPECT_EQ(Line(12), "Prof1_TransmitPower=20\r\n");
  EXPECT_EQ(Line(65), "Prof3_IPaddress=192.168.1.3\r\n");
  EXPECT_EQ(Line(0), "Prof1_Name=Profile1\r\n");
  EXPECT_EQ(Line(138), "RingToneName=Ring 1\r\n");
}

// Store touches only the working side, so before CommitAll FormatLine still shows the committed
// defaults. After the commit, "007" reads back as 7 and the five-part address as its first four
// octets, so the lines are written from the parsed values.
TEST_F(PhoneSettingsTest, StoredValuesAreFormattedAfterCommitOnly) {
  Store("Prof1_DataRate", "auto");
  Store("Prof1_IPaddress", "10.0.0.1.7");
  Store("Prof1_SSID", "Office Net");
  Store("VDPTTL", "007");
  EXPECT_EQ(Line(Row("Prof1_DataRate")), "Prof1_DataRate=Auto\r\n");  // committed was Auto too
  EXPECT_EQ(Line(Row("Prof1_SSID")), "Prof1_SSID=velto\r\n");
  settings.CommitAll();
  EXPECT_EQ(Line(Row("Prof1_IPaddress")), "Prof1_IPaddress=10.0.0.1\r\n");
  EXPECT_EQ(Line(Row("Prof1_SSID")), "Prof1_SSID=Office Net\r\n");
  EXPECT_EQ(Line(Row("VDPTTL")), "VDPTTL=7\r\n");
  EXPECT_TRUE(settings.WorkingEqualsCommitted());
}

// Commit rewrites zero octets. A first octet of 0 becomes 1. A last octet of 0 also becomes 1,
// except in a subnet mask, where it stays 0. Middle octets are kept. The normalised address is
// written back to the working side as well, so both sides agree after the commit.
TEST_F(PhoneSettingsTest, CommitNormalisesAddresses) {
  struct Case {
    const char* name;
    Octets working;
    Octets committed;
  };
  const Case cases[] = {
      {"Prof2_PrimaryGateway", {0, 0, 0, 0}, {1, 0, 0, 1}},
      {"Prof2_SubnetMask", {0, 0, 0, 0}, {1, 0, 0, 0}},
      {"Prof1_IPaddress", {0, 5, 5, 0}, {1, 5, 5, 1}},
      {"Prof4_SecondaryDNSserver", {10, 0, 0, 0}, {10, 0, 0, 1}},
      {"PhoneLog_TFTP_WLAN", {0, 0, 0, 0}, {1, 0, 0, 1}},
  };
  // All five rows are set before the single CommitAll, so one commit must reach profile, mask and
  // phone-log rows alike.
  for (const Case& c : cases) settings.SetWorkingAddress(Row(c.name), c.working);
  settings.CommitAll();
  for (const Case& c : cases) {
    EXPECT_EQ(settings.CommittedAddress(Row(c.name)), c.committed) << c.name;
    EXPECT_EQ(settings.WorkingAddress(Row(c.name)), c.committed) << c.name;
  }
}

// kPhoneOptions leaves the profile rows and Prof_Active untouched, while kNetworkProfiles covers
// both.
TEST_F(PhoneSettingsTest, CommitCoversOnlyItsGroup) {
  Store("Prof1_SSID", "lab");
  Store("VDPTTL", "9");
  Store("SpeedDial_Num2", "555");
  Store("Prof_Active", "3");
  settings.Commit(CommitGroup::kPhoneOptions);
  EXPECT_EQ(settings.CommittedValueText(Row("VDPTTL")), "9");
  EXPECT_EQ(settings.CommittedValueText(Row("Prof1_SSID")), "velto");
  EXPECT_EQ(settings.CommittedValueText(Row("Prof_Active")), "0");
  settings.Commit(CommitGroup::kNetworkProfiles);
  EXPECT_EQ(settings.CommittedValueText(Row("Prof1_SSID")), "lab");
  EXPECT_EQ(settings.CommittedValueText(Row("Prof_Active")), "3");
  settings.CommitAll();  // speed dial is not part of commit all
  // Speed-dial numbers default to empty, so "" shows that CommitAll left the row alone.
  EXPECT_EQ(settings.CommittedValueText(Row("SpeedDial_Num2")), "");
  settings.Commit(CommitGroup::kSpeedDial);
  EXPECT_EQ(settings.CommittedValueText(Row("SpeedDial_Num2")), "555");
}

// Every row's working value changed, then one group committed: exactly that group's
// rows take their working values.
TEST_F(PhoneSettingsTest, EachCommitTakesExactlyItsRows) {
  struct Range {
    int first;
    int last;
  };
  struct Case {
    CommitGroup group;
    std::vector<Range> rows;
  };
  // Ranges are inclusive table rows. The network-profile group takes the four profiles (rows 0 to
  // 123) plus rows 124 and 125.
  const Case cases[] = {
      {CommitGroup::kNetworkProfiles, {{0, 125}}},
      {CommitGroup::kPhoneLock, {{126, 129}}},
      {CommitGroup::kPhoneOptions, {{130, 146}}},
      {CommitGroup::kUserProfiles, {{147, 171}}},
      {CommitGroup::kSpeedDial, {{172, 179}}},
      {CommitGroup::kPhoneBook, {{180, 180 + 3 * 5}}},  // the count (3) and records 0 to 2
  };
  for (const Case& c : cases) {
    PhoneSettings s;
    for (int row = 0; row < s.RowCount(); ++row) {
      const int32_t kind = s.Parameter(row).kind;
      if (kind == kKindText || kind == kKindPath) s.SetWorkingText(row, "changed");
      if (kind == kKindAddress) s.SetWorkingAddress(row, {9, 8, 7, 6});
      if (kind == kKindChoice || kind == kKindList || kind == kKindNumber) {
        s.SetWorkingNumber(row, s.CommittedNumber(row) + 1);
      }
    }
    // A phone-book commit covers only as many records as the working count says. With 3, the span
    // is the count row plus 3 records of 5 rows each, which is rows 180 to 195.
    s.SetWorkingNumber(kRowPhBookCount, 3);
    s.Commit(c.group);
    for (int row = 0; row < s.RowCount(); ++row) {
      bool inGroup = false;
      for (const Range& range : c.rows) inGroup |= row >= range.first && row <= range.last;
      // A row counts as committed only when its number, text and address views all match, so the
      // check does not depend on which view a kind uses.
      const bool committed = s.WorkingNumber(row) == s.CommittedNumber(row) &&
                             s.WorkingText(row) == s.CommittedText(row) &&
                             s.WorkingAddress(row) == s.CommittedAddress(row);
      EXPECT_EQ(committed, inGroup) << "group " << static_cast<int>(c.group) << " row " << row;
    }
  }
}

// Records are 5 rows apart, starting at kRowPhBookFirst. Record 1's name is therefore at +5 and
// record 2's at +10.
TEST_F(PhoneSettingsTest, PhoneBookCommitStopsAtTheCount) {
  for (int record = 0; record < 3; ++record) {
    settings.SetWorkingText(kRowPhBookFirst + 5 * record, "name" + std::to_string(record));
  }
  settings.SetWorkingNumber(kRowPhBookCount, 2);
  settings.Commit(CommitGroup::kPhoneBook);
  EXPECT_EQ(settings.CommittedNumber(kRowPhBookCount), 2);
  EXPECT_EQ(settings.CommittedText(kRowPhBookFirst + 5), "name1");
  // With a count of 2, the third record keeps its empty default.
  EXPECT_EQ(settings.CommittedText(kRowPhBookFirst + 10), "");

  // A count past 100 commits all 100 records and nothing beyond.
  settings.SetWorkingNumber(kRowPhBookCount, 9999);
  // kSettingRowCount - 1 is the last row of the hundredth record, which is the farthest a clamped
  // count can reach.
  settings.SetWorkingText(kSettingRowCount - 1, "last");
  settings.Commit(CommitGroup::kPhoneBook);
  EXPECT_EQ(settings.CommittedText(kSettingRowCount - 1), "last");
}

// StoreValue does not run the check. Over-long text is cut to the slot size: 64 characters for an
// SSID, although its check allows only 32, and 127 for a path. The rows after each slot keep their
// values, so a cut never spills into a neighbour.
TEST_F(PhoneSettingsTest, StoreOfFailedValuesNeverLeavesItsSlot) {
  const int ssid = Row("Prof1_SSID");
  const int ssidType = ssid + 1;
  const int path = Row("NewFirmwareImageFilename");
  const int next = path + 1;
  // This row is set before the long path is stored, so a spill from the path slot would show here.
  settings.StoreValue(next, "ring.xml", 0);
  ASSERT_TRUE(settings.StoreValue(ssid, std::string(300, 'a'), 0));
  ASSERT_TRUE(settings.StoreValue(path, std::string(300, 'b'), 0));
  EXPECT_EQ(settings.WorkingText(ssid), std::string(64, 'a'));
  EXPECT_EQ(settings.WorkingText(path), std::string(127, 'b'));
  EXPECT_EQ(settings.WorkingValueText(ssidType), "Specify");
  EXPECT_EQ(settings.WorkingText(next), "ring.xml");
  settings.CommitAll();
  EXPECT_EQ(settings.CommittedText(ssid), std::string(64, 'a'));
  // Blanks at the cut end would not read back from a written file.
  ASSERT_TRUE(settings.StoreValue(ssid, std::string(62, 'a') + " \tbbb", 0));
  // 62 a plus " \tbbb" is cut at 64 characters to 62 a plus " \t". The trailing blank and tab are
  // then dropped.
  EXPECT_EQ(settings.WorkingText(ssid), std::string(62, 'a'));
  ASSERT_TRUE(settings.StoreValue(ssid, std::string(61, 'a') + " \t ", 0));  // not cut
  // Exactly 64 characters need no cut, so the trailing blanks stay. Blanks are stripped only after
  // a cut.
  EXPECT_EQ(settings.WorkingText(ssid), std::string(61, 'a') + " \t ");

  // An address that does not parse stores nothing.
  const int ip = Row("Prof1_IPaddress");
  // Any text that does not parse as four octets makes StoreValue return false and leaves the
  // working address at its default, 192.168.1.1.
  for (const char* bad : {"1.2.300.4", "1.2.3", "", "1.2.3.", "999999999999.1.1.1"}) {
    EXPECT_FALSE(settings.StoreValue(ip, bad, 0)) << bad;
    EXPECT_EQ(settings.WorkingValueText(ip), "192.168.1.1") << bad;
  }
  EXPECT_TRUE(settings.StoreValue(ip, "0.1.2.3", 0));  // fails its check, but parses
  EXPECT_EQ(settings.WorkingValueText(ip), "0.1.2.3");

  const int ttl = Row("VDPTTL");
  // Too many digits saturate at the int32 maximum instead of wrapping.
  settings.StoreValue(ttl, "99999999999999999999", 0);
  EXPECT_EQ(settings.WorkingNumber(ttl), std::numeric_limits<int32_t>::max());
}

// A choice index with no matching item still stores and commits. That covers 7, past the two
// items, and also -1. FormatLine then returns false, leaving only "name=" in the line.
TEST_F(PhoneSettingsTest, ChoiceIndexWithoutItemCannotBeFormatted) {
  const int modify = Row("Prof1_Modify");
  settings.StoreValue(modify, "", 7);
  settings.CommitAll();
  std::string line;
  EXPECT_FALSE(settings.FormatLine(modify, line));
  EXPECT_EQ(line, "Prof1_Modify=");
  settings.StoreValue(modify, "", -1);
  settings.CommitAll();
  line.clear();
  EXPECT_FALSE(settings.FormatLine(modify, line));
}

// SetDefaults resets both sides of every row, phone-book records included, and sends the UI the
// single hint 3.
TEST_F(PhoneSettingsTest, SetDefaultsRestoresEverythingAndRefreshes) {
  Store("Prof1_SSID", "lab");
  settings.SetWorkingText(kRowPhBookFirst, "x");
  settings.CommitAll();
  testing::FakeSettingsUi ui;
  settings.SetDefaults(&ui);
  EXPECT_EQ(settings.CommittedValueText(Row("Prof1_SSID")), "velto");
  EXPECT_EQ(settings.WorkingText(kRowPhBookFirst), "");
  EXPECT_TRUE(settings.WorkingEqualsCommitted());
  EXPECT_EQ(ui.hints, std::vector<int>{3});
}

// SnapshotTo commits this set's working values into another set for every group except the network
// profiles, where the target commits its own working values instead. The whole phone book is
// copied, so record 99 arrives even though the count is 1. The UI gets the single hint 6.
TEST_F(PhoneSettingsTest, SnapshotTakesWorkingValuesExceptNetworkProfiles) {
  PhoneSettings application;
  application.SetWorkingText(Row("Prof2_SSID"), "own");
  Store("VDPTTL", "42");
  Store("PhoneLock", "Enable");
  Store("Silent_RingToneVolume", "3");
  Store("SpeedDial_Num5", "12345");
  Store("PhBook_Count", "1");
  settings.SetWorkingText(kSettingRowCount - 1, "far@example.org");
  Store("Prof2_SSID", "document");

  testing::FakeSettingsUi ui;
  settings.SnapshotTo(application, &ui);
  EXPECT_EQ(application.CommittedValueText(Row("VDPTTL")), "42");
  EXPECT_EQ(application.CommittedValueText(Row("PhoneLock")), "Enable");
  EXPECT_EQ(application.CommittedValueText(Row("Silent_RingToneVolume")), "3");
  EXPECT_EQ(application.CommittedValueText(Row("SpeedDial_Num5")), "12345");
  EXPECT_EQ(application.CommittedNumber(kRowPhBookCount), 1);
  EXPECT_EQ(application.CommittedText(kSettingRowCount - 1), "far@example.org");
  // Network profiles: the application set commits its own working values.
  EXPECT_EQ(application.CommittedValueText(Row("Prof2_SSID")), "own");
  EXPECT_EQ(ui.hints, std::vector<int>{6});
}

// Pages compute rows; a wrong one must neither read nor write outside the table.
TEST_F(PhoneSettingsTest, RowsOutsideTheTableReadAndStoreNothing) {
  // A default set to compare against after all the ignored writes.
  const PhoneSettings fresh;
  // Parameter returns one shared empty entry for every row outside the table, so its address
  // identifies that fallback.
  const SettingParameter& empty = settings.Parameter(-1);
  // Rows just past the used rows, the table capacity and both int extremes must all fail the range
  // check.
  for (const int row : {-1, kSettingRowCount, kSettingTableCapacity,
                        std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(row);
    const SettingParameter& p = settings.Parameter(row);
    EXPECT_EQ(&p, &empty);
    EXPECT_EQ(p.Name(), "");
    EXPECT_EQ(p.Constraint(), "");
    EXPECT_EQ(p.kind, 0);
    EXPECT_EQ(p.groupCode, 0);
    EXPECT_EQ(ValueGroupIndex(p.group), -1);
    EXPECT_EQ(DefaultValueText(row), "");

    EXPECT_EQ(settings.CheckValue(row, "1").code, kCheckNotAvailable);
    EXPECT_FALSE(settings.StoreValue(row, "1", 0));
    std::string line = "kept";
    EXPECT_FALSE(settings.FormatLine(row, line));
    EXPECT_EQ(line, "kept");
    EXPECT_EQ(settings.CommittedValueText(row), "");
    EXPECT_EQ(settings.WorkingValueText(row), "");
    EXPECT_EQ(settings.WorkingNumber(row), 0);
    EXPECT_EQ(settings.CommittedNumber(row), 0);
    EXPECT_EQ(settings.WorkingText(row), "");
    EXPECT_EQ(settings.CommittedText(row), "");
    EXPECT_EQ(settings.WorkingAddress(row), Octets{});
    EXPECT_EQ(settings.CommittedAddress(row), Octets{});
    settings.SetWorkingNumber(row, 7);
    settings.SetWorkingText(row, "changed");
    settings.SetWorkingAddress(row, {10, 1, 2, 3});
    // Stepping from a row outside the table returns it unchanged in both directions.
    for (const int step : {1, -1}) EXPECT_EQ(SettingDialogStepRow(settings, row, step), row);
  }
  // Every in-range row must still equal the fresh set's row, so none of the writes above landed.
  for (int row = 0; row < kSettingRowCount; ++row) {
    ASSERT_EQ(settings.WorkingValueText(row), fresh.WorkingValueText(row)) << row;
    ASSERT_EQ(settings.CommittedValueText(row), fresh.CommittedValueText(row)) << row;
  }
}

// A copy holds its own values. A change in the copy leaves the original's working text at its
// default.
TEST_F(PhoneSettingsTest, CopiesAreIndependent) {
  PhoneSettings copy = settings;
  copy.SetWorkingText(0, "changed");
  EXPECT_EQ(settings.WorkingText(0), "Profile1");
  EXPECT_EQ(copy.WorkingText(0), "changed");
}

}  // namespace
}  // namespace mivo
