#include "changes/security_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "changes/testing/settings_builder.h"

namespace mivo::changes {
namespace {

const std::vector<uint8_t> kKey(32, 0x3C);

using Names = std::vector<std::string>;

TEST(SecuritySources, NamesAFileGivesOrTheUserEntered) {
  const struct {
    std::string_view text;
    SecurityNames names;
  } cases[] = {
      {"Prof1_SSID=a\r\nProf2_PresharedKey=ASCII\r\nPhoneLockPW=1234\r\n", {"PhoneLockPW"}},
      {"prof3_wepkey2=abc\r\n", {"Prof3_WEPkey2"}},  // names match ignoring case
      {"WEPkey1=12345\r\nProf4_Authentication=Open\r\n",
       {"Prof1_WEPkey1", "Prof4_Authentication"}},                     // a legacy name: profile 1
      {"# Prof2_Authentication=AKM\r\nProf2_KeyHEXpassword\r\n", {}},  // comment, no "="
      {"Prof2_LEAPusername=\r\n", {"Prof2_LEAPusername"}},  // an empty value names it too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SecurityNamesIn(c.text), c.names);
  }
  // Entered: away from a new document's values, the phone lock password included.
  EXPECT_TRUE(SecurityNamesEntered(PhoneSettings()).empty());
  EXPECT_EQ(SecurityNamesEntered(Settings("Prof1_SSID=x\r\nPhoneLockPW=1234\r\n")),
            (SecurityNames{"PhoneLockPW"}));
  EXPECT_EQ(SecurityNamesEntered(Settings(kSecuredPhone)),
            (SecurityNames{"Prof1_Authentication", "Prof1_KeyASCIIpassword", "Prof2_Authentication",
                           "Prof2_WEPkey1", "Prof2_WEPkey1_EncryptionBit"}));
}

// A saved file exported over a phone with WPA, WEP and a lock password: each security
// change is stopped unless the user asked for it, each with its reason.
TEST(SecuritySources, TheGuardStopsEverySecurityChangeNobodyAskedFor) {
  const PhoneSettings phone = Settings(std::string(kSecuredPhone) + "PhoneLockPW=1357\r\n");
  // What Save of the phone holds: its plain settings only.
  const PhoneSettings saved = Settings("Prof1_PresharedKey=ASCII\r\n");
  const Names all = {"Prof1_Authentication", "Prof1_KeyASCIIpassword",      "Prof2_Authentication",
                     "Prof2_WEPkey1",        "Prof2_WEPkey1_EncryptionBit", "PhoneLockPW"};
  const Names profiles(all.begin(), all.end() - 1);
  const struct {
    const char* name;
    SecuritySources sources;
    Names refused;
  } cases[] = {
      {"nobody gave any", {}, all},
      {"the file gave the profiles", {{profiles.begin(), profiles.end()}, {}, {}}, {"PhoneLockPW"}},
      {"the file gave them all", {{all.begin(), all.end()}, {}, {}}, {}},
      // A revision restored: its values come back, but not where they lower security.
      {"restored",
       {{}, {all.begin(), all.end()}, {}},
       {"Prof1_Authentication", "Prof1_KeyASCIIpassword", "Prof2_Authentication", "Prof2_WEPkey1",
        "PhoneLockPW"}},
      // A revision's value found nowhere is stopped also where the export would not change
      // it (the phone holds the default already).
      {"unrestored",
       {{profiles.begin(), profiles.end()}, {}, {"Prof3_LEAPpassword", "PhoneLockPW"}},
       {"Prof3_LEAPpassword", "PhoneLockPW"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChangeSet changes = CompareSettings({phone}, {saved}, kKey);
    ASSERT_EQ(changes.settings.size(), all.size());
    EXPECT_EQ(SecurityGuard(changes, c.sources), c.refused);
    for (const SettingChange& change : changes.settings) {
      const bool stopped =
          std::find(c.refused.begin(), c.refused.end(), change.name) != c.refused.end();
      // Each stopped change says why in the list "Lowers security".
      if (stopped) {
        EXPECT_FALSE(change.lowers.empty()) << change.name;
      }
    }
    EXPECT_EQ(ProfilesOf(c.refused).empty(),
              c.refused.empty() || c.refused == Names{"PhoneLockPW"});
    EXPECT_EQ(NamesPhoneLock(c.refused),
              std::find(c.refused.begin(), c.refused.end(), "PhoneLockPW") != c.refused.end());
  }
  ChangeSet changes = CompareSettings({phone}, {saved}, kKey);
  SecurityGuard(changes, {});
  EXPECT_EQ(changes.settings[4].lowers,
            "Profile 2 / WEP Key 1 Encryption is not given: the default would replace the "
            "phone's value");
  EXPECT_EQ(changes.settings[5].lowers,
            "The phone lock password becomes empty: the phone then unlocks without one");
  EXPECT_EQ(ProfilesOf(all), (std::vector<int>{1, 2}));
  EXPECT_EQ(ProfileList({1}), "1");
  EXPECT_EQ(ProfileList({1, 3}), "1 and 3");
  EXPECT_EQ(ProfileList({1, 2, 4}), "1, 2 and 4");
}

TEST(SecuritySources, ASecretsFileHoldsGoodSecurityLinesOnly) {
  EXPECT_EQ(SecretsProblem("# keys\r\n\r\nProf1_KeyASCIIpassword=correct horse\r\n"
                           "WEPkey1=0123456789\r\n"),
            std::nullopt);
  const struct {
    std::string_view text;
    const char* problem;
  } cases[] = {
      {"Prof1_SSID=lab\r\n", "line 1: Prof1_SSID is no security setting"},
      {"\r\nProf1_Authentication=Kerberos\r\n",
       "line 2: the value of Prof1_Authentication is refused: Setting value is not available."},
      {"Prof1_WEPkey1=123456789012345678901234567\r\n",
       "line 1: the value of Prof1_WEPkey1 is refused: String length is too long."},
      {"Prof9_KeyHEXpassword=aa\r\n", "line 1: Prof9_KeyHEXpassword is no setting"},
      {"correct horse\r\n", "line 1: no setting line (name=value)"},
      {"# nothing\r\n", "it names no security setting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string> problem = SecretsProblem(c.text);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
    // A refused value is never repeated.
    EXPECT_EQ(problem->find("Kerberos"), std::string::npos);
    EXPECT_EQ(problem->find("correct horse"), std::string::npos);
  }
}

// A revision knows its security values only as digests: each is taken from the default
// or from what the phone holds, when the digest shows it; secrets stay; the rest is
// unknown.
TEST(SecuritySources, RestoringARevisionsSecurityFromDigests) {
  const PhoneSettings revision = Settings(
      "Prof1_Authentication=AKM\r\nProf1_KeyASCIIpassword=old key\r\n"
      "Prof2_Authentication=SharedKey\r\nProf2_WEPkey1=0123456789\r\nPhoneLockPW=4321\r\n");
  const SecurityDigests digests = DigestSecuritySettings(revision, kKey);
  // Now profile 1 has another key, profile 2 is unchanged, the lock password is gone.
  const PhoneSettings phone = Settings(
      "Prof1_Authentication=AKM\r\nProf1_KeyASCIIpassword=new key\r\n"
      "Prof2_Authentication=SharedKey\r\nProf2_WEPkey1=0123456789\r\n");

  PhoneSettings document;
  SecurityRestore restore = RestoreSecuritySettings(document, digests, phone, kKey, {});
  EXPECT_EQ(restore.unknownNames,
            (std::vector<std::string>{"Prof1_KeyASCIIpassword", "PhoneLockPW"}));
  EXPECT_TRUE(restore.restored.contains("Prof1_Authentication"));
  // Every security row of the table: 16 per profile and 3 of the phone lock.
  EXPECT_EQ(restore.restored.size() + restore.unknownNames.size(), 67u);
  document.CommitAll();
  for (const char* name :
       {"Prof1_Authentication", "Prof2_Authentication", "Prof2_WEPkey1", "Prof3_LEAPusername"}) {
    const int row = document.FindParameter(name);
    EXPECT_EQ(document.CommittedValueText(row), revision.CommittedValueText(row)) << name;
  }

  PhoneSettings withSecret = Settings("Prof1_KeyASCIIpassword=old key\r\n");
  restore = RestoreSecuritySettings(withSecret, digests, phone, kKey, {"Prof1_KeyASCIIpassword"});
  EXPECT_EQ(restore.unknownNames, (std::vector<std::string>{"PhoneLockPW"}));
  withSecret.CommitAll();
  const ChangeSet left = CompareSettings({withSecret}, {revision}, kKey);
  ASSERT_EQ(left.Count(), 1u);
  EXPECT_EQ(left.settings[0].name, "PhoneLockPW");
}

}  // namespace
}  // namespace mivo::changes
