/*
 * Turns the phone's settings text into the fields of the current settings view.
 * ParseSettingRecords splits CR LF lines into name and value records. FillFromRecords first finds
 * the current network profile's number from the profile names, then fills the fields.
 * RefreshCurrentSettings ties this together: it copies identity data from the link status, clears
 * the settings when off line, and trims the status lines off the buffer unless it is held.
 * FieldsInOrder pairs each field with its label.
 */
#include "operations/current_settings.h"

#include <array>
#include <cstdlib>

#include "operations/operation_texts.h"
#include "text/lines.h"

namespace mivo::operations {
namespace {

// Name and value together keep at most 255 characters per line; the rest of the line is dropped.
constexpr std::size_t kMaxRecordText = 255;
// Profile names are cut to 20 characters before they are matched against the current network
// profile.
constexpr std::size_t kMaxProfileName = 20;

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// "a.b.c.d" from the value split at its dots into four numbers.
std::string Address(std::string_view value) {
  std::array<long, 4> parts{};
  std::size_t position = 0;
  for (long& part : parts) {
    const std::size_t dot = value.find('.', position);
    const std::string piece(value.substr(
        position, dot == std::string_view::npos ? std::string_view::npos : dot - position));
    part = std::strtol(piece.c_str(), nullptr, 10);
    if (dot == std::string_view::npos) break;
    position = dot + 1;
  }
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
         std::to_string(parts[2]) + "." + std::to_string(parts[3]);
}

std::string DataRateText(std::string_view value, const std::string& unchanged) {
  // Only these four rates get a unit; "Auto" becomes "Automatic", and any other value keeps the
  // previous text.
  if (value == "1" || value == "2" || value == "5.5" || value == "11") {
    return std::string(value) + " Mbps";
  }
  if (value == "Auto") return "Automatic";
  return unchanged;
}

struct FirstPass {
  std::array<std::string, 4> names;
  std::string networkProfile;
  long active = 0;
};

FirstPass ReadProfileNames(const std::vector<SettingRecord>& records) {
  FirstPass pass;
  // Slots 0 to 3 are Prof1_Name to Prof4_Name and slot 4 is CurNetworkProfile; the scan stops once
  // all five are seen.
  std::array<bool, 5> found{};
  for (const SettingRecord& record : records) {
    for (int n = 0; n < 4; ++n) {
      if (record.name == "Prof" + std::to_string(n + 1) + "_Name") {
        pass.names[n] = record.value.substr(0, kMaxProfileName);
        found[n] = true;
      }
    }
    if (record.name == "CurNetworkProfile") {
      pass.networkProfile = record.value;
      found[4] = true;
    }
    if (record.name == "Prof_Active") pass.active = std::strtol(record.value.c_str(), nullptr, 10);
    if (found[0] && found[1] && found[2] && found[3] && found[4]) break;
  }
  return pass;
}

// What the profile's lines say of its SSID, in whichever order they come: the settings
// text itself puts the SSID before its type.
struct SsidLines {
  bool specified = false;
  std::string value;
};

void FillProfileField(const SettingRecord& record, SsidLines& ssid, CurrentSettings& fields) {
  const std::string& name = record.name;
  const std::string& value = record.value;
  // LEAP is shown as EAP; any other authentication value is shown as it is.
  if (Contains(name, "Authentication")) fields.authentication = value == "LEAP" ? "EAP" : value;
  // SSIDType is tested first because its name also contains SSID; otherwise the type line would
  // overwrite the SSID value.
  if (Contains(name, "SSIDType")) {
    ssid.specified = value == "Specify";
  } else if (Contains(name, "SSID")) {
    ssid.value = value;
  }
  // A value such as "50" becomes "50 mW".
  if (Contains(name, "TransmitPower")) fields.transmitPower = value + " mW";
  if (Contains(name, "DataRate")) fields.dataRate = DataRateText(value, fields.dataRate);
}

void FillAddressField(const SettingRecord& record, CurrentSettings& fields) {
  const struct {
    std::string_view name;
    std::string CurrentSettings::*field;
  } addresses[] = {
      {"CurIPaddress", &CurrentSettings::ipAddress},
      {"CurSubnetMask", &CurrentSettings::subnetMask},
      {"CurPrimaryTFTPserver", &CurrentSettings::primaryTftpServer},
      {"CurPrimaryGateway", &CurrentSettings::primaryGateway},
      {"CurPrimaryDNSserver", &CurrentSettings::primaryDnsServer},
      {"CurSecondaryDNSserver", &CurrentSettings::secondaryDnsServer},
  };
  for (const auto& address : addresses) {
    // Names are matched by containment, so any record name that includes one of these keys fills
    // that address.
    if (Contains(record.name, address.name)) fields.*address.field = Address(record.value);
  }
}

// Keeps the identity and version fields and resets every other field to its default.
void ClearSettingsFields(CurrentSettings& fields) {
  CurrentSettings empty;
  empty.model = fields.model;
  empty.mac = fields.mac;
  empty.bsp = fields.bsp;
  empty.boot = fields.boot;
  empty.utilityVersion = fields.utilityVersion;
  empty.firmware = fields.firmware;
  fields = empty;
}

}  // namespace

std::vector<SettingRecord> ParseSettingRecords(std::string_view received) {
  std::vector<SettingRecord> records;
  text::LineReader lines(received, text::LineEnd::kCrLf);
  while (const std::optional<text::TextLine> line = lines.Next()) {
    if (line->end.empty()) break;  // a line without CR LF is not taken
    SettingRecord record;
    bool inValue = false;
    std::size_t kept = 0;
    for (const char c : line->text) {
      // Every '=' is dropped and switches to the value, so "A=b=c" gives name "A" and value "bc".
      if (c == '=') {
        inValue = true;
        continue;
      }
      // The limit counts characters of both name and value; the '=' signs are not counted.
      if (kept == kMaxRecordText) break;
      (inValue ? record.value : record.name) += c;
      ++kept;
    }
    records.push_back(std::move(record));
  }
  return records;
}

void FillFromRecords(const std::vector<SettingRecord>& records, CurrentSettings& fields) {
  const FirstPass pass = ReadProfileNames(records);
  std::string digit;
  // The first profile whose name occurs in CurNetworkProfile gives the digit: names "Home" and
  // "Office" with current "Office (2)" give "2".
  for (int n = 0; n < 4 && digit.empty(); ++n) {
    if (Contains(pass.networkProfile, pass.names[n])) digit = std::to_string(n + 1);
  }
  SsidLines ssid;
  fields.dhcpClient = false;
  for (const SettingRecord& record : records) {
    const std::string& name = record.name;
    if (name == "CurNetworkProfile") {
      // With Prof_Active 0 the shown profile is "Auto " plus the bracketed part of the value, so
      // "Home (1)" gives "Auto (1)"; without a bracket it is just "Auto ".
      if (pass.active != 0) {
        fields.networkProfile = record.value;
      } else {
        const std::size_t bracket = record.value.find('(');
        fields.networkProfile =
            "Auto " + (bracket == std::string::npos ? std::string() : record.value.substr(bracket));
      }
    }
    if (name == "CurUserProfile") fields.userProfile = record.value;
    if (name == "KeyMgmtUsed") fields.keyManagement = record.value;
    if (name == "CipherUsed_Unicast") fields.unicastCipher = record.value;
    if (name == "CipherUsed_Multicast") fields.multicastCipher = record.value;
    if (name == "EAP_Mode_Used") fields.eapMode = record.value;
    // Without a matched profile, the address, domain, hardware and profile fields keep their
    // earlier values; only dhcpClient was reset above.
    if (digit.empty()) continue;
    if (Contains(name, "CurDHCPclient")) fields.dhcpClient = record.value == "Enable";
    FillAddressField(record, fields);
    if (name == "Domain") fields.domain = record.value;
    if (name == "HardwareInfo") fields.hardwareInfo = record.value;
    // Profile fields come from any record whose name contains the digit, for example a name
    // containing "2" when the current profile is the second.
    if (Contains(name, digit)) FillProfileField(record, ssid, fields);
  }
  // The SSID is shown only when its type says Specify; otherwise it is empty.
  fields.ssid = ssid.specified ? ssid.value : std::string();
}

// The status lines start at the first CurUserProfile; npos when there are none.
std::size_t StatusLinesStart(std::string_view text) { return text.find("CurUserProfile"); }

void RefreshCurrentSettings(CurrentSettings& fields, const link::PhoneLinkStatus& status,
                            SettingsBuffer& buffer, MessagePort& ui, bool firstCall) {
  fields.utilityVersion = std::string(texts::kUtilityVersion);
  fields.model = status.GetModelName();
  // On the first call only the utility version and the model are set.
  if (firstCall) return;
  fields.mac = status.GetMacAddress();
  fields.firmware = status.GetFirmwareVersion();
  fields.bsp = status.GetBspVersion();
  fields.boot = status.GetBootVersion();
  // Off line, the identity fields taken above stay and everything else is cleared.
  if (status.state() != link::PhoneLinkState::Online) {
    ClearSettingsFields(fields);
    return;
  }
  // Records are taken from a copy: the message box below lets events in.
  const std::string text(buffer.Text());
  if (text.empty()) {
    ui.MessageBox(texts::kNoImportData, "", MessageIcon::kNone);
    return;
  }
  const std::vector<SettingRecord> records = ParseSettingRecords(text);
  const std::size_t cut = StatusLinesStart(text);
  // Erasing is skipped while the buffer is held; the records were already parsed from the copy, so
  // the fields are filled either way.
  if (cut != std::string::npos && !buffer.Hold().IsHeld()) buffer.Erase(cut, text.size() - cut);
  FillFromRecords(records, fields);
}

// Labels are listed in display order, with their spacing and colons kept exactly as the view shows
// them.
std::vector<LabelledField> FieldsInOrder(const CurrentSettings& s) {
  return {
      {"Model Number : ", s.model},
      {"MAC Address : ", s.mac},
      {"Bsp Load ID : ", s.bsp},
      {"Boot Load ID : ", s.boot},
      {"Configuration Utility Version :", s.utilityVersion},
      {"Firmware Version : ", s.firmware},
      {"Hardware Info :", s.hardwareInfo},
      {"DHCP Client", s.dhcpClient ? "Enable" : "Disable"},
      {"IP Address :", s.ipAddress},
      {"Subnet Mask :", s.subnetMask},
      {"Primary TFTP Server :", s.primaryTftpServer},
      {"Primary Gateway : ", s.primaryGateway},
      {"Primary DNS Server :", s.primaryDnsServer},
      {"Secondary DNS Server :", s.secondaryDnsServer},
      {"SSID : ", s.ssid},
      {"Authentication Type : ", s.authentication},
      {"Domain:", s.domain},
      {"Transmit Power : ", s.transmitPower},
      {"Data Rate : ", s.dataRate},
      {"User Profile :", s.userProfile},
      {"Network Profile :", s.networkProfile},
      {"Key Management :", s.keyManagement},
      {"Unicast Cipher :", s.unicastCipher},
      {"Multicast Cipher :", s.multicastCipher},
      {"EAP Mode:", s.eapMode},
  };
}

}  // namespace mivo::operations
