/*
 * Pins the two batch checks run on a working set; both fail silently on a null set.
 * CheckNetworkProfiles applies its rules in order: names, then SSIDs, then WEP keys, then
 * preshared keys. It shows only the first failure, as a Warning message. CheckPhoneSettings checks
 * the ring list and ring tone files, then the firmware image if an upgrade is enabled, then the
 * two VDP ranges, and stops at the first failure. CheckFirmwareImageFile is also tested alone for
 * its existence, extension, name and size rules. FakeSettingsUi records every message and error
 * dialog for inspection.
 */
#include "settings/settings_validation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "settings/phone_settings.h"
#include "settings/testing/fake_settings_ui.h"
#include "settings/testing/hang_guard.h"
#include "testsupport/temp_folder.h"

namespace mivo {
namespace {

using testing::FakeSettingsUi;

// Sets working values by name, as the pages do before the checks run.
void Set(PhoneSettings& s, std::string_view name, std::string_view value) {
  const int row = s.FindParameter(name);
  ASSERT_GE(row, 0) << name;
  const CheckResult check = s.CheckValue(row, value);
  s.StoreValue(row, value, check.itemIndex);
}

// One rule case: a label that names the generated test, an edit applied to a default set, and the
// single message expected.
struct ProfileCase {
  const char* label;
  std::function<void(PhoneSettings&)> edit;
  const char* message;  // empty: the check passes
};

class NetworkProfileCheck : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(NetworkProfileCheck, FirstFailingRuleIsShown) {
  const ProfileCase& c = GetParam();
  PhoneSettings settings;
  c.edit(settings);
  FakeSettingsUi ui;
  const bool passed = CheckNetworkProfiles(&settings, ui);
  if (std::string(c.message).empty()) {
    EXPECT_TRUE(passed);
    // The streamed text is evaluated only when the expectation fails, which is exactly when a
    // message exists.
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;
    return;
  }
  EXPECT_FALSE(passed);
  // There must be exactly one message, because the check stops at the first failing rule.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, c.message);
  EXPECT_EQ(ui.messages[0].caption, "Warning");
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::kWarning);
}

// 64 hex digits, the exact length the HEX password rule requires.
const std::string kHex64(64, 'a');

INSTANTIATE_TEST_SUITE_P(
    Rules, NetworkProfileCheck,
    ::testing::Values(
        ProfileCase{"Defaults", [](PhoneSettings&) {}, ""},
        ProfileCase{"NamesDifferingInCase",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_Name", "Office");
                      Set(s, "Prof2_Name", "office");
                    },
                    ""},
        ProfileCase{"DuplicateName",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_Name", "Office");
                      Set(s, "Prof3_Name", "Office");
                    },
                    "Network profile names should not be duplicate !!"},
        ProfileCase{"EmptyNameBeforeLaterDuplicate",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_Name", "Same");
                      Set(s, "Prof2_Name", "");
                      Set(s, "Prof3_Name", "Same");
                    },
                    "Profile Name 2 CAN NOT Be Empty!"},
        ProfileCase{"AnySsidMayBeEmpty",
                    [](PhoneSettings& s) {
                      Set(s, "Prof2_SSIDType", "Any");
                      Set(s, "Prof2_SSID", "");
                    },
                    ""},
        ProfileCase{"SpecifiedSsidEmpty", [](PhoneSettings& s) { Set(s, "Prof4_SSID", ""); },
                    "Please setup the string of Profile 4 SSID if type is \"Specify\" !"},
        ProfileCase{"SharedKeyWithKey",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_Authentication", "SharedKey");
                      Set(s, "Prof1_WEPkeyIdx", "3");
                      Set(s, "Prof1_WEPkey3_EncryptionBit", "64");
                      Set(s, "Prof1_WEPkey3", "0123456789");
                    },
                    ""},
        ProfileCase{"SharedKeyWithShortKey",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_Authentication", "SharedKey");
                      Set(s, "Prof1_WEPkeyIdx", "3");
                      Set(s, "Prof1_WEPkey3_EncryptionBit", "64");
                      Set(s, "Prof1_WEPkey3", "012345678");
                    },
                    "Invalid WEP key length, Profile #1 WEP Key #3 length should be 10"},
        ProfileCase{"SharedKeyWithoutKey",
                    [](PhoneSettings& s) {
                      Set(s, "Prof2_Authentication", "SharedKey");
                      Set(s, "Prof2_WEPkeyIdx", "2");
                    },
                    "Please setup the Profile 2 WEP Key #2 if Authentication Type is SharedKey !"},
        ProfileCase{"LeapWithWepKey",
                    [](PhoneSettings& s) {
                      Set(s, "Prof3_Authentication", "LEAP");
                      Set(s, "Prof3_WEPkey1_EncryptionBit", "128");
                      Set(s, "Prof3_WEPkey1", std::string(26, 'f'));
                    },
                    "Please setup the Profile 3 WEP Key #1 if Authentication Type is SharedKey !"},
        ProfileCase{"OpenWith128BitKey",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_WEPkey2_EncryptionBit", "128");
                      Set(s, "Prof1_WEPkey2", std::string(26, 'f'));
                    },
                    ""},
        ProfileCase{"OpenWithShort128BitKey",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_WEPkey2_EncryptionBit", "128");
                      Set(s, "Prof1_WEPkey2", std::string(25, 'f'));
                    },
                    "Invalid WEP key length, Profile #1 WEP Key #2 length should be 26"},
        ProfileCase{"AkmHexKey",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_Authentication", "AKM");
                      Set(s, "Prof1_KeyHEXpassword", std::string(32, 'a'));
                      s.SetWorkingText(s.FindParameter("Prof1_KeyHEXpassword"), kHex64);
                    },
                    ""},
        ProfileCase{"AkmHexKeyWithG",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_Authentication", "AKM");
                      s.SetWorkingText(s.FindParameter("Prof1_KeyHEXpassword"),
                                       std::string(63, 'a') + "g");
                    },
                    "Please config the HEX Password of WPA Pre-SharedKey in Profile 1 as a 64 "
                    "digit hex (0-9,A-F) number !"},
        ProfileCase{"LeapWithHexKey",
                    [](PhoneSettings& s) {
                      Set(s, "Prof2_Authentication", "LEAP");
                      Set(s, "Prof2_KeyHEXpassword", "ab");
                    },
                    "HEX Password of Profile 2 should be empty if authentication type is not AKM "
                    "!!"},
        ProfileCase{"AkmAscii7",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_Authentication", "AKM");
                      Set(s, "Prof1_PresharedKey", "ASCII");
                      Set(s, "Prof1_KeyASCIIpassword", "1234567");
                    },
                    "Please config the ASCII Password of WPA Pre-SharedKey in Profile 1 as a 8 ~ "
                    "63 digit number !"},
        ProfileCase{"AkmAscii63",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_Authentication", "AKM");
                      Set(s, "Prof1_PresharedKey", "ASCII");
                      s.SetWorkingText(s.FindParameter("Prof1_KeyASCIIpassword"),
                                       std::string(63, '~'));
                    },
                    ""},
        ProfileCase{"AkmAscii64",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_Authentication", "AKM");
                      Set(s, "Prof1_PresharedKey", "ASCII");
                      s.SetWorkingText(s.FindParameter("Prof1_KeyASCIIpassword"),
                                       std::string(64, ' '));
                    },
                    "Please config the ASCII Password of WPA Pre-SharedKey in Profile 1 as a 8 ~ "
                    "63 digit number !"},
        ProfileCase{"AkmAsciiWithTab",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_Authentication", "AKM");
                      Set(s, "Prof1_PresharedKey", "ASCII");
                      Set(s, "Prof1_KeyASCIIpassword", "abc\tdefgh");
                    },
                    "Please config the ASCII Password of WPA Pre-SharedKey in Profile 1 as a 8 ~ "
                    "63 digit number !"},
        ProfileCase{"OpenWithAsciiKey",
                    [](PhoneSettings& s) {
                      Set(s, "Prof4_PresharedKey", "ASCII");
                      Set(s, "Prof4_KeyASCIIpassword", "12345678");
                    },
                    "ASCII Password of Profile 4 should be empty if authentication type is not "
                    "AKM !!"},
        ProfileCase{"HexKeyIgnoredWhenAsciiChosen",
                    [](PhoneSettings& s) {
                      Set(s, "Prof4_PresharedKey", "ASCII");
                      Set(s, "Prof4_KeyHEXpassword", "12");
                    },
                    ""},
        // Each rule runs over all four profiles before the next rule starts.
        ProfileCase{"NamesOfAllProfilesBeforeSsids",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_SSID", "");
                      Set(s, "Prof4_Name", "");
                    },
                    "Profile Name 4 CAN NOT Be Empty!"},
        ProfileCase{"SsidsOfAllProfilesBeforeWepKeys",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_WEPkey1_EncryptionBit", "64");
                      Set(s, "Prof3_SSID", "");
                    },
                    "Please setup the string of Profile 3 SSID if type is \"Specify\" !"},
        ProfileCase{"WepKeysOfAllProfilesBeforePresharedKeys",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_KeyHEXpassword", "ab");
                      Set(s, "Prof2_WEPkey4_EncryptionBit", "128");
                    },
                    "Invalid WEP key length, Profile #2 WEP Key #4 length should be 26"},
        ProfileCase{"WepRulesRunProfileByProfile",
                    [](PhoneSettings& s) {
                      Set(s, "Prof1_WEPkey1_EncryptionBit", "64");
                      Set(s, "Prof2_Authentication", "SharedKey");
                      Set(s, "Prof2_WEPkey1_EncryptionBit", "128");
                    },
                    "Invalid WEP key length, Profile #1 WEP Key #1 length should be 10"},
        ProfileCase{"MissingKeyReportedBeforeOtherKeysOfItsProfile",
                    [](PhoneSettings& s) {
                      Set(s, "Prof2_Authentication", "AKM");
                      Set(s, "Prof2_WEPkeyIdx", "3");
                      Set(s, "Prof2_WEPkey1_EncryptionBit", "64");
                      Set(s, "Prof2_WEPkey3_EncryptionBit", "64");
                    },
                    "Please setup the Profile 2 WEP Key #3 if Authentication Type is SharedKey !"}),
    [](const auto& param) { return std::string(param.param.label); });

// A null set returns false and shows nothing.
TEST(SettingsValidation, NoActiveDocumentFailsSilently) {
  FakeSettingsUi ui;
  EXPECT_FALSE(CheckNetworkProfiles(nullptr, ui));
  EXPECT_FALSE(CheckPhoneSettings(nullptr, ui));
  EXPECT_TRUE(ui.messages.empty());
}

// Each test gets a fresh temp folder, a default set and an empty message log.
class PhoneSettingsCheck : public ::testing::Test {
 protected:
  testsupport::TempFolder dir;
  PhoneSettings settings;
  FakeSettingsUi ui;
};

TEST_F(PhoneSettingsCheck, FilesMustExistInOrder) {
  // The defaults name no files, so the check passes.
  EXPECT_TRUE(CheckPhoneSettings(&settings, ui));
  const std::string ringList = dir.Path("ringlist.xml");
  const std::string ringTone = dir.Path("tone.wav");
  Set(settings, "LocalRingListFilename", ringList);
  Set(settings, "RingToneFile", ringTone);
  // While neither file exists, the ring list fails first. Once it is written the ring tone fails,
  // and with both present the check passes, leaving exactly two messages.
  EXPECT_FALSE(CheckPhoneSettings(&settings, ui));
  dir.Write("ringlist.xml", "<x/>");
  EXPECT_FALSE(CheckPhoneSettings(&settings, ui));
  dir.Write("tone.wav", "RIFF");
  EXPECT_TRUE(CheckPhoneSettings(&settings, ui));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].text, "Ring list file \"" + ringList +
                                     "\" does not exist!\n\nPlease specify a proper filename and "
                                     "path.");
  EXPECT_EQ(ui.messages[1].text, "Ring tone file \"" + ringTone +
                                     "\" is not exist!\n\nPlease specify the correct filename and "
                                     "path in ring list file.");
  EXPECT_EQ(ui.messages[1].icon, MessageIcon::kWarning);
}

// A folder, a FIFO (never waited on) or a device is no file the phone could be sent.
TEST_F(PhoneSettingsCheck, OnlyRegularFilesCount) {
  ASSERT_EQ(::mkfifo(dir.Path("p006.pkc").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.Path("p006.bin"));
  const testing::HangGuard guard;
  // dir.Path("") names the temp folder itself.
  for (const std::string& path : {dir.Path(""), dir.Path("p006.pkc"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    ui.messages.clear();
    // An empty file name is skipped, so each call fails on the one path given: first as the ring
    // list, then as the ring tone.
    Set(settings, "LocalRingListFilename", path);
    Set(settings, "RingToneFile", "");
    EXPECT_FALSE(CheckPhoneSettings(&settings, ui));
    Set(settings, "LocalRingListFilename", "");
    Set(settings, "RingToneFile", path);
    EXPECT_FALSE(CheckPhoneSettings(&settings, ui));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(ui.messages[0].text.starts_with("Ring list file ")) << ui.messages[0].text;
    EXPECT_TRUE(ui.messages[1].text.starts_with("Ring tone file ")) << ui.messages[1].text;
  }
  // The firmware check refuses a folder and a FIFO with the same does-not-exist message it gives a
  // missing file.
  for (const std::string& image : {dir.Path("p006.bin"), dir.Path("p006.pkc")}) {
    ui.messages.clear();
    EXPECT_FALSE(CheckFirmwareImageFile(image, ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Firmware image file \"" + image +
                                       "\" does not exist!\n\nPlease specify a proper "
                                       "filename and path.");
  }
}

// With upgrades disabled, the image path is never examined, even when the file is missing.
TEST_F(PhoneSettingsCheck, FirmwareImageCheckedOnlyWhenUpgradeEnabled) {
  Set(settings, "NewFirmwareImageFilename", dir.Path("missing.bin"));
  EXPECT_TRUE(CheckPhoneSettings(&settings, ui));
  Set(settings, "NewFirmwareImageUpgrade", "Enable");
  EXPECT_FALSE(CheckPhoneSettings(&settings, ui));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Firmware image file \"" + dir.Path("missing.bin") +
                                     "\" does not exist!\n\nPlease specify a proper filename and "
                                     "path.");
}

// VDP range failures are plain messages with no caption or icon. Each failing call adds one, so
// three calls leave three messages.
TEST_F(PhoneSettingsCheck, VdpValuesOutsideTheirRangeArePlainMessages) {
  settings.SetWorkingNumber(settings.FindParameter("VDPtransmitInterval"), 65536);
  EXPECT_FALSE(CheckPhoneSettings(&settings, ui));
  settings.SetWorkingNumber(settings.FindParameter("VDPtransmitInterval"), 65535);
  settings.SetWorkingNumber(settings.FindParameter("VDPTTL"), 256);
  EXPECT_FALSE(CheckPhoneSettings(&settings, ui));
  // -1 is below the TTL range and fails just as 256 does.
  settings.SetWorkingNumber(settings.FindParameter("VDPTTL"), -1);
  EXPECT_FALSE(CheckPhoneSettings(&settings, ui));
  ASSERT_EQ(ui.messages.size(), 3u);
  EXPECT_EQ(ui.messages[0].text,
            "Please input the VDP Transmit Interval value between 0 to 65535 !!!");
  EXPECT_EQ(ui.messages[1].text, "Please input the VDP Time to Live value between 0 to 255 !!!");
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::kNone);
  EXPECT_EQ(ui.messages[0].caption, "");
}

// Every check fails at the start. Each round shows only the earliest failure and then repairs it,
// so the five messages come out in check order.
TEST_F(PhoneSettingsCheck, StopsAtTheFirstFailingCheckInOrder) {
  const std::string ringList = dir.Path("ringlist.xml");
  const std::string ringTone = dir.Path("tone.wav");
  const std::string image = dir.Path("p006_a.bin");
  Set(settings, "LocalRingListFilename", ringList);
  Set(settings, "RingToneFile", ringTone);
  Set(settings, "NewFirmwareImageUpgrade", "Enable");
  Set(settings, "NewFirmwareImageFilename", image);
  settings.SetWorkingNumber(settings.FindParameter("VDPtransmitInterval"), 70000);
  settings.SetWorkingNumber(settings.FindParameter("VDPTTL"), 300);
  // Each round repairs the failing setting; the next check in order fails then.
  const std::function<void()> repairs[] = {
      [&] { dir.Write("ringlist.xml", "<x/>"); },
      [&] { dir.Write("tone.wav", "RIFF"); },
      [&] { dir.Write("p006_a.bin", "image"); },
      [&] { settings.SetWorkingNumber(settings.FindParameter("VDPtransmitInterval"), 65535); },
      [&] { settings.SetWorkingNumber(settings.FindParameter("VDPTTL"), 255); },
  };
  for (const auto& repair : repairs) {
    EXPECT_FALSE(CheckPhoneSettings(&settings, ui));
    repair();
  }
  EXPECT_TRUE(CheckPhoneSettings(&settings, ui));
  const std::string expected[] = {
      "Ring list file \"" + ringList + "\"",   "Ring tone file \"" + ringTone + "\"",
      "Firmware image file \"" + image + "\"", "Please input the VDP Transmit Interval",
      "Please input the VDP Time to Live",
  };
  ASSERT_EQ(ui.messages.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_TRUE(ui.messages[i].text.starts_with(expected[i])) << ui.messages[i].text;
  }
}

TEST_F(PhoneSettingsCheck, FirmwareImageFileRules) {
  dir.Write("P006_A1.BIN", "x");
  dir.Write("zrterm_5837.pkc", "x");
  dir.Write("other.pkc", "x");
  dir.Write("p006.txt", "x");

  // On success, the image check returns the whole path in lower case.
  EXPECT_EQ(CheckFirmwareImageFile(dir.Path("P006_A1.BIN"), ui), std::optional<std::string>([&] {
              std::string lower = dir.Path("P006_A1.BIN");
              for (char& c : lower) c = static_cast<char>(std::tolower(c));
              return lower;
            }()));
  EXPECT_TRUE(CheckFirmwareImageFile(dir.Path("zrterm_5837.pkc"), ui));
  // Both accepted names pass without any message.
  EXPECT_TRUE(ui.messages.empty());

  // other.pkc has an allowed extension, but its name is refused through error dialog 205 instead
  // of a message.
  EXPECT_FALSE(CheckFirmwareImageFile(dir.Path("other.pkc"), ui));
  ASSERT_EQ(ui.errorDialogs.size(), 1u);
  EXPECT_EQ(ui.errorDialogs[0].code, 205);

  // An existing file with another extension gets the extension message, while a missing one gets
  // the does-not-exist message, so existence is checked first.
  EXPECT_FALSE(CheckFirmwareImageFile(dir.Path("p006.txt"), ui));
  EXPECT_FALSE(CheckFirmwareImageFile(dir.Path("p006_missing.txt"), ui));
  // An empty image would have the phone write nothing: refused with its own message.
  EXPECT_FALSE(CheckFirmwareImageFile(dir.Write("p006_empty.bin", ""), ui));
  // Three messages, in call order: extension, missing file and empty file. The refused name added
  // a dialog, not a message.
  ASSERT_EQ(ui.messages.size(), 3u);
  EXPECT_EQ(ui.messages[2].text, "Firmware image file \"" + dir.Path("p006_empty.bin") +
                                     "\" is empty!\n\nPlease specify a proper filename and "
                                     "path.");
  EXPECT_EQ(ui.messages[2].icon, MessageIcon::kWarning);
  EXPECT_EQ(ui.messages[0].text,
            "The proper firmware image filename extension should be \".pkc\" or \".bin\"");
  EXPECT_EQ(ui.messages[1].text, "Firmware image file \"" + dir.Path("p006_missing.txt") +
                                     "\" does not exist!\n\nPlease specify a proper filename and "
                                     "path.");
}

}  // namespace
}  // namespace mivo
