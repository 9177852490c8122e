// The Network Profile tab's logic without its widget: what a profile's choices enable, the
// texts its fields show, the changes written into the working values, and Apply.

#include "pages/network_profile_page_logic.h"

#include <gtest/gtest.h>

#include "ports/testing/fake_messages.h"
#include "settings/phone_settings.h"

namespace mivo::pages {
namespace {

using mivo::testing::FakeMessages;
using Field = NetworkProfileField;

// A tab on its own settings, shown on profile 2 (index 1).
struct Tab {
  Tab() : logic(settings) {
    settings.SetWorkingNumber(kRowNetworkProfileActive, 1);
    logic.RefreshFromDocument();
  }
  std::string Text(int pos) const { return std::string(settings.WorkingText(ProfileRow(1, pos))); }
  int Number(int pos) const { return settings.WorkingNumber(ProfileRow(1, pos)); }
  void Set(int pos, int value) { settings.SetWorkingNumber(ProfileRow(1, pos), value); }
  void Set(int pos, std::string_view text) { settings.SetWorkingText(ProfileRow(1, pos), text); }
  // Types `text` into a field that has the focus.
  bool Type(Field field, std::u32string_view text) {
    return logic.OnFieldChanged(field, text, /*focused=*/true, messages);
  }

  PhoneSettings settings;
  FakeMessages messages;
  NetworkProfilePageLogic logic;
};

TEST(NetworkProfilePageLogic, ChoicesEnableTheirControls) {
  const struct {
    int dhcp, tftp, ssidType, keyType;
    bool staticAddresses, useDhcp, tftpServer, ssid, hex;
    int tftpAfter;  // a static TFTP option is forced without a DHCP client
  } cases[] = {
      {0, 0, 0, kKeyHex, true, false, true, false, true, 0},
      {0, 1, 1, kKeyAscii, true, false, true, true, false, 0},
      {1, 0, 1, kKeyHex, false, true, true, true, true, 0},
      {1, 1, 0, kKeyAscii, false, true, false, false, false, 1},
  };
  for (const auto& c : cases) {
    Tab tab;
    tab.Set(kPosDhcpClient, c.dhcp);
    tab.Set(kPosTftpOption, c.tftp);
    tab.Set(kPosSsidType, c.ssidType);
    tab.Set(kPosPresharedKey, c.keyType);
    tab.logic.ShowProfile(1);
    const NetworkProfileControls controls = tab.logic.Controls();
    SCOPED_TRACE(::testing::Message() << "dhcp " << c.dhcp << " tftp " << c.tftp);
    EXPECT_TRUE(controls.profile);
    EXPECT_EQ(controls.staticAddresses, c.staticAddresses);
    EXPECT_EQ(controls.useDhcp, c.useDhcp);
    EXPECT_EQ(controls.tftpServer, c.tftpServer);
    EXPECT_EQ(controls.ssid, c.ssid);
    EXPECT_EQ(controls.hexPassword, c.hex);
    EXPECT_EQ(controls.asciiPassword, !c.hex);
    EXPECT_EQ(tab.Number(kPosTftpOption), c.tftpAfter);
  }
}

TEST(NetworkProfilePageLogic, WepKeysFollowTheirEncryption) {
  Tab tab;
  tab.Set(kPosWepKey1EncryptionBit, kWepNone);
  tab.Set(kPosWepKey1EncryptionBit + 1, kWep40);
  tab.Set(kPosWepKey1 + 1, "0123456789");
  tab.Set(kPosWepKey1EncryptionBit + 2, kWep128);
  tab.logic.ShowProfile(1);
  const NetworkProfileControls controls = tab.logic.Controls();
  EXPECT_EQ(controls.wepKeyLength[0], 0);
  EXPECT_EQ(controls.wepKeyLength[1], 10);
  EXPECT_EQ(controls.wepKeyLength[2], 26);
  // A stored key shows as asterisks, which write nothing and refuse Cut and Copy.
  EXPECT_EQ(tab.logic.FieldText(Field::kWepKey2), U"**********");
  EXPECT_TRUE(tab.logic.ShowsMaskedKey(Field::kWepKey2));
  EXPECT_TRUE(tab.Type(Field::kWepKey2, U"*********"));
  EXPECT_EQ(tab.Text(kPosWepKey1 + 1), "0123456789");

  // Another encryption empties the key.
  tab.logic.ChooseEncryption(1, kWep128);
  EXPECT_EQ(tab.Number(kPosWepKey1EncryptionBit + 1), kWep128);
  EXPECT_EQ(tab.Text(kPosWepKey1 + 1), "");
  EXPECT_EQ(tab.logic.FieldText(Field::kWepKey2), U"");
  EXPECT_EQ(tab.logic.Controls().wepKeyLength[1], 26);

  // A typed key is taken, in upper case when the field is left; then every key is masked.
  EXPECT_TRUE(tab.Type(Field::kWepKey2, U"abc"));
  EXPECT_EQ(tab.Text(kPosWepKey1 + 1), "abc");
  tab.logic.OnFieldLeft(Field::kWepKey2);
  EXPECT_EQ(tab.Text(kPosWepKey1 + 1), "ABC");
  EXPECT_EQ(tab.logic.FieldText(Field::kWepKey2), U"***");
}

TEST(NetworkProfilePageLogic, AutoShowsAndEnablesNothing) {
  Tab tab;
  tab.Set(kPosName, "Office");
  tab.logic.ChooseProfile(kAutoProfile);
  EXPECT_EQ(tab.settings.WorkingNumber(kRowNetworkProfileActive), kAutoProfile);
  EXPECT_TRUE(tab.logic.ShowsAuto());
  EXPECT_FALSE(tab.logic.Controls().profile);
  for (int i = 0; i < kNetworkProfileFieldCount; ++i)
    EXPECT_EQ(tab.logic.FieldText(static_cast<Field>(i)), U"") << i;
  tab.logic.ChooseProfile(1);
  EXPECT_EQ(tab.logic.FieldText(Field::kName), U"Office");
}

TEST(NetworkProfilePageLogic, TypedTextsAreCheckedThenWritten) {
  Tab tab;
  EXPECT_TRUE(tab.Type(Field::kSsid, U"net-1"));
  EXPECT_EQ(tab.Text(kPosSsid), "net-1");
  // A character outside the class: the message with the label, the field goes back.
  EXPECT_FALSE(tab.Type(Field::kSsid, U"net-1\u00e9"));
  ASSERT_EQ(tab.messages.Texts(),
            std::vector<std::string>{"SSID Edit : You Input the Invalidate character : \xc3\xa9"});
  EXPECT_EQ(tab.logic.FieldText(Field::kSsid), U"net-1");
  EXPECT_EQ(tab.Text(kPosSsid), "net-1");
  // A change without the focus is shown but not written.
  EXPECT_TRUE(tab.logic.OnFieldChanged(Field::kSsid, U"other", false, tab.messages));
  EXPECT_EQ(tab.logic.FieldText(Field::kSsid), U"other");
  EXPECT_EQ(tab.Text(kPosSsid), "net-1");

  // "Any" empties the field but keeps the SSID; "Specify" shows it again.
  tab.logic.ChooseSsidType(0);
  EXPECT_EQ(tab.Number(kPosSsidType), 0);
  EXPECT_EQ(tab.logic.FieldText(Field::kSsid), U"");
  EXPECT_FALSE(tab.logic.Controls().ssid);
  tab.logic.ChooseSsidType(1);
  EXPECT_EQ(tab.logic.FieldText(Field::kSsid), U"net-1");
}

TEST(NetworkProfilePageLogic, KeyTypeKeepsOnePassword) {
  Tab tab;
  tab.Set(kPosPresharedKey, kKeyHex);
  tab.logic.ShowProfile(1);
  EXPECT_TRUE(tab.Type(Field::kHexPassword, U"abcd"));
  tab.logic.OnFieldLeft(Field::kHexPassword);
  EXPECT_EQ(tab.Text(kPosKeyHexPassword), "ABCD");
  EXPECT_EQ(tab.logic.FieldText(Field::kHexPassword), U"ABCD");

  EXPECT_TRUE(tab.logic.OnFieldChanged(Field::kAsciiPassword, U"secret12", false, tab.messages));
  tab.logic.ChooseKeyType(kKeyAscii);
  EXPECT_EQ(tab.Number(kPosPresharedKey), kKeyAscii);
  EXPECT_EQ(tab.Text(kPosKeyHexPassword), "");
  EXPECT_EQ(tab.logic.FieldText(Field::kHexPassword), U"");
  EXPECT_EQ(tab.Text(kPosKeyAsciiPassword), "secret12");
  EXPECT_TRUE(tab.logic.Controls().asciiPassword);
}

TEST(NetworkProfilePageLogic, ApplyChecksThenCommits) {
  Tab tab;
  EXPECT_FALSE(tab.logic.HasChanges());
  EXPECT_TRUE(tab.Type(Field::kName, U"Profile1"));
  EXPECT_TRUE(tab.logic.HasChanges());
  EXPECT_FALSE(tab.logic.StoreIntoDocument(tab.messages));
  EXPECT_EQ(tab.messages.Texts(),
            std::vector<std::string>{"Network profile names should not be duplicate !!"});
  EXPECT_EQ(std::string(tab.settings.CommittedText(ProfileRow(1, kPosName))), "Profile2");

  EXPECT_TRUE(tab.Type(Field::kName, U"Office"));
  EXPECT_TRUE(tab.logic.StoreIntoDocument(tab.messages));
  EXPECT_EQ(std::string(tab.settings.CommittedText(ProfileRow(1, kPosName))), "Office");
  EXPECT_FALSE(tab.logic.HasChanges());
}

}  // namespace
}  // namespace mivo::pages
