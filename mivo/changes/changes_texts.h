#pragma once

#include <array>
#include <string_view>

// The words the comparison of settings shows the user: the labels of the settings as
// the tabs of the preference window show them (taken from the tabs' forms; a setting
// that no tab shows has a label in the same tone), and the texts of the renderings.
namespace mivo::changes::texts {

// Labels of the 31 settings of one network profile, by position.
inline constexpr std::array<std::string_view, 31> kProfileLabels = {
    "Profile Name",
    "Profile Modifiable",
    "DHCP Client",
    "IP Address",
    "Subnet Mask",
    "Primary TFTP Server",
    "Primary Gateway",
    "Primary DNS Server",
    "Secondary DNS Server",
    "TFTP Option",
    "SSID",
    "SSID Type",
    "Transmit Power",
    "Data Rate",
    "Authentication Type",
    "EAP Prompt Mode",
    "EAP Mode",
    "EAP Username",
    "EAP Password",
    "WPA Pre-shared Key",
    "WPA Pre-shared Key HEX Password",
    "WPA Pre-shared Key ASCII Password",
    "Encryption Key in Use",
    "WEP Key 1",
    "WEP Key 2",
    "WEP Key 3",
    "WEP Key 4",
    "WEP Key 1 Encryption",
    "WEP Key 2 Encryption",
    "WEP Key 3 Encryption",
    "WEP Key 4 Encryption",
};
inline constexpr std::string_view kProfileSection = "Profile %d";
inline constexpr std::string_view kActiveProfile = "Active Profile";
inline constexpr std::string_view kProfileShown = "Profile Shown";

// The Phone Lock Password tab (PhoneLock .. PhoneLockPW).
inline constexpr std::array<std::string_view, 4> kPhoneLockLabels = {
    "Phone Lock Enable", "Reset to Default", "Change Password", "New Password"};

// The Phone Settings tab (VDP .. KeypadLockType).
inline constexpr std::array<std::string_view, 17> kPhoneOptionLabels = {
    "Velto Discovery Protocol",
    "VDP Transmit Interval (Seconds)",
    "VDP Time To Live (Seconds)",
    "Upload New Firmware Image",
    "New Firmware Image",
    "Ring List (*.xml)",
    "Ring Tone",
    "Output",
    "Current Ring Tone",
    "Ring Tone File",
    "Greeting Message",
    "Welcome Message",
    "Back Light",
    "Phone Log TFTP Server",
    "Softkey Setting Idle",
    "Softkey Setting Call Up",
    "Auto Keylock",
};

// The User Profile tab.
inline constexpr std::string_view kActiveUserProfile = "Active User Profile";
inline constexpr std::array<std::string_view, 6> kUserProfileLabels = {
    "Speaker Volume",       "Ring Volume",  "Incoming Call Alert",
    "Vibrating Call Alert", "Keypad Tones", "Warning Style"};

// The Phone Book tab: the count and the five fields of an entry.
inline constexpr std::string_view kPhoneBookCount = "Number of Entries";
inline constexpr std::array<std::string_view, 5> kPhoneBookLabels = {
    "Name", "Office Number", "Home Number", "Cellphone Number", "Email Address"};

// Why a change lowers the phone's security.
inline constexpr std::string_view kBecomesOpen =
    "Profile %d becomes Open: the phone then joins the network without authentication";
inline constexpr std::string_view kKeyEmptied = "Profile %d: the %s becomes empty";
inline constexpr std::string_view kLockPasswordEmptied =
    "The phone lock password becomes empty: the phone then unlocks without one";
// Why a security change needs the user's consent although its value does not look lower:
// nobody gave the value, so the export sends the default in place of the phone's.
inline constexpr std::string_view kNotGiven =
    "%s is not given: the default would replace the phone's value";
inline constexpr std::string_view kNotRestored =
    "%s: the revision's value is not known (the history keeps only its digest): the default "
    "would replace the phone's value";

// Renderings.
inline constexpr std::string_view kNoChanges = "0 changes";
inline constexpr std::string_view kOneChange = "1 change";
inline constexpr std::string_view kChanges = "%zu changes";
inline constexpr std::string_view kLowersSecurity = "Lowers security:";
inline constexpr std::string_view kSecurityChanges = "changes (security setting, value not shown)";
inline constexpr std::string_view kRecordAdded = "added";
inline constexpr std::string_view kRecordRemoved = "removed";
inline constexpr std::string_view kRecordChanged = "changed";

// The read-back after an export.
inline constexpr std::string_view kReadBackDiffers = "The phone does not hold what was sent:";
inline constexpr std::string_view kRejectedByPhone = "rejected by the phone";
inline constexpr std::string_view kSentHeld = "sent %s, the phone holds %s";
inline constexpr std::string_view kSecurityHeldOther =
    "the phone holds another value than was sent (security setting, value not shown)";
inline constexpr std::string_view kEntryNotHeld = "entry %s was sent, the phone does not hold it";
inline constexpr std::string_view kEntryNotSent = "the phone holds entry %s, which was not sent";
inline constexpr std::string_view kEntryDiffers = "entry %s: %s";
inline constexpr std::string_view kPhoneBookPrefix = "Phone Book: ";
inline constexpr std::string_view kOneDifference = "1 difference";
inline constexpr std::string_view kDifferences = "%zu differences";

// A secrets file: lines of the security list only.
inline constexpr std::string_view kSecretNoSetting = "line %d: no setting line (name=value)";
inline constexpr std::string_view kSecretUnknown = "line %d: %s is no setting";
inline constexpr std::string_view kSecretNotSecurity =
    "line %d: %s is no security setting; a secrets file holds only those";
inline constexpr std::string_view kSecretBadValue = "line %d: the value of %s is refused: %s";
inline constexpr std::string_view kSecretNothing = "it names no security setting";

}  // namespace mivo::changes::texts
