/*
 * Tests how ApplyConfigurationText writes configuration text over existing settings, and that text
 * written by WriteToText reads back through SettingsFromText unchanged.
 */
#include "changes/settings_text.h"

#include <gtest/gtest.h>

#include "changes/testing/settings_builder.h"
#include "settings/config_file.h"

namespace mivo::changes {
namespace {

TEST(SettingsText, TextIsStoredOverWhatTheSetHeldAsThePhoneStoresAnUpload) {
  PhoneSettings phone = Settings("Prof1_DHCPclient=Disable\r\nProf1_IPaddress=10.0.0.5\r\n");
  const std::vector<std::string> rejected = ApplyConfigurationText(
      phone,
      "# a comment\r\nProf1_SSID=Office\r\nVDPTTL=999\r\nNoSuch=1\r\njust words\r\n"
      "PhBook_Count=1\r\nPhBook_Name=Ann\r\nPhBook_EmailAddr=a@x\r\nPhBook_Name=Bob\r\n"
      "  SpeedDial_Num2 = 123 \r\n");
  // Rejected lines come back in input order: an out-of-range value, an unknown name, a line with
  // no '=', and a second record name beyond PhBook_Count=1. Comment lines are skipped, and spaces
  // around the name and the value are trimmed.
  EXPECT_EQ(rejected,
            (std::vector<std::string>{"VDPTTL=999", "NoSuch=1", "just words", "PhBook_Name=Bob"}));
  // Named settings take the new values; the others keep theirs.
  EXPECT_EQ(phone.CommittedValueText(phone.FindParameter("Prof1_SSID")), "Office");
  EXPECT_EQ(phone.CommittedValueText(phone.FindParameter("SpeedDial_Num2")), "123");
  EXPECT_EQ(phone.CommittedValueText(phone.FindParameter("Prof1_IPaddress")), "10.0.0.5");
  EXPECT_EQ(phone.CommittedValueText(phone.FindParameter("VDPTTL")), "180");
  EXPECT_EQ(phone.CommittedNumber(kRowPhBookCount), 1);
  EXPECT_EQ(phone.CommittedText(kRowPhBookFirst), "Ann");
  // Applying the text commits it, so nothing is left in the working copy.
  EXPECT_TRUE(phone.WorkingEqualsCommitted());
}

TEST(SettingsText, ASavedTextGivesBackTheSettingsItWasSavedFrom) {
  PhoneSettings saved = Settings(kSecuredPhone);
  const std::string text = WriteToText(saved);
  const PhoneSettings loaded = SettingsFromText(text);
  PhoneSettings again = loaded;
  EXPECT_EQ(WriteToText(again), text);
}

}  // namespace
}  // namespace mivo::changes
