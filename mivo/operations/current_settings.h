#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "link/phone_link_status.h"
#include "ports/message_port.h"
#include "settings/settings_buffer.h"

namespace mivo::operations {

// One line of the phone's settings text: name and value, together at most 255
// characters.
struct SettingRecord {
  std::string name;
  std::string value;
};

// Splits the text into records: only lines ended by CR LF count; a line is split at its
// first "=", further "=" are dropped, and characters past the 255th of name and value
// together are dropped. Never fails.
std::vector<SettingRecord> ParseSettingRecords(std::string_view text);

// What the "Current Phone Settings" window shows, field by field. Address fields hold
// "a.b.c.d" (each part read as a number) or are empty when cleared.
struct CurrentSettings {
  // Top.
  std::string model;
  std::string mac;
  std::string bsp;
  std::string boot;
  std::string utilityVersion;
  std::string firmware;
  std::string hardwareInfo;
  // Network Settings.
  bool dhcpClient = false;
  std::string ipAddress;
  std::string subnetMask;
  std::string primaryTftpServer;
  std::string primaryGateway;
  std::string primaryDnsServer;
  std::string secondaryDnsServer;
  // Wireless Settings.
  std::string ssid;
  std::string authentication;
  std::string domain;
  std::string transmitPower;
  std::string dataRate;
  // Current Settings.
  std::string userProfile;
  std::string networkProfile;
  std::string keyManagement;
  std::string unicastCipher;
  std::string multicastCipher;
  std::string eapMode;
};

// The window's fields in the order the window shows them: its label (as shown, e.g.
// "MAC Address : ") and the text; "DHCP Client" shows "Enable" or "Disable".
struct LabelledField {
  std::string_view label;
  std::string value;
};
std::vector<LabelledField> FieldsInOrder(const CurrentSettings& settings);

// The settings fields filled from the records (both passes): the current network profile
// is the first of Prof1_Name to Prof4_Name found inside CurNetworkProfile; without one,
// only the current-settings group is filled. The SSID shows when the profile's SSID type
// is "Specify", whether that line comes before the SSID or after it. The SSID and the
// DHCP check box start empty; every other field not named by a record keeps its text.
void FillFromRecords(const std::vector<SettingRecord>& records, CurrentSettings& fields);

// Where the phone's status lines begin in its settings text (the first "CurUserProfile");
// npos when there are none.
std::size_t StatusLinesStart(std::string_view text);

// `Refresh` of the window. Sets the version and model; on the first call of a run stops
// there. Then the identity from `status`; when the link is Online, the settings fields
// from the buffer: an empty buffer shows "Have no Import Data!!\n" (plain box) and
// leaves them as they were; otherwise the buffer itself is cut at the status lines (what
// the configuration reader takes afterwards holds settings only) and the fields are
// filled from every line. Off-line the settings fields are cleared.
void RefreshCurrentSettings(CurrentSettings& fields, const link::PhoneLinkStatus& status,
                            SettingsBuffer& buffer, MessagePort& ui, bool firstCall);

}  // namespace mivo::operations
