/*
 * Tests how CompareSettings turns two PhoneSettings into a ChangeSet, and how names and rows map
 * to places. Most tests build the kSecuredPhone baseline, apply configuration lines with
 * Settings(edit, phone), and check the ChangeSet. They check its count and each SettingChange's
 * name, security flag, before and after values and lowering reason. Security settings are compared
 * from values, from stored digests or from both, always under one key. Phone-book tests match
 * entries by name, not by position, and compare only the entries up to PhBook_Count.
 */
#include "changes/settings_comparison.h"

#include <gtest/gtest.h>

#include <vector>

#include "changes/setting_places.h"
#include "changes/testing/settings_builder.h"

namespace mivo::changes {
namespace {

// Every digest and comparison here uses this one key; the test at the end of the security cases
// shows that digests made under a different key match nothing.
const std::vector<uint8_t> kKey(32, 0x5A);

// Neither side carries stored digests, so both sides are compared by their values.
ChangeSet Compare(const PhoneSettings& before, const PhoneSettings& after) {
  return CompareSettings({before}, {after}, kKey);
}

TEST(SettingsComparison, EachEditShowsOnceWithItsPlaceAndValues) {
  struct Case {
    std::string_view edit;  // a configuration line applied to the secured phone
    std::string name;
    std::string before;
    std::string after;
    PreferenceTab tab;
    std::string section;
    std::string_view label;
  };
  // The before column is what the baseline holds: SpeedDial_Num7 starts empty, so an unset slot
  // compares as empty text. Names outside any profile or user section, such as Prof_Active, have
  // an empty section.
  const Case cases[] = {
      {"Prof1_SSID=Office Net", "Prof1_SSID", "velto", "Office Net", PreferenceTab::kNetworkProfile,
       "Profile 1", "SSID"},
      {"Prof3_DHCPclient=Disable", "Prof3_DHCPclient", "Enable", "Disable",
       PreferenceTab::kNetworkProfile, "Profile 3", "DHCP Client"},
      {"Prof4_SubnetMask=255.255.0.0", "Prof4_SubnetMask", "255.255.255.0", "255.255.0.0",
       PreferenceTab::kNetworkProfile, "Profile 4", "Subnet Mask"},
      {"Prof_Active=3", "Prof_Active", "0", "3", PreferenceTab::kNetworkProfile, "",
       "Active Profile"},
      {"VDPTTL=200", "VDPTTL", "180", "200", PreferenceTab::kPhoneSettings, "",
       "VDP Time To Live (Seconds)"},
      {"DispWelcomeMsg=HELLO", "DispWelcomeMsg", "VELTO", "HELLO", PreferenceTab::kPhoneSettings,
       "", "Welcome Message"},
      {"Meeting_RingToneVolume=5", "Meeting_RingToneVolume", "2", "5", PreferenceTab::kUserProfile,
       "Meeting", "Ring Volume"},
      {"UserProf_Active=Silent", "UserProf_Active", "Normal", "Silent", PreferenceTab::kUserProfile,
       "", "Active User Profile"},
      {"PhoneLock=Enable", "PhoneLock", "Disable", "Enable", PreferenceTab::kPhoneLock, "",
       "Phone Lock Enable"},
      {"SpeedDial_Num7=555*1#", "SpeedDial_Num7", "", "555*1#", PreferenceTab::kSpeedDial, "", "7"},
  };
  // The baseline is const, so every case edits the same untouched settings and the changes of one
  // case never carry into the next.
  const PhoneSettings phone = Settings(kSecuredPhone);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    const ChangeSet changes = Compare(phone, Settings(c.edit, phone));
    // ASSERT ends the whole test here, so settings[0] is never read from an empty set.
    ASSERT_EQ(changes.Count(), 1u);
    const SettingChange& change = changes.settings[0];
    // The false flag marks a setting that is not security-related: its values are shown in full
    // and it has no lowering reason.
    EXPECT_EQ(change, (SettingChange{c.name, false, c.before, c.after, {}}));
    const std::optional<SettingPlace> place = PlaceOfName(change.name);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->tab, c.tab);
    EXPECT_EQ(place->section, c.section);
    EXPECT_EQ(place->label, c.label);
  }
  // Empty configuration text edits nothing, so the set has no changes at all.
  EXPECT_TRUE(Compare(phone, Settings("", phone)).Empty());
}

TEST(SettingsComparison, EveryRowHasAPlaceWithALabel) {
  for (int row = 0; row < kSettingRowCount; ++row) {
    const std::optional<SettingPlace> place = PlaceOfRow(row);
    ASSERT_TRUE(place) << row;
    EXPECT_FALSE(place->label.empty()) << row;
    EXPECT_FALSE(TabCaption(place->tab).empty()) << row;
  }
  // Row kSettingRowCount is one past the last valid row, so it has no place.
  EXPECT_FALSE(PlaceOfRow(kSettingRowCount));
  EXPECT_FALSE(PlaceOfName("prof1_ssid"));  // names as the schema spells them only
  EXPECT_EQ(PlaceOfName("PhBook_CellNum")->label, "Cellphone Number");
  EXPECT_EQ(TabCaption(PreferenceTab::kPhoneLock), "Phone Lock Password");
}

// Security settings change by name only, and a change that leaves a profile or the phone
// lock less protected says why; the same holds when one side is a stored revision (digests only).
TEST(SettingsComparison, SecurityChangesAreNamedAndLoweringIsMarked) {
  struct Case {
    std::string_view edit;
    std::string name;
    std::string lowers;  // empty: the change does not lower security
  };
  const Case cases[] = {
      {"Prof1_Authentication=Open", "Prof1_Authentication",
       "Profile 1 becomes Open: the phone then joins the network without authentication"},
      {"Prof1_KeyASCIIpassword=", "Prof1_KeyASCIIpassword",
       "Profile 1: the WPA Pre-shared Key ASCII Password becomes empty"},
      {"Prof2_WEPkey1=", "Prof2_WEPkey1", "Profile 2: the WEP Key 1 becomes empty"},
      {"Prof1_KeyASCIIpassword=battery staple", "Prof1_KeyASCIIpassword", ""},
      {"Prof3_Authentication=AKM", "Prof3_Authentication", ""},
      {"Prof3_WEPkey2=abcdef0123", "Prof3_WEPkey2", ""},
      {"PhoneLockPW=1234", "PhoneLockPW", ""},
      {"PhoneLockPW=", "PhoneLockPW",
       "The phone lock password becomes empty: the phone then unlocks without one"},
  };
  // The lock password is added to the baseline so that clearing it later is a real change from a
  // non-empty value.
  const PhoneSettings phone = Settings(std::string(kSecuredPhone) + "PhoneLockPW=1357\r\n");
  const SecurityDigests phoneDigests = DigestSecuritySettings(phone, kKey);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    const PhoneSettings edited = Settings(c.edit, phone);
    const SecurityDigests editedDigests = DigestSecuritySettings(edited, kKey);
    // A security change carries empty before and after texts whether values or digests were
    // compared, so no value is ever shown.
    const SettingChange expected{c.name, true, "", "", c.lowers};
    // Values on both sides, digests on either side, digests on both.
    const ChangeSet fromValues = CompareSettings({phone}, {edited}, kKey);
    const ChangeSet fromRevision = CompareSettings({phone, &phoneDigests}, {edited}, kKey);
    const ChangeSet toRevision = CompareSettings({phone}, {edited, &editedDigests}, kKey);
    const ChangeSet revisions =
        CompareSettings({phone, &phoneDigests}, {edited, &editedDigests}, kKey);
    // All four ways of comparing must give the same single change and the same lowering reason.
    for (const ChangeSet* changes : {&fromValues, &fromRevision, &toRevision, &revisions}) {
      ASSERT_EQ(changes->Count(), 1u);
      EXPECT_EQ(changes->settings[0], expected);
      EXPECT_EQ(changes->LowersSecurity(), !c.lowers.empty());
    }
  }
  // A set against its own digests: nothing changes. Digests of another key cannot be
  // matched, so every security setting counts as changed rather than as equal.
  EXPECT_TRUE(CompareSettings({phone, &phoneDigests}, {phone}, kKey).Empty());
  const std::vector<uint8_t> otherKey(32, 0x01);
  const ChangeSet foreign = CompareSettings({phone, &phoneDigests}, {phone}, otherKey);
  // When no digest matches, every digested security setting counts as changed, so the count equals
  // the number of digests.
  EXPECT_EQ(foreign.Count(), phoneDigests.size());
}

TEST(SettingsComparison, ASavedFileExportedOverASecuredPhoneLowersItsProfile) {
  // The fault users met: the file as saved names no security setting, so an export
  // leaves the document's defaults on the phone.
  const PhoneSettings phone = Settings(kSecuredPhone);
  PhoneSettings afterExport = phone;
  // The lines are applied over a copy of the secured phone, as an export would apply them.
  ApplyConfigurationText(afterExport,
                         "Prof1_Authentication=Open\r\nProf1_KeyASCIIpassword=\r\n"
                         "Prof2_Authentication=Open\r\nProf2_WEPkey1=\r\n"
                         "Prof2_WEPkey1_EncryptionBit=None\r\n");
  const ChangeSet changes = Compare(phone, afterExport);
  std::vector<std::string> lowering;
  for (const SettingChange& change : changes.settings) {
    if (!change.lowers.empty()) lowering.push_back(change.name);
  }
  EXPECT_EQ(lowering, (std::vector<std::string>{"Prof1_Authentication", "Prof1_KeyASCIIpassword",
                                                "Prof2_Authentication", "Prof2_WEPkey1"}));
  // Five settings change, but only four lower security: Prof2_WEPkey1_EncryptionBit=None is a
  // change without a lowering reason.
  EXPECT_EQ(changes.Count(), 5u);
}

TEST(PhoneBookComparison, EntriesAreMatchedByNameAndOrderIsNoChange) {
  using R = PhoneBookRecord;
  const R ann{{"Ann", "100", "", "", "a@x"}};
  const R ann2{{"Ann", "101", "", "", "a@x"}};
  const R bob{{"Bob", "200", "", "", ""}};
  const R carl{{"Carl", "", "", "300", ""}};
  const R bobby{{"Bobby", "200", "", "", ""}};
  struct Case {
    const char* what;
    std::vector<R> before;
    std::vector<R> after;
    std::vector<PhoneBookChange> expected;
  };
  // Because entries are matched by name, a new name is a removal plus an addition rather than a
  // change. When one name repeats, equal records are paired before the rest are paired by name.
  const Case cases[] = {
      {"added", {ann}, {ann, carl}, {{RecordChange::kAdded, {}, carl}}},
      {"removed", {ann, bob}, {ann}, {{RecordChange::kRemoved, bob, {}}}},
      {"changed", {ann, bob}, {ann2, bob}, {{RecordChange::kChanged, ann, ann2}}},
      {"reordered", {ann, bob, carl}, {carl, ann, bob}, {}},
      {"renamed",
       {bob},
       {bobby},
       {{RecordChange::kRemoved, bob, {}}, {RecordChange::kAdded, {}, bobby}}},
      // Two entries of one name: the equal one pairs first, the other counts as changed.
      {"same names",
       {ann, ann2},
       {ann2, R{{"Ann", "102", "", "", "a@x"}}},
       {{RecordChange::kChanged, ann, R{{"Ann", "102", "", "", "a@x"}}}}},
      // One entry twice: the first equal one stays, the second pairs by name.
      {"same entry twice", {ann, ann}, {ann2, ann}, {{RecordChange::kChanged, ann, ann2}}},
      {"emptied",
       {ann, bob},
       {},
       {{RecordChange::kRemoved, ann, {}}, {RecordChange::kRemoved, bob, {}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComparePhoneBooks(c.before, c.after), c.expected) << c.what;
  }
}

TEST(PhoneBookComparison, OnlyEntriesUpToTheCountAreCompared) {
  const PhoneSettings phone = Settings(kSecuredPhone);
  // One entry less: Bob's record stays in the slots but is no entry any more.
  const ChangeSet changes = Compare(phone, Settings("PhBook_Count=1\r\n", phone));
  ASSERT_EQ(changes.Count(), 1u);
  EXPECT_EQ(changes.phoneBook[0].kind, RecordChange::kRemoved);
  EXPECT_EQ(changes.phoneBook[0].before.Name(), "Bob");
  // Count() is 1 with one phone-book removal, while ChangedNames reports that removal under
  // PhBook_Count.
  EXPECT_EQ(changes.ChangedNames(), std::vector<std::string>{"PhBook_Count"});
}

TEST(SettingsComparison, ChangedNamesListSettingsThenPhoneBookFields) {
  const PhoneSettings phone = Settings(kSecuredPhone);
  const PhoneSettings edited = Settings(
      "VDPTTL=1\r\nProf1_KeyASCIIpassword=x\r\nPhBook_Count=2\r\n"
      "PhBook_Name=Ann\r\nPhBook_OfficeNum=100\r\nPhBook_HomeNum=\r\nPhBook_CellNum=7\r\n"
      "PhBook_EmailAddr=new@example.org\r\n",
      phone);
  // The baseline's first entry already has office number 100 and an empty home number, so only the
  // cell number and email address change. The settings names come before the phone-book names, and
  // Prof1_KeyASCIIpassword comes before VDPTTL even though VDPTTL was edited first.
  EXPECT_EQ(Compare(phone, edited).ChangedNames(),
            (std::vector<std::string>{"Prof1_KeyASCIIpassword", "VDPTTL", "PhBook_CellNum",
                                      "PhBook_EmailAddr"}));
}

}  // namespace
}  // namespace mivo::changes
