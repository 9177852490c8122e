/*
 * Tests the pure rules behind the network profile pages. It covers reading, clamping and printing
 * IPv4 octets, the zero octets each address field may not hold, and which DHCP and TFTP controls a
 * pair of check states gives. It also covers how the wizard pads WEP keys and checks WPA
 * pre-shared key lengths, duplicate profile names, and change detection on a PhoneSettings
 * document. Most tests are tables run in a loop that stream the input into the failure message, so
 * a failing row names itself. The settings tests depend on call order: working values differ from
 * the committed ones until Commit makes them equal again.
 */
#include "pages/network_profile_rules.h"

#include <gtest/gtest.h>

#include "pages/ip_address_octets.h"
#include "settings/phone_settings.h"

namespace mivo::pages {
namespace {

// As the table shows, OctetValue skips non-digits ("1a2" gives 12), drops leading zeros ("007"
// gives 7), clamps anything above 255 down to 255, and gives nullopt only when no digit is
// present.
TEST(IpAddressOctets, OctetTexts) {
  const struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {
      {"", std::nullopt}, {"0", 0},     {"007", 7},  {"255", 255},
      {"256", 255},       {"999", 255}, {"1a2", 12}, {"..", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(OctetValue(c.text), c.value) << c.text;
}

// ParseAddress trims outer blanks and splits on dots. Each part goes through the octet rules
// above, and empty or missing parts become 0. Text with more than four parts, or whose parts are
// all empty, is no address.
TEST(IpAddressOctets, PastedAddresses) {
  const struct {
    const char* text;
    std::optional<Octets> octets;
  } cases[] = {
      {"10.0.0.1", Octets{10, 0, 0, 1}},
      {" 192.168.1.20 ", Octets{192, 168, 1, 20}},
      {"1.2", Octets{1, 2, 0, 0}},          // missing octets are 0
      {"1..3.4", Octets{1, 0, 3, 4}},       // an empty part is 0
      {"300.1.2.3", Octets{255, 1, 2, 3}},  // above 255 is cut to 255
      {"10.0.0.1.7", std::nullopt},         // a fifth part is no address
      {"...", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseAddress(c.text), c.octets) << c.text;
  // Printing is plain dotted decimal with no padding.
  EXPECT_EQ(FormatAddress({192, 168, 0, 255}), "192.168.0.255");
}

TEST(IpAddressOctets, ZeroOctetsThatAFieldMayNotHold) {
  const struct {
    OctetRule rule;
    Octets in;
    Octets out;
  } cases[] = {
      {OctetRule::kFirstAndLastNonZero, {0, 0, 0, 0}, {1, 0, 0, 1}},
      {OctetRule::kFirstAndLastNonZero, {10, 0, 0, 9}, {10, 0, 0, 9}},
      {OctetRule::kFirstNonZero, {0, 255, 0, 0}, {1, 255, 0, 0}},
      {OctetRule::kAny, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyOctetRule(c.rule, c.in), c.out);
}

// The field is given by its position constant. The second argument is true only for the wizard's
// gateway page.
TEST(NetworkProfileRules, AddressFieldsAndTheirOctetRules) {
  EXPECT_EQ(AddressOctetRule(kPosIpAddress), OctetRule::kFirstAndLastNonZero);
  EXPECT_EQ(AddressOctetRule(kPosPrimaryTftpServer), OctetRule::kFirstAndLastNonZero);
  EXPECT_EQ(AddressOctetRule(kPosPrimaryGateway), OctetRule::kFirstAndLastNonZero);
  EXPECT_EQ(AddressOctetRule(kPosSubnetMask), OctetRule::kFirstNonZero);
  EXPECT_EQ(AddressOctetRule(kPosPrimaryDnsServer), OctetRule::kAny);
  EXPECT_EQ(AddressOctetRule(kPosSecondaryDnsServer), OctetRule::kAny);
  // The wizard's gateway page gives both DNS servers the gateway's rule.
  EXPECT_EQ(AddressOctetRule(kPosPrimaryDnsServer, true), OctetRule::kFirstAndLastNonZero);
  EXPECT_EQ(AddressOctetRule(kPosSecondaryDnsServer, true), OctetRule::kFirstAndLastNonZero);
}

// Each expected row lists four flags in the order named by the comment below. For example, DHCP
// off with TFTP-by-DHCP on gives static addresses, TFTP server and force Static. DHCP on with
// TFTP-by-DHCP on gives only "Use DHCP".
TEST(NetworkProfileRules, DhcpClientAndTftpOption) {
  const struct {
    bool dhcp;
    bool tftpByDhcp;
    DhcpControls controls;
  } cases[] = {
      // static addresses, "Use DHCP", TFTP server, force Static
      {true, false, {false, true, true, false}},
      {true, true, {false, true, false, false}},
      {false, false, {true, false, true, false}},
      {false, true, {true, false, true, true}},
  };
  for (const auto& c : cases) {
    const DhcpControls got = DhcpRule(c.dhcp, c.tftpByDhcp);
    // The flags are compared one at a time. The two bools stream as digits, so a failure is tagged
    // like "01" for DHCP off and TFTP-by-DHCP on.
    EXPECT_EQ(got.staticAddresses, c.controls.staticAddresses) << c.dhcp << c.tftpByDhcp;
    EXPECT_EQ(got.useDhcp, c.controls.useDhcp) << c.dhcp << c.tftpByDhcp;
    EXPECT_EQ(got.tftpServer, c.controls.tftpServer) << c.dhcp << c.tftpByDhcp;
    EXPECT_EQ(got.forceStatic, c.controls.forceStatic) << c.dhcp << c.tftpByDhcp;
  }
}

// WizardKeyText uppercases the text and pads it with '0' up to WepKeyLength of the encryption.
// "ab12" under kWep40 becomes "AB12" plus six zeros, making ten characters, and an empty kWep128
// key becomes 26 zeros. With kWepNone the length is 0, so "ab" is only uppercased.
TEST(NetworkProfileRules, WizardWepKeyText) {
  const struct {
    const char* text;
    int encryption;
    const char* key;
  } cases[] = {
      {"ab12", kWep40, "AB12000000"},
      {"", kWep128, "00000000000000000000000000"},
      {"0123456789abcdef0123456789", kWep128, "0123456789ABCDEF0123456789"},
      {"**********", kWep40, "**********"},  // still the masked key: left alone
      {"ab", kWepNone, "AB"},
  };
  for (const auto& c : cases) EXPECT_EQ(WizardKeyText(c.text, c.encryption), c.key) << c.text;
  EXPECT_EQ(WepKeyLength(kWepNone), 0);
  EXPECT_EQ(WepKeyLength(kWep40), 10);
  EXPECT_EQ(WepKeyLength(kWep128), 26);
  // The masked key is the given count of asterisks, the same text the kWep40 row above expects to
  // come back unchanged.
  EXPECT_EQ(MaskedKey(3), "***");
}

// A nullopt result means the key is accepted, and a refusal names the profile number it was given.
// An empty key passes in both modes. A hex key must be exactly 64 characters, so 63 is refused. An
// ASCII key must be 8 to 63 characters, so 7 and 64 are refused.
TEST(NetworkProfileRules, WizardPresharedKeyLengths) {
  const std::string hex64(64, 'a');
  EXPECT_EQ(WizardPresharedKeyMessage(kKeyHex, "", 2), std::nullopt);
  EXPECT_EQ(WizardPresharedKeyMessage(kKeyHex, hex64, 2), std::nullopt);
  EXPECT_EQ(WizardPresharedKeyMessage(kKeyHex, hex64.substr(1), 2),
            "Please config the HEX Password of WPA Pre-SharedKey in Profile 2 as a 64 digit hex "
            "(0-9,A-F) number !");
  EXPECT_EQ(WizardPresharedKeyMessage(kKeyAscii, "", 3), std::nullopt);
  EXPECT_EQ(WizardPresharedKeyMessage(kKeyAscii, "12345678", 3), std::nullopt);
  EXPECT_EQ(WizardPresharedKeyMessage(kKeyAscii, std::string(63, 'x'), 3), std::nullopt);
  const std::string ascii =
      "Please config the ASCII Password of WPA Pre-SharedKey in Profile 3 as a 8 ~ 63 digit "
      "number !";
  EXPECT_EQ(WizardPresharedKeyMessage(kKeyAscii, "1234567", 3), ascii);
  EXPECT_EQ(WizardPresharedKeyMessage(kKeyAscii, std::string(64, 'x'), 3), ascii);
}

// The comparison is case-sensitive, so "Office" and "office" differ. Two empty names count as a
// duplicate.
TEST(NetworkProfileRules, DuplicateNamesAreExactlyEqual) {
  EXPECT_FALSE(HasDuplicateNames({"Office", "office", "Home", "Lab"}));
  EXPECT_TRUE(HasDuplicateNames({"Office", "Home", "Lab", "Office"}));
  EXPECT_TRUE(HasDuplicateNames({"", "a", "", "b"}));
}

// A default PhoneSettings shows no change. The row for the profile the tab shows does not count,
// while kRowProfActive does. Committing the kNetworkProfiles group clears the change. An address
// row of profile 3, reached through ProfileRow, counts again.
TEST(NetworkProfileRules, ChangesOfTheProfilesAndTheActiveProfile) {
  PhoneSettings settings;
  EXPECT_FALSE(NetworkProfilesChanged(settings));
  // The profile the tab shows is no change of the profiles.
  settings.SetWorkingNumber(kRowNetworkProfileActive, 2);
  EXPECT_FALSE(NetworkProfilesChanged(settings));
  settings.SetWorkingNumber(kRowProfActive, 3);
  EXPECT_TRUE(NetworkProfilesChanged(settings));
  settings.Commit(CommitGroup::kNetworkProfiles);
  EXPECT_FALSE(NetworkProfilesChanged(settings));
  settings.SetWorkingAddress(ProfileRow(3, kPosSecondaryDnsServer), {8, 8, 8, 8});
  EXPECT_TRUE(NetworkProfilesChanged(settings));
}

// The same settings object serves every case, and each iteration sets the selector before reading
// it. kAutoProfile maps to profile 0.
TEST(NetworkProfileRules, ConfiguredProfile) {
  PhoneSettings settings;
  const struct {
    int selector;
    int profile;
  } cases[] = {{0, 0}, {3, 3}, {kAutoProfile, 0}};
  for (const auto& c : cases) {
    settings.SetWorkingNumber(kRowNetworkProfileActive, c.selector);
    EXPECT_EQ(ConfiguredProfile(settings), c.profile) << c.selector;
  }
}

}  // namespace
}  // namespace mivo::pages
