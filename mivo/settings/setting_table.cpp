/*
 * Builds the static table of setting parameters once and answers name lookups on it. BuildRowSpecs
 * lists the rows in table order: four network profiles of 31 rows each named ProfN_..., the middle
 * rows, six rows for each of four user profiles, eight speed dial keys, then PhBook_Count and the
 * phone book records. TheTable copies each spec into a SettingParameter and binds it to a value
 * group and a byte offset inside that group. Defaults are kept by row. Exact-name lookup goes
 * through a hash map, while the security list and the legacy names are searched in sorted copies.
 * Every lookup structure is a function-local static, built on its first call.
 */
#include "settings/setting_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace mivo {
namespace {

// One row as written down here: the value reference is the group code until the
// table is complete, then it is bound to the slot.
struct RowSpec {
  // Full row name, profile or user-profile prefix already added.
  std::string name;
  int32_t kind;
  const char* constraint;
  // Non-zero starts a new value group with this code; 0 puts the row in the group of the row
  // before it.
  int32_t groupCode;
  // Default as value text, the same text the file would hold.
  std::string defaultText;
};

struct ProfileRowSpec {
  const char* suffix;
  int32_t kind;
  const char* constraint;
  const char* defaultText;  // "#" stands for the profile number N
};

// The LEAP user name and password of profile N default to this word followed by N.
constexpr const char* kLeapDefaultWord = "guest";

// The 31 rows of each network profile N, in order.
constexpr ProfileRowSpec kProfileRows[kRowsPerProfile] = {
    {"Name", kKindText, "32", "Profile#"},
    {"Modify", kKindChoice, "Disable/Enable", "Enable"},
    {"DHCPclient", kKindChoice, "Disable/Enable", "Enable"},
    {"IPaddress", kKindAddress, "", "192.168.1.#"},
    {"SubnetMask", kKindAddress, "", "255.255.255.0"},
    {"PrimaryTFTPserver", kKindAddress, "", "192.168.1.251"},
    {"PrimaryGateway", kKindAddress, "", "192.168.1.254"},
    {"PrimaryDNSserver", kKindAddress, "", "192.168.1.251"},
    {"SecondaryDNSserver", kKindAddress, "", "192.168.1.251"},
    {"TftpOption", kKindChoice, "Static/DHCP", "DHCP"},
    {"SSID", kKindText, "32", "velto"},
    {"SSIDType", kKindList, "Any/Specify", "Specify"},
    {"TransmitPower", kKindList, "1/5/20/50/100", "20"},
    {"DataRate", kKindList, "1/2/5.5/11/Auto", "Auto"},
    {"Authentication", kKindList, "Open/SharedKey/LEAP/AKM", "Open"},
    {"LEAPpromptMode", kKindChoice, "Disable/Enable", "Disable"},
    {"EAP_mode", kKindChoice, "auto/LEAP/EAP-FAST", "auto"},
    {"LEAPusername", kKindText, "32", kLeapDefaultWord},
    {"LEAPpassword", kKindText, "32", kLeapDefaultWord},
    {"PresharedKey", kKindList, "HEX/ASCII", "HEX"},
    {"KeyHEXpassword", kKindText, "32", ""},
    {"KeyASCIIpassword", kKindText, "32", ""},
    {"WEPkeyIdx", kKindNumber, "1-4", "1"},
    {"WEPkey1", kKindText, "26", ""},
    {"WEPkey2", kKindText, "26", ""},
    {"WEPkey3", kKindText, "26", ""},
    {"WEPkey4", kKindText, "26", ""},
    {"WEPkey1_EncryptionBit", kKindList, "None/64/128", "None"},
    {"WEPkey2_EncryptionBit", kKindList, "None/64/128", "None"},
    {"WEPkey3_EncryptionBit", kKindList, "None/64/128", "None"},
    {"WEPkey4_EncryptionBit", kKindList, "None/64/128", "None"},
};

// Rows 124 to 147.
const RowSpec kMiddleRows[] = {
    {"Prof_Active", kKindList, "0/1/2/3/4", 21, "0"},
    {"NetworkProfileActive", kKindList, "Prof1/Prof2/Prof3/Prof4/Auto", 0, "Prof1"},
    {"PhoneLock", kKindChoice, "Disable/Enable", 13, "Disable"},
    {"ResetPhoneLockPW", kKindChoice, "Disable/Enable", 0, "Disable"},
    {"ChangePhoneLockPW", kKindChoice, "Disable/Enable", 0, "Disable"},
    {"PhoneLockPW", kKindText, "10", 0, ""},
    {"VDP", kKindChoice, "Disable/Enable", 14, "Enable"},
    {"VDPtransmitInterval", kKindNumber, "0-65535", 0, "60"},
    {"VDPTTL", kKindNumber, "0-255", 0, "180"},
    {"NewFirmwareImageUpgrade", kKindChoice, "Disable/Enable", 0, "Disable"},
    {"NewFirmwareImageFilename", kKindPath, "127", 0, ""},
    {"LocalRingListFilename", kKindPath, "127", 0, ""},
    {"RingToneIndex", kKindNumber, "1-4", 0, "1"},
    {"RingToneOutput", kKindNumber, "0-1", 0, "1"},
    {"RingToneName", kKindText, "20", 0, "Ring 1"},
    {"RingToneFile", kKindPath, "127", 0, ""},
    {"DispGreetingMsg", kKindText, "15", 0, "Velto Systems"},
    {"DispWelcomeMsg", kKindText, "10", 0, "VELTO"},
    {"BackLightType", kKindList, "On/Off", 0, "On"},
    {"PhoneLog_TFTP_WLAN", kKindAddress, "", 0, "192.168.1.2"},
    {"SoftKey_Idle", kKindList, "PhBook/Services", 0, "PhBook"},
    {"Softkey_CallUp", kKindList, "Mute/Softkey_from_ZR", 0, "Mute"},
    {"KeypadLockType", kKindNumber, "0-3", 0, "0"},
    {"UserProf_Active", kKindList, "Normal/Silent/Meeting/Outdoors", 15, "Normal"},
};

// Four rows of each user profile vary only in their defaults and in the kind of the three alert
// rows.
struct UserProfileSpec {
  const char* name;
  int32_t alertKind;  // kind of IncomingCallAlert, VibratingCallAlert, KeypadTones
  // One default for each of the six rows, in the order of the suffixes in BuildRowSpecs.
  const char* defaults[6];
};

// Rows 148 to 171: six rows per user profile, in this order.
constexpr UserProfileSpec kUserProfiles[4] = {
    {"Normal", kKindList, {"4", "5", "On", "Off", "Off", "Tone"}},
    {"Silent", kKindList, {"4", "1", "Off", "Off", "Off", "Off"}},
    {"Meeting", kKindChoice, {"4", "2", "On", "Off", "Off", "Off"}},
    {"Outdoors", kKindChoice, {"6", "7", "On", "On", "On", "Tone"}},
};

// Every record uses these five names, so each name occurs once per record.
constexpr const char* kPhoneBookNames[kRowsPerRecord] = {
    "PhBook_Name", "PhBook_OfficeNum", "PhBook_HomeNum", "PhBook_CellNum", "PhBook_EmailAddr"};
// Maximum text length of each record field, by position.
constexpr const char* kPhoneBookLimits[kRowsPerRecord] = {"20", "23", "23", "23", "48"};

// A row's position in this vector is its row number, and the group binding below relies on the
// order.
std::vector<RowSpec> BuildRowSpecs() {
  std::vector<RowSpec> rows;
  rows.reserve(kSettingRowCount);
  for (int n = 1; n <= 4; ++n) {
    const std::string prefix = "Prof" + std::to_string(n) + "_";
    for (int pos = 0; pos < kRowsPerProfile; ++pos) {
      const ProfileRowSpec& spec = kProfileRows[pos];
      std::string value = spec.defaultText;
      std::replace(value.begin(), value.end(), '#', static_cast<char>('0' + n));
      // The two LEAP rows get the profile digit after the word: profile 2 gets "guest2".
      if (pos == kPosLeapUsername || pos == kPosLeapPassword) value += static_cast<char>('0' + n);
      rows.push_back(
          {prefix + spec.suffix, spec.kind, spec.constraint, pos == 0 ? 15 + n : 0, value});
    }
  }
  // In the middle rows, code 21 starts a group at Prof_Active and NetworkProfileActive follows it.
  // Code 13 starts one at PhoneLock through PhoneLockPW, and code 14 at VDP through
  // KeypadLockType. UserProf_Active, code 15, starts the group that the 24 user-profile rows below
  // join with code 0.
  for (const RowSpec& row : kMiddleRows) rows.push_back(row);
  const char* suffixes[6] = {"_SpeakerVolume",      "_RingToneVolume", "_IncomingCallAlert",
                             "_VibratingCallAlert", "_KeypadTones",    "_WarningStyle"};
  for (const UserProfileSpec& profile : kUserProfiles) {
    // Both volumes are numbers 1-7 and the warning style is always a list; only the three alert
    // rows take the profile's kind.
    const int32_t kinds[6] = {kKindNumber,       kKindNumber,       profile.alertKind,
                              profile.alertKind, profile.alertKind, kKindList};
    const char* limits[6] = {"1-7", "1-7", "On/Off", "On/Off", "On/Off", "Tone/Vibration/Off"};
    for (int pos = 0; pos < 6; ++pos) {
      // For example "Meeting_IncomingCallAlert", a choice with rule "On/Off" and default "On".
      rows.push_back({std::string(profile.name) + suffixes[pos], kinds[pos], limits[pos], 0,
                      profile.defaults[pos]});
    }
  }
  for (int key = 2; key <= 9; ++key) {
    // Only SpeedDial_Num2 carries code 23, so the eight keys 2 to 9 form one group.
    rows.push_back({"SpeedDial_Num" + std::to_string(key), kKindText, "23", key == 2 ? 23 : 0, ""});
  }
  // Code 22 starts the phone book group; all record rows below join it.
  rows.push_back({"PhBook_Count", kKindNumber, "0-100", 22, "0"});
  for (int record = 0; record < kPhoneBookRecords; ++record) {
    for (int pos = 0; pos < kRowsPerRecord; ++pos) {
      rows.push_back({kPhoneBookNames[pos], kKindText, kPhoneBookLimits[pos], 0, ""});
    }
  }
  return rows;
}

}  // namespace

// Bytes one row takes in its group block: room for the working and the committed copy side by
// side.
int32_t SlotSize(int32_t kind) {
  switch (kind) {
    case kKindChoice:
    case kKindList:
    case kKindNumber:
      // Two 4-byte values: a choice or list index, or a number.
      return 2 * 4;
    case kKindText:
      // Each copy has kTextCapacity characters plus one byte.
      return 2 * (kTextCapacity + 1);
    case kKindPath:
      return 2 * (kPathCapacity + 1);
    case kKindAddress:
      // Two copies of four octets.
      return 4 * 2;
    default:
      // An unknown kind takes no space, so the next row gets the same offset.
      return 0;
  }
}

namespace {

// Rows up to the table's capacity; rows past the built ones keep their initial contents.
struct Table {
  std::array<SettingParameter, kSettingTableCapacity> rows{};
  // Default value text of each built row, indexed by row.
  std::vector<std::string> defaults;
};

const Table& TheTable() {
  // Built on the first call only; later calls return the same table.
  static const Table table = [] {
    Table t;
    std::vector<RowSpec> specs = BuildRowSpecs();
    ValueGroup group = ValueGroup::kNetworkProfile1;
    int32_t offset = 0;
    for (size_t row = 0; row < specs.size(); ++row) {
      const RowSpec& spec = specs[row];
      SettingParameter& p = t.rows[row];
      // Copies at most kNameSize - 1 characters, so the copy never writes the last byte; a longer
      // name is cut.
      std::strncpy(p.name, spec.name.c_str(), kNameSize - 1);
      p.kind = spec.kind;
      std::strncpy(p.constraint, spec.constraint, kConstraintSize - 1);
      p.groupCode = spec.groupCode;
      // Binding: a group code starts a new group at offset 0; code 0 takes the slot
      // after the previous row's slot.
      if (spec.groupCode != 0) {
        group = static_cast<ValueGroup>(spec.groupCode);
        offset = 0;
      }
      p.group = group;
      p.offset = offset;
      offset += SlotSize(spec.kind);
      t.defaults.push_back(spec.defaultText);
    }
    return t;
  }();
  return table;
}

// Names the error dialog's parameter spin passes over. Besides the prefixed profile names, the
// list holds plain names and names without the underscore before "EncryptionBit" that match no
// table row.
constexpr std::string_view kSecurityNames[] = {
    "Authentication",
    "LEAPusername",
    "LEAPpassword",
    "WEPkeyIdx",
    "WEPkey1",
    "WEPkey2",
    "WEPkey3",
    "WEPkey4",
    "WEPkey1EncryptionBit",
    "WEPkey2EncryptionBit",
    "WEPkey3EncryptionBit",
    "WEPkey4EncryptionBit",
    "ResetPhoneLockPW",
    "ChangePhoneLockPW",
    "PhoneLockPW",
#define VELTO_PROFILE_SECURITY(N)                                                      \
  "Prof" #N "_Authentication", "Prof" #N "_LEAPusername", "Prof" #N "_LEAPpassword",   \
      "Prof" #N "_LEAPpromptMode", "Prof" #N "_EAP_mode", "Prof" #N "_KeyHEXpassword", \
      "Prof" #N "_KeyASCIIpassword", "Prof" #N "_WEPkeyIdx", "Prof" #N "_WEPkey1",     \
      "Prof" #N "_WEPkey2", "Prof" #N "_WEPkey3", "Prof" #N "_WEPkey4",                \
      "Prof" #N "_WEPkey1_EncryptionBit", "Prof" #N "_WEPkey2_EncryptionBit",          \
      "Prof" #N "_WEPkey3_EncryptionBit", "Prof" #N "_WEPkey4_EncryptionBit"
    VELTO_PROFILE_SECURITY(1),
    VELTO_PROFILE_SECURITY(2),
    VELTO_PROFILE_SECURITY(3),
    VELTO_PROFILE_SECURITY(4),
#undef VELTO_PROFILE_SECURITY
};
// 15 plain names plus 16 names for each of 4 profiles: 15 + 64 = 79.
static_assert(std::size(kSecurityNames) == 79);

struct LegacyPair {
  std::string_view legacy;
  std::string_view current;
};

// Older names mapped to current ones. The match is exact and case-sensitive, and FindParameter
// uses the current name.
constexpr LegacyPair kLegacyPairs[] = {
    {"DHCPclient", "Prof1_DHCPclient"},
    {"IPaddress", "Prof1_IPaddress"},
    {"SubnetMask", "Prof1_SubnetMask"},
    {"PrimaryTFTPserver", "Prof1_PrimaryTFTPserver"},
    {"PrimaryGateway", "Prof1_PrimaryGateway"},
    {"PrimaryDNSserver", "Prof1_PrimaryDNSserver"},
    {"SecondaryDNSserver", "Prof1_SecondaryDNSserver"},
    {"TftpOption", "Prof1_TftpOption"},
    {"TransmitPower", "Prof1_TransmitPower"},
    {"DataRate", "Prof1_DataRate"},
    {"Authentication", "Prof1_Authentication"},
    {"LEAPusername", "Prof1_LEAPusername"},
    {"LEAPpassword", "Prof1_LEAPpassword"},
    {"WEPkeyIdx", "Prof1_WEPkeyIdx"},
    {"WEPkey1", "Prof1_WEPkey1"},
    {"WEPkey2", "Prof1_WEPkey2"},
    {"WEPkey3", "Prof1_WEPkey3"},
    {"WEPkey4", "Prof1_WEPkey4"},
    {"WEPkey1EncryptionBit", "Prof1_WEPkey1_EncryptionBit"},
    {"WEPkey2EncryptionBit", "Prof1_WEPkey2_EncryptionBit"},
    {"WEPkey3EncryptionBit", "Prof1_WEPkey3_EncryptionBit"},
    {"WEPkey4EncryptionBit", "Prof1_WEPkey4_EncryptionBit"},
    // Older names whose current names are no parameter: such lines stay unknown.
    {"SSID1", "Prof1_SSID1"},
    {"SSID2", "Prof2_SSID1"},
    {"SSID3", "Prof3_SSID1"},
    {"SSID4", "Prof4_SSID1"},
    {"SSIDType1", "Prof1_SSIDType1"},
    {"SSIDType2", "Prof2_SSIDType1"},
    {"SSIDType3", "Prof3_SSIDType1"},
    {"SSIDType4", "Prof4_SSIDType1"},
};

// After the "ProfN_" prefix, these six rows are the profile's fixed addresses.
constexpr std::string_view kStaticAddressSuffixes[] = {"IPaddress",         "SubnetMask",
                                                       "PrimaryTFTPserver", "PrimaryGateway",
                                                       "PrimaryDNSserver",  "SecondaryDNSserver"};

}  // namespace

// The span covers the full capacity, rows past the built ones included.
std::span<const SettingParameter, kSettingTableCapacity> SettingTable() { return TheTable().rows; }

std::string_view DefaultValueText(int row) {
  const Table& table = TheTable();
  // A row outside the built rows gives an empty view.
  if (row < 0 || row >= static_cast<int>(table.defaults.size())) return {};
  return table.defaults[static_cast<size_t>(row)];
}

int RowOfName(std::string_view name) {
  // Never destroyed: a program gives nothing back at its exit.
  static const auto& rows = *new std::unordered_map<std::string_view, int>([] {
    std::unordered_map<std::string_view, int> byName;
    byName.reserve(kSettingRowCount);
    for (int row = 0; row < kSettingRowCount; ++row) {
      // try_emplace keeps the first row of a repeated name, so each phone book name maps to record
      // 0.
      byName.try_emplace(TheTable().rows[static_cast<size_t>(row)].Name(), row);
    }
    return byName;
  }());
  const auto found = rows.find(name);
  return found == rows.end() ? -1 : found->second;
}

bool IsSecuritySetting(std::string_view name) {
  // Asked for every line read: a sorted copy of the list, searched by halves.
  static const auto sorted = [] {
    std::array<std::string_view, std::size(kSecurityNames)> names;
    std::copy(std::begin(kSecurityNames), std::end(kSecurityNames), names.begin());
    std::sort(names.begin(), names.end());
    return names;
  }();
  return std::binary_search(sorted.begin(), sorted.end(), name);
}

bool IsStaticAddress(std::string_view name, int profile) {
  // Profiles 0 to 3 stand for the prefixes "Prof1_" to "Prof4_". "Prof2_SubnetMask" is static for
  // profile 1 and not for profile 0.
  if (profile < 0 || profile > 3) return false;
  const std::string prefix = "Prof" + std::to_string(profile + 1) + "_";
  // substr stops at the end of the name, so a name shorter than the prefix just compares unequal.
  if (name.substr(0, prefix.size()) != prefix) return false;
  const std::string_view rest = name.substr(prefix.size());
  return std::find(std::begin(kStaticAddressSuffixes), std::end(kStaticAddressSuffixes), rest) !=
         std::end(kStaticAddressSuffixes);
}

std::string_view LegacyCurrentName(std::string_view name) {
  // Asked for every line read, nearly always in vain: a sorted copy, searched by halves.
  static const auto sorted = [] {
    std::array<LegacyPair, std::size(kLegacyPairs)> pairs;
    std::copy(std::begin(kLegacyPairs), std::end(kLegacyPairs), pairs.begin());
    // Sorted by the legacy name only, the key that lower_bound searches by below.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const LegacyPair& a, const LegacyPair& b) { return a.legacy < b.legacy; });
    return pairs;
  }();
  const auto found = std::lower_bound(
      sorted.begin(), sorted.end(), name,
      [](const LegacyPair& pair, std::string_view wanted) { return pair.legacy < wanted; });
  // "SSID2" gives "Prof2_SSID1"; a name not in the list gives an empty view.
  return found != sorted.end() && found->legacy == name ? found->current : std::string_view();
}

std::span<const std::string_view> SecurityList() { return kSecurityNames; }

// Index of the group's byte block in PhoneSettings, which differs from the group code order.
int ValueGroupIndex(ValueGroup group) {
  switch (group) {
    case ValueGroup::kNetworkProfile1:
      return 0;
    case ValueGroup::kNetworkProfile2:
      return 1;
    case ValueGroup::kNetworkProfile3:
      return 2;
    case ValueGroup::kNetworkProfile4:
      return 3;
    case ValueGroup::kActiveProfile:
      return 4;
    case ValueGroup::kPhoneLock:
      return 5;
    case ValueGroup::kPhoneOptions:
      return 6;
    case ValueGroup::kUserProfiles:
      return 7;
    case ValueGroup::kPhoneBook:
      return 8;
    case ValueGroup::kSpeedDial:
      return 9;
  }
  // A value matching none of the ten enumerators, such as one cast from an unknown code.
  return -1;
}

}  // namespace mivo
