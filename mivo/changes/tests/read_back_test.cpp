/*
 * Tests CompareReadBack, which weighs what was sent against the lines the phone rejected and the
 * settings it then holds, and tests the text rendering of its result. kSent mixes an ordinary
 * setting, a value the phone may refuse, a security key, an unknown name and a phone book record
 * past the count.
 */
#include "changes/read_back.h"

#include <gtest/gtest.h>

#include <vector>

#include "changes/change_render.h"
#include "changes/testing/settings_builder.h"

namespace mivo::changes {
namespace {

// The key has 32 bytes, so security values compare by plain digests.
const std::vector<uint8_t> kKey(32, 0x11);

constexpr std::string_view kSent =
    "DispWelcomeMsg=HELLO\r\nVDPTTL=200\r\nProf1_KeyASCIIpassword=new key\r\n"
    "Bogus=1\r\nPhBook_Count=1\r\nPhBook_Name=Ann\r\nPhBook_OfficeNum=1\r\n"
    "PhBook_HomeNum=\r\nPhBook_CellNum=\r\nPhBook_EmailAddr=\r\nPhBook_Name=Extra\r\n";

TEST(ReadBack, APhoneThatHoldsWhatWasSentIsVerified) {
  const PhoneSettings before = Settings(kSecuredPhone);
  // held is what the phone holds after taking kSent on top of before, so the only rejected lines
  // are the two that no phone takes.
  const PhoneSettings held = Settings(kSent, before);
  // The unknown name and the record past the count are no phone's to take.
  const ReadBack readBack =
      CompareReadBack(before, kSent, {"Bogus=1", "PhBook_Name=Extra"}, held, kKey);
  // The result is verified and renders as empty text, because the expected rejections leave
  // nothing to report.
  EXPECT_TRUE(readBack.Verified());
  EXPECT_EQ(RenderReadBackText(readBack), "");
}

TEST(ReadBack, EachSettingThePhoneDidNotTakeAsSentShowsOnce) {
  const PhoneSettings before = Settings(kSecuredPhone);
  // The phone rejected the TTL, kept another welcome message and another key, and holds
  // Ann with another number.
  const PhoneSettings held = Settings(
      "DispWelcomeMsg=HOLA\r\nProf1_KeyASCIIpassword=old\r\nPhBook_Count=1\r\n"
      "PhBook_Name=Ann\r\nPhBook_OfficeNum=2\r\nPhBook_HomeNum=\r\nPhBook_CellNum=\r\n"
      "PhBook_EmailAddr=\r\n",
      before);
  // The rejected line " VDPTTL=200 " carries blanks, and they do not stop it matching the sent
  // line.
  const ReadBack readBack =
      CompareReadBack(before, kSent, {"Bogus=1", " VDPTTL=200 ", "PhBook_Name=Extra"}, held, kKey);
  EXPECT_FALSE(readBack.Verified());
  // The rejected entry holds the name, the sent value and false, because VDPTTL is not a security
  // setting.
  EXPECT_EQ(readBack.rejected, (std::vector<RejectedSetting>{{"VDPTTL", "200", false}}));
  // Only the key and the welcome message differ among the settings; the record difference is kept
  // apart from them.
  ASSERT_EQ(readBack.differences.settings.size(), 2u);
  EXPECT_EQ(readBack.differences.settings[0].name, "Prof1_KeyASCIIpassword");
  EXPECT_EQ(readBack.differences.settings[1],
            (SettingChange{"DispWelcomeMsg", false, "HELLO", "HOLA", {}}));
  // Four differences: one rejected setting, two settings that the phone holds otherwise, and one
  // phone book entry.
  EXPECT_EQ(RenderReadBackText(readBack),
            "The phone does not hold what was sent:\n"
            "  VDP Time To Live (Seconds) (VDPTTL): rejected by the phone \"200\"\n"
            "  Profile 1 / WPA Pre-shared Key ASCII Password (Prof1_KeyASCIIpassword): the phone "
            "holds another value than was sent (security setting, value not shown)\n"
            "  Welcome Message (DispWelcomeMsg): sent \"HELLO\", the phone holds \"HOLA\"\n"
            "  Phone Book: entry \"Ann\": Office Number sent \"1\", the phone holds \"2\"\n"
            "4 differences\n");
}

TEST(ReadBack, ARejectedSecuritySettingIsNamedWithoutItsValue) {
  const PhoneSettings before = Settings(kSecuredPhone);
  const ReadBack readBack = CompareReadBack(before, kSent, {"Prof1_KeyASCIIpassword=new key"},
                                            Settings(kSent, before), kKey);
  ASSERT_EQ(readBack.rejected.size(), 1u);
  // For a security setting the value is left empty and the flag is set, so neither the entry nor
  // the text repeats the key.
  EXPECT_EQ(readBack.rejected[0], (RejectedSetting{"Prof1_KeyASCIIpassword", "", true}));
  EXPECT_EQ(RenderReadBackText(readBack).find("new key"), std::string::npos);
}

}  // namespace
}  // namespace mivo::changes
