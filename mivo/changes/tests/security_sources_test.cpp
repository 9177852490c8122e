#include "changes/security_sources.h"

#include <gtest/gtest.h>

#include <vector>

#include "changes/testing/settings_builder.h"

namespace mivo::changes {
namespace {

const std::vector<uint8_t> kKey(32, 0x3C);

TEST(SecuritySources, ProfilesAFileNamesTheSecurityOf) {
  const struct {
    std::string_view text;
    std::set<int> profiles;
  } cases[] = {
      {"Prof1_SSID=a\r\nProf2_PresharedKey=ASCII\r\nPhoneLockPW=1234\r\n", {}},
      {"prof3_wepkey2=abc\r\n", {3}},                                  // names match ignoring case
      {"WEPkey1=12345\r\nProf4_Authentication=Open\r\n", {1, 4}},      // a legacy name: profile 1
      {"# Prof2_Authentication=AKM\r\nProf2_KeyHEXpassword\r\n", {}},  // comment, no "="
      {"Prof2_LEAPusername=\r\n", {2}},  // an empty value names it too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ProfilesWithSecurityIn(c.text), c.profiles);
  }
  EXPECT_EQ(SecurityNamesIn("WEPkey1=1\r\nPhoneLockPW=9\r\nProf1_SSID=x\r\n"),
            (std::set<std::string, std::less<>>{"PhoneLockPW", "Prof1_WEPkey1"}));
}

TEST(SecuritySources, ProfilesLeftOpenAreThoseChangedThatNobodyGave) {
  const PhoneSettings phone = Settings(kSecuredPhone);
  const PhoneSettings saved = Settings("PhBook_Count=0\r\n");  // what Save of the phone holds
  const ChangeSet changes = CompareSettings({phone}, {saved}, kKey);
  EXPECT_EQ(ProfilesLeftOpen(changes, {}), (std::vector<int>{1, 2}));
  EXPECT_EQ(ProfilesLeftOpen(changes, {2, 3}), (std::vector<int>{1}));
  EXPECT_TRUE(ProfilesLeftOpen(changes, {1, 2}).empty());
  // The phone lock password is no profile's.
  const ChangeSet lock =
      CompareSettings({Settings("PhoneLockPW=1234\r\n")}, {PhoneSettings()}, kKey);
  ASSERT_EQ(lock.Count(), 1u);
  EXPECT_TRUE(ProfilesLeftOpen(lock, {}).empty());
  EXPECT_EQ(ProfileList({1}), "1");
  EXPECT_EQ(ProfileList({1, 3}), "1 and 3");
  EXPECT_EQ(ProfileList({1, 2, 4}), "1, 2 and 4");
}

TEST(SecuritySources, ProfilesWithSecurityEnteredAreThoseAwayFromTheDefaults) {
  EXPECT_TRUE(ProfilesWithSecurityEntered(PhoneSettings()).empty());
  // Other settings and the phone lock password belong to no profile's security.
  EXPECT_TRUE(
      ProfilesWithSecurityEntered(Settings("Prof1_SSID=x\r\nPhoneLockPW=1234\r\n")).empty());
  EXPECT_EQ(ProfilesWithSecurityEntered(Settings(kSecuredPhone)), (std::set<int>{1, 2}));
  EXPECT_EQ(ProfilesWithSecurityEntered(Settings("Prof4_WEPkey3=0123456789\r\n")),
            (std::set<int>{4}));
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
  EXPECT_EQ(restore.unknownProfiles, (std::set<int>{1}));
  EXPECT_EQ(restore.unknownNames,
            (std::vector<std::string>{"Prof1_KeyASCIIpassword", "PhoneLockPW"}));
  document.CommitAll();
  for (const char* name :
       {"Prof1_Authentication", "Prof2_Authentication", "Prof2_WEPkey1", "Prof3_LEAPusername"}) {
    const int row = document.FindParameter(name);
    EXPECT_EQ(document.CommittedValueText(row), revision.CommittedValueText(row)) << name;
  }

  PhoneSettings withSecret = Settings("Prof1_KeyASCIIpassword=old key\r\n");
  restore = RestoreSecuritySettings(withSecret, digests, phone, kKey, {"Prof1_KeyASCIIpassword"});
  EXPECT_TRUE(restore.unknownProfiles.empty());
  withSecret.CommitAll();
  const ChangeSet left = CompareSettings({withSecret}, {revision}, kKey);
  ASSERT_EQ(left.Count(), 1u);
  EXPECT_EQ(left.settings[0].name, "PhoneLockPW");
}

}  // namespace
}  // namespace mivo::changes
