/*
 * Tests the text and JSON renderings of a change set, and the grouping behind them, on one set
 * that holds every kind of change. EveryKind's settings give name, security flag, old value, new
 * value and lowering text; its phone book entries give the kind of change and the record before
 * and after. The text test fixes the exact output, the grouping test fixes the order, and the JSON
 * tests check a round trip and the refusal of altered documents.
 */
#include "changes/change_render.h"

#include <gtest/gtest.h>

#include "changes/change_groups.h"
#include "changes/change_json.h"
#include "changes/testing/settings_builder.h"
#include "text/json_reader.h"

namespace mivo::changes {
namespace {

using text::JsonValue;
using text::ParseJson;

// One change of every kind, with values that need escaping or converting.
ChangeSet EveryKind() {
  ChangeSet changes;
  // Four settings and three records make seven changes, the count that both renderings report.
  changes.settings = {
      {"Prof1_SSID", false, "velto", "Caf\xE9 \"Net\"", ""},
      {"Prof1_Authentication", true, "", "",
       "Profile 1 becomes Open: the phone then joins the network without authentication"},
      {"DispWelcomeMsg", false, "VELTO", "A\tB\\\x1B", ""},
      {"SpeedDial_Num2", false, "", "123", ""},
  };
  // The kind decides which records an entry carries: changed has both, removed only the old one,
  // added only the new one.
  changes.phoneBook = {
      {RecordChange::kChanged, {{"Ann", "100", "", "", "a@x"}}, {{"Ann", "101", "", "", "a@x"}}},
      {RecordChange::kRemoved, {{"Bob", "200", "", "", ""}}, {}},
      {RecordChange::kAdded, {}, {{"Carl", "", "", "300", "c@x"}}},
  };
  return changes;
}

TEST(ChangeRender, TextGroupsByTabWithSecurityLoweringFirst) {
  // The lowering change is listed first and again under its tab, and security values are never
  // shown. The tab character and the backslash are escaped, and the control byte appears as \x1B.
  // Changed records show only the fields that differ, while removed and added records show only
  // their non-empty fields.
  EXPECT_EQ(RenderChangesText(EveryKind()),
            "Lowers security:\n"
            "  Profile 1 becomes Open: the phone then joins the network without authentication "
            "(Prof1_Authentication)\n"
            "Network Profile\n"
            "  Profile 1 / SSID (Prof1_SSID): \"velto\" -> \"Caf\xC3\xA9 \\\"Net\\\"\"\n"
            "  Profile 1 / Authentication Type (Prof1_Authentication): changes (security "
            "setting, value not shown)\n"
            "Phone Settings\n"
            "  Welcome Message (DispWelcomeMsg): \"VELTO\" -> \"A\\tB\\\\\\x1B\"\n"
            "Phone Book\n"
            "  changed \"Ann\": Office Number \"100\" -> \"101\"\n"
            "  removed \"Bob\": Office Number \"200\"\n"
            "  added \"Carl\": Cellphone Number \"300\", Email Address \"c@x\"\n"
            "Speed Dial\n"
            "  2 (SpeedDial_Num2): \"\" -> \"123\"\n"
            "7 changes\n");
}

TEST(ChangeRender, GroupsPutSecurityLoweringFirstThenTabsInOrder) {
  const GroupedChanges grouped = GroupChanges(EveryKind());
  // Only the one change that has lowering text lands in the lowering list.
  ASSERT_EQ(grouped.lowering.size(), 1u);
  EXPECT_EQ(grouped.lowering[0].name, "Prof1_Authentication");
  std::vector<PreferenceTab> tabs;
  for (const TabChanges& tab : grouped.tabs) tabs.push_back(tab.tab);
  EXPECT_EQ(tabs, (std::vector<PreferenceTab>{
                      PreferenceTab::kNetworkProfile, PreferenceTab::kPhoneSettings,
                      PreferenceTab::kPhoneBook, PreferenceTab::kSpeedDial}));
  // Table order within a tab; the lowering change stays under its tab too.
  ASSERT_EQ(grouped.tabs[0].settings.size(), 2u);
  EXPECT_EQ(grouped.tabs[0].settings[0].name, "Prof1_SSID");
  EXPECT_EQ(grouped.tabs[0].settings[1].name, "Prof1_Authentication");
  // The phone book is the third tab because tabs without changes are left out and the remaining
  // ones keep their order.
  EXPECT_EQ(grouped.tabs[2].phoneBook.size(), 3u);
  EXPECT_TRUE(grouped.tabs[2].settings.empty());
  EXPECT_EQ(SettingHeading("Prof2_SSID"), "Profile 2 / SSID (Prof2_SSID)");
  EXPECT_EQ(PhoneBookChangeText(EveryKind().phoneBook[1]),
            "removed \"Bob\": Office Number \"200\"");
  // An empty change set yields no tabs at all.
  EXPECT_TRUE(GroupChanges({}).tabs.empty());
}

TEST(ChangeRender, CountLine) {
  // An empty set renders only its count line.
  EXPECT_EQ(RenderChangesText({}), "0 changes\n");
  // The singular form is used for exactly one change.
  EXPECT_EQ(CountText(1), "1 change");
  EXPECT_EQ(CountText(12), "12 changes");
}

TEST(ChangeRender, JsonCarriesEveryChangeAndReadsBack) {
  const ChangeSet changes = EveryKind();
  // The third argument comes back as the "to" member of the document.
  const std::string text = RenderChangesJson(changes, "a.txt", "02:00:00:00:58:37@3");
  std::string error;
  const std::optional<JsonValue> document = ParseJson(text, error);
  ASSERT_TRUE(document) << error;
  EXPECT_EQ(document->Find("format")->Integer(), 1);
  EXPECT_EQ(document->Find("to")->text, "02:00:00:00:58:37@3");
  EXPECT_EQ(document->Find("count")->Integer(), 7);
  EXPECT_TRUE(document->Find("lowers_security")->boolean);
  const JsonValue& ssid = document->Find("settings")->items[0];
  EXPECT_EQ(ssid.Find("new")->text, "Caf\xC3\xA9 \"Net\"");  // UTF-8 in JSON
  EXPECT_EQ(ssid.Find("tab")->text, "Network Profile");
  EXPECT_EQ(ssid.Find("section")->text, "Profile 1");
  const JsonValue& security = document->Find("settings")->items[1];
  // A security setting's entry carries neither an old nor a new value, only its security flag.
  EXPECT_EQ(security.Find("old"), nullptr);
  EXPECT_EQ(security.Find("new"), nullptr);
  EXPECT_TRUE(security.Find("security")->boolean);
  ChangeSet read;
  ASSERT_TRUE(ReadChangesMembers(*document, read, error)) << error;
  // Reading the members back must give the whole set, phone book included, unchanged.
  EXPECT_EQ(read, changes);
}

TEST(ChangeRender, ReadingRefusesChangesThatWereNotWrittenSo) {
  // Empty file and target names are accepted when writing.
  const std::string good = RenderChangesJson(EveryKind(), "", "");
  struct Case {
    std::string from;
    std::string to;
    std::string error;
  };
  // Each case spoils the good document in one place so that it still parses: an unknown name, a
  // security flag that does not match the table, a value on a security entry, a wrong count, an
  // unknown record change, a character beyond Latin-1, or a missing member.
  const Case cases[] = {
      {"\"name\": \"Prof1_SSID\"", "\"name\": \"prof1_ssid\"", "unknown setting"},
      {"\"name\": \"Prof1_SSID\"", "\"name\": \"Prof1_KeyHEXpassword\"", "marked wrongly"},
      {"\"security\": true,", "\"security\": true, \"new\": \"secret\",", "carries a value"},
      {"\"count\": 7", "\"count\": 6", "does not match"},
      {"\"change\": \"added\"", "\"change\": \"moved\"", "unknown phone book change"},
      {"\"office_number\": \"101\"", "\"office_number\": \"\\u20ac\"", "beyond Latin-1"},
      {"\"old\": \"velto\",", "", "\"old\""},
  };
  for (const Case& c : cases) {
    const std::string text = Spoiled(good, c.from, c.to);
    std::string error;
    const std::optional<JsonValue> document = ParseJson(text, error);
    // The spoiled text must still be valid JSON, so the refusal comes from the member checks and
    // not from the parser.
    ASSERT_TRUE(document) << error << "\n" << text;
    ChangeSet read;
    EXPECT_FALSE(ReadChangesMembers(*document, read, error)) << c.to;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace mivo::changes
