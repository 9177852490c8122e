/*
 * Tests how the phone's status lines become name/value records, how those records fill
 * CurrentSettings, and then RefreshCurrentSettings against a fake phone link and settings buffer.
 * It ends by running awkward byte strings through the fuzz entry. Each fill test passes
 * ParseSettingRecords output straight into FillFromRecords, so its expectations cover both steps.
 * RefreshCurrentSettings takes the fields, the link status, the buffer and the message sink. Its
 * last argument marks a first call that does less work.
 */
#include "operations/current_settings.h"

#include <gtest/gtest.h>

#include "link/testing/link_fakes.h"
#include "operations/fuzz/fuzz_entries.h"

namespace mivo::operations {
namespace {

// The final "Tail=unended" has no CRLF and yields no record, so five lines give four records.
TEST(ParseSettingRecords, LinesSplitAtTheFirstEqualSignAndCut) {
  const std::string longValue(300, 'v');
  const auto records =
      ParseSettingRecords("A=1\r\nB=x=y\r\nNoEqual\r\nC=" + longValue + "\r\nTail=unended");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].name, "A");
  EXPECT_EQ(records[0].value, "1");
  // "B=x=y" is split at the first '=', and the second '=' is not kept: the value is "xy", not
  // "x=y".
  EXPECT_EQ(records[1].value, "xy");
  // A line without '=' still gives a record, with its whole text as the name and an empty value.
  EXPECT_EQ(records[2].name, "NoEqual");
  EXPECT_EQ(records[2].value, "");
  EXPECT_EQ(records[3].value.size(), 254u);  // 255 characters with the name
}

// The phone's status lines after the settings of two profiles.
std::string Buffer(const std::string& extra = {}) {
  // The text in CurNetworkProfile before the bracket, "Office", matches Prof2_Name, so the
  // wireless fields come from the Prof2 lines. Prof3 and Prof4 carry only names. The extra text
  // goes in before the Cur lines.
  return "Prof1_Name=Home\r\nProf1_SSIDType=Specify\r\nProf1_SSID=home-net\r\n"
         "Prof1_Authentication=Open\r\nProf1_TransmitPower=20\r\nProf1_DataRate=11\r\n"
         "Prof2_Name=Office\r\nProf2_SSIDType=Specify\r\nProf2_SSID=office-net\r\n"
         "Prof2_Authentication=LEAP\r\nProf2_TransmitPower=50\r\nProf2_DataRate=5.5\r\n"
         "Prof3_Name=P3\r\nProf4_Name=P4\r\nProf_Active=2\r\n" +
         extra +
         "CurUserProfile=Meeting\r\nCurNetworkProfile=Office (office-net)\r\n"
         "CurDHCPclient=Enable\r\nCurIPaddress=192.0.2.5\r\nCurSubnetMask=255.255.255.0\r\n"
         "HardwareInfo=C5837-A2\r\nDomain=ETSI\r\nKeyMgmtUsed=802.1X\r\n"
         "CipherUsed_Unicast=TKIP\r\nCipherUsed_Multicast=WEP64\r\nEAP_Mode_Used=PEAP\r\n";
}

TEST(FillFromRecords, TheCurrentProfilesLinesFillTheWirelessFields) {
  CurrentSettings fields;
  FillFromRecords(ParseSettingRecords(Buffer()), fields);
  EXPECT_EQ(fields.ssid, "office-net");
  EXPECT_EQ(fields.authentication, "EAP");  // LEAP is shown as EAP
  // The raw values "50" and "5.5" gain their units only in the shown fields.
  EXPECT_EQ(fields.transmitPower, "50 mW");
  EXPECT_EQ(fields.dataRate, "5.5 Mbps");
  EXPECT_EQ(fields.networkProfile, "Office (office-net)");
  EXPECT_EQ(fields.userProfile, "Meeting");
  EXPECT_TRUE(fields.dhcpClient);
  EXPECT_EQ(fields.ipAddress, "192.0.2.5");
  EXPECT_EQ(fields.subnetMask, "255.255.255.0");
  EXPECT_EQ(fields.domain, "ETSI");
  EXPECT_EQ(fields.hardwareInfo, "C5837-A2");
  EXPECT_EQ(fields.keyManagement, "802.1X");
  EXPECT_EQ(fields.unicastCipher, "TKIP");
  EXPECT_EQ(fields.multicastCipher, "WEP64");
  EXPECT_EQ(fields.eapMode, "PEAP");
}

TEST(FillFromRecords, FieldRules) {
  struct Case {
    const char* what;
    std::string text;
    // Pointer to the CurrentSettings member a case checks, read back with .* in the loop, so one
    // loop covers any string field.
    std::string CurrentSettings::*field;
    const char* shown;
  } const cases[] = {
      {"Prof_Active 0 shows Auto and the bracket",
       "Prof1_Name=A\r\nProf2_Name=B\r\nProf3_Name=C\r\nProf4_Name=D\r\n"
       "CurNetworkProfile=B (net)\r\nProf_Active=0\r\n",
       &CurrentSettings::networkProfile, "Auto (net)"},
      {"AKM stays AKM", "Prof1_Name=A\r\nCurNetworkProfile=A (n)\r\nProf1_Authentication=AKM\r\n",
       &CurrentSettings::authentication, "AKM"},
      {"Auto data rate", "Prof1_Name=A\r\nCurNetworkProfile=A (n)\r\nProf1_DataRate=Auto\r\n",
       &CurrentSettings::dataRate, "Automatic"},
      {"unknown data rate leaves the field",
       "Prof1_Name=A\r\nCurNetworkProfile=A (n)\r\nProf1_DataRate=11\r\nProf1_DataRate=54\r\n",
       &CurrentSettings::dataRate, "11 Mbps"},
      {"SSID before its type, as a settings file writes them",
       "Prof1_Name=A\r\nCurNetworkProfile=A (n)\r\nProf1_SSID=x\r\nProf1_SSIDType=Specify\r\n",
       &CurrentSettings::ssid, "x"},
      {"SSID of type Any stays empty",
       "Prof1_Name=A\r\nCurNetworkProfile=A (n)\r\nProf1_SSIDType=Any\r\nProf1_SSID=x\r\n",
       &CurrentSettings::ssid, ""},
      {"no current profile: wireless fields stay empty",
       "Prof1_Name=A\r\nCurNetworkProfile=Z (n)\r\nProf1_TransmitPower=20\r\nKeyMgmtUsed=None\r\n",
       &CurrentSettings::transmitPower, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh CurrentSettings for each case keeps one case's fields out of the next.
    CurrentSettings fields;
    FillFromRecords(ParseSettingRecords(c.text), fields);
    EXPECT_EQ(fields.*c.field, c.shown);
  }
}

// The fakes back a real PhoneLink whose status() feeds RefreshCurrentSettings. Members are built
// in declaration order, so ui and frame exist before link takes references to them.
struct RefreshTest : ::testing::Test {
  link::testing::FakeMessages ui;
  link::testing::FakeFrame frame;
  link::PhoneLink link{frame, ui};
  SettingsBuffer buffer;
  CurrentSettings fields;
};

TEST_F(RefreshTest, OnlineFillsAndCutsTheBufferAtTheStatusLines) {
  link.SetLinkState(link::PhoneLinkState::Online);
  link.status().SetMacAddress("02:00:00:00:58:37");
  buffer.Assign(Buffer());
  // With false as the last argument the whole refresh runs: model, version and MAC come from the
  // link status, and the other fields come from the buffer.
  RefreshCurrentSettings(fields, link.status(), buffer, ui, false);
  EXPECT_EQ(fields.model, "Velto 5837");
  EXPECT_EQ(fields.utilityVersion, "3.0");
  EXPECT_EQ(fields.mac, "02:00:00:00:58:37");
  EXPECT_EQ(fields.eapMode, "PEAP");  // from a line after the cut
  // The buffer keeps only the text before "CurUserProfile". The lines after that cut were read
  // before it, as the eapMode check shows.
  EXPECT_EQ(std::string(buffer.Text()), Buffer().substr(0, Buffer().find("CurUserProfile")));
}

TEST_F(RefreshTest, OfflineClearsAndAnEmptyBufferSaysSo) {
  link.SetLinkState(link::PhoneLinkState::Online);
  buffer.Assign(Buffer());
  RefreshCurrentSettings(fields, link.status(), buffer, ui, false);
  ASSERT_EQ(fields.ssid, "office-net");

  link.SetLinkState(link::PhoneLinkState::Offline);
  // Going offline clears the fields taken from the buffer and the link, but the model stays.
  RefreshCurrentSettings(fields, link.status(), buffer, ui, false);
  EXPECT_EQ(fields.model, "Velto 5837");
  EXPECT_EQ(fields.ssid, "");
  EXPECT_EQ(fields.ipAddress, "");
  EXPECT_FALSE(fields.dhcpClient);
  EXPECT_EQ(fields.eapMode, "");

  link.SetLinkState(link::PhoneLinkState::Online);
  // Online with an empty buffer, the refresh shows a message instead of filling fields.
  buffer.Clear();
  RefreshCurrentSettings(fields, link.status(), buffer, ui, false);
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown.back().text, "Have no Import Data!!\n");
}

TEST_F(RefreshTest, FirstCallSetsOnlyVersionAndModel) {
  link.SetLinkState(link::PhoneLinkState::Online);
  link.status().SetMacAddress("02:00:00:00:58:37");
  buffer.Assign(Buffer());
  // true marks a first call: the MAC stays empty and the buffer is not cut.
  RefreshCurrentSettings(fields, link.status(), buffer, ui, true);
  EXPECT_EQ(fields.utilityVersion, "3.0");
  EXPECT_EQ(fields.mac, "");
  EXPECT_NE(buffer.Text().find("CurUserProfile"), std::string::npos);
}

}  // namespace
}  // namespace mivo::operations

namespace mivo::operations {
namespace {

// Nasty inputs through the fuzz target's entry function.
TEST(CurrentSettingsFuzzInputs, KeepTheInvariants) {
  // Each input must leave the fuzz entry returning 0. The inputs are: empty text, bare '=' lines,
  // a cut marker with no '=' or line end, a repeated marker, an over-long name, empty profile
  // names and malformed addresses. The last string is built with its length of 24, so the NUL
  // after "A=" stays in the input instead of ending it.
  const std::string inputs[] = {
      "",
      "\r\n\r\n=\r\n==\r\n",
      "CurUserProfile",
      "A=1\r\nCurUserProfile=x\r\nCurUserProfile=y\r\n",
      std::string(400, '=') + "\r\n" + std::string(600, 'n') + "=v\r\n",
      "Prof1_Name=\r\nProf2_Name=\r\nProf3_Name=\r\nProf4_Name=\r\nCurNetworkProfile=\r\n"
      "Prof_Active=0\r\nProf1_DataRate=5.5\r\nCurIPaddress=1..2.\r\nCurSubnetMask=99999999999\r\n",
      std::string("A=\0B\r\nCurUserProfile=1\r\n", 24),
  };
  for (const std::string& input : inputs) {
    // The entry takes raw bytes, so the string's chars are reinterpreted as uint8_t and passed
    // with an explicit size.
    EXPECT_EQ(fuzz::FuzzCurrentSettings(reinterpret_cast<const std::uint8_t*>(input.data()),
                                        input.size()),
              0);
  }
}

}  // namespace
}  // namespace mivo::operations
