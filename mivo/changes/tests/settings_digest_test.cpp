#include "changes/settings_digest.h"

#include <gtest/gtest.h>

#include <vector>

#include "changes/testing/settings_builder.h"

namespace mivo::changes {
namespace {

const std::vector<uint8_t> kKey(32, 0x11);

TEST(SettingsDigest, ChangesWithEveryValueThePhoneKeepsAndOnlyWithThose) {
  const PhoneSettings phone = Settings(kSecuredPhone);
  const std::string digest = SettingsDigest(phone, kKey);
  EXPECT_EQ(digest.size(), 64u);
  EXPECT_EQ(SettingsDigest(Settings(kSecuredPhone), kKey), digest);  // stable
  for (const std::string_view edit : {"Prof1_KeyASCIIpassword=other", "PhoneLockPW=1",
                                      "Prof4_SSID=x", "PhBook_Count=1", "SpeedDial_Num9=1"}) {
    EXPECT_NE(SettingsDigest(Settings(edit, phone), kKey), digest) << edit;
  }
  // A record beyond the count is no part of what the phone holds.
  PhoneSettings beyond = phone;
  const int ghostRow = kRowPhBookFirst + kRowsPerRecord * 7;
  beyond.SetWorkingNumber(kRowPhBookCount, 8);
  beyond.SetWorkingText(ghostRow, "Ghost");
  beyond.Commit(CommitGroup::kPhoneBook);
  beyond.SetWorkingNumber(kRowPhBookCount, 2);
  beyond.Commit(CommitGroup::kPhoneBook);
  ASSERT_EQ(beyond.CommittedText(ghostRow), "Ghost");
  EXPECT_EQ(SettingsDigest(beyond, kKey), digest);
  // The key is part of it: without the key, a guessed security value cannot be tested.
  EXPECT_NE(SettingsDigest(phone, std::vector<uint8_t>(32, 0x12)), digest);
}

TEST(SettingsDigest, SecurityDigestsCoverTheSecurityRowsAndHideTheirValues) {
  const PhoneSettings phone = Settings(kSecuredPhone);
  const SecurityDigests digests = DigestSecuritySettings(phone, kKey);
  EXPECT_EQ(digests.size(), 67u);  // 16 per profile and the three phone lock settings
  EXPECT_TRUE(digests.contains("Prof1_KeyASCIIpassword"));
  EXPECT_TRUE(digests.contains("ChangePhoneLockPW"));
  EXPECT_FALSE(digests.contains("Prof1_PresharedKey"));
  EXPECT_EQ(digests.at("Prof1_KeyASCIIpassword"),
            SecurityValueDigest(kKey, "Prof1_KeyASCIIpassword", "correct horse"));
  // The name is part of the digest: equal keys of two settings do not show as equal.
  EXPECT_NE(digests.at("Prof3_WEPkey1"), digests.at("Prof3_WEPkey2"));
}

TEST(SettingsDigest, HexHelpers) {
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::optional<Digest> digest = DigestFromHex(Sha256Hex("abc"));
  ASSERT_TRUE(digest);
  EXPECT_EQ(Hex(*digest), Sha256Hex("abc"));
  EXPECT_FALSE(DigestFromHex(std::string(63, 'a')));
  EXPECT_FALSE(DigestFromHex(std::string(64, 'A')));  // lowercase only
  EXPECT_FALSE(DigestFromHex(std::string(64, 'g')));
}

}  // namespace
}  // namespace mivo::changes
