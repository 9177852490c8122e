#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "pages/field_check.h"
#include "pages/filter_fields.h"
#include "pages/network_profile_rules.h"
#include "ports/message_port.h"

namespace mivo {
class PhoneSettings;
}

namespace mivo::pages {

// The text fields of the "Network Profile" tab.
enum class NetworkProfileField {
  kName,
  kSsid,
  kHexPassword,
  kAsciiPassword,
  kEapUser,
  kEapPassword,
  kWepKey1,  // ..kWepKey4
  kWepKey2,
  kWepKey3,
  kWepKey4,
};
inline constexpr int kNetworkProfileFieldCount = 10;

// The field's filter, change check and label.
FieldFilterSpec NetworkProfileFieldSettings(NetworkProfileField field);
// The parameter of a profile that a field edits (kPosName ..).
int NetworkProfileFieldPosition(NetworkProfileField field);
// The field of WEP key `key` (0..3).
constexpr NetworkProfileField WepKeyField(int key) {
  return static_cast<NetworkProfileField>(static_cast<int>(NetworkProfileField::kWepKey1) + key);
}

// Which controls of the tab are enabled for the profile shown and its choices.
struct NetworkProfileControls {
  bool profile = false;         // every control of a profile; off for Auto
  bool staticAddresses = true;  // IP address, subnet mask, gateway, both DNS servers
  bool useDhcp = false;         // the TFTP option "Use DHCP"
  bool tftpServer = true;       // "Primary TFTP Server :"
  bool ssid = false;            // the SSID field, for the SSID type "Specify"
  bool hexPassword = true;      // the pre-shared key of its type
  bool asciiPassword = false;
  // The maximum length of each WEP key field for its encryption; 0 for "None" (the field
  // is disabled).
  std::array<int, kWepKeyCount> wepKeyLength{};
};

// The logic of the "Network Profile" tab below its widget: the profile shown (one of four,
// or Auto), the rules that tie its controls (DHCP and TFTP option, SSID type, pre-shared
// key type, WEP key encryption), the texts its fields show with their change checks, and
// Apply. Every choice is written into the working values of the profile shown at once;
// texts only while their field has the focus and after their change check. The widget
// passes the user's actions in and shows FieldText, Number, Controls and ActiveProfile
// afterwards. Calls that take a MessagePort may show modal boxes. GUI thread only.
class NetworkProfilePageLogic {
 public:
  // `settings` are the window's; they must outlive the logic.
  explicit NetworkProfilePageLogic(PhoneSettings& settings);

  // The profile shown: 0..3, or kAutoProfile.
  int ShownProfile() const { return m_shown; }
  bool ShowsAuto() const { return m_shown == kAutoProfile; }
  // Refresh from the document: shows the profile NetworkProfileActive names (a value out
  // of range shows profile 1).
  void RefreshFromDocument();
  // Shows `profile` (0..3 or kAutoProfile): the fields take its working values (Auto shows
  // them empty) and the rules are applied; a static TFTP option is forced where the DHCP
  // rule asks for it.
  void ShowProfile(int profile);
  // The user chose a profile with the selector: NetworkProfileActive := profile, shown.
  void ChooseProfile(int profile);

  // The working value of parameter `pos` of the profile shown.
  int Number(int pos) const;
  Octets Address(int pos) const;
  // The active profile choice (Prof_Active 0..4); nullopt when its value is out of range.
  std::optional<int> ActiveProfile() const;
  // What a field shows: a text of the profile, empty where a rule blanks it, and a WEP key
  // as asterisks once its field was left.
  const std::u32string& FieldText(NetworkProfileField field) const;
  NetworkProfileControls Controls() const;
  // A WEP key field that shows asterisks: it holds no key the user typed, and Cut and Copy
  // do nothing on it.
  bool ShowsMaskedKey(NetworkProfileField field) const;

  // Prof_Active := value.
  void SetActiveProfile(int value);
  // A choice without a rule of its own (Modify, transmit power, data rate, authentication,
  // prompt mode, EAP mode, WEP key index): parameter `pos` of the profile shown := value.
  void SetChoice(int pos, int value);
  void SetAddress(int pos, const Octets& address);
  void SetDhcpClient(bool checked);
  void ChooseTftpOption(int option);
  // 0 "Any" empties and disables the SSID field (the SSID is kept); 1 "Specify" shows it.
  void ChooseSsidType(int type);
  // The other type's password is emptied; the kept one takes its field's text.
  void ChooseKeyType(int type);
  // A key of another length is no key: changing the encryption empties the key.
  void ChooseEncryption(int key, int encryption);

  // The text of a field changed. With the focus in the field its change check runs: false
  // means the change was refused (the message has been shown) and the widget sets the field
  // back to FieldText(field). Otherwise the text is taken into the field's parameter. A WEP
  // key field that still shows asterisks writes nothing.
  bool OnFieldChanged(NetworkProfileField field, std::u32string_view text, bool focused,
                      MessagePort& messages);
  // A field lost the focus: the hex password and the WEP keys take their text in upper
  // case; leaving a WEP key shows every key as asterisks.
  void OnFieldLeft(NetworkProfileField field);
  // The field shows `text` after its filter cleaned what it was given: taken as what it
  // shows (and, unless it is a masked key, as its last accepted text).
  void TakeShownText(NetworkProfileField field, std::u32string_view text);

  // Apply: the network profile checks on the working values; false after their message,
  // with nothing committed. Otherwise commits the four profiles and the active profile.
  bool StoreIntoDocument(MessagePort& messages);
  // A working value of the four profiles or Prof_Active differs from its committed value.
  bool HasChanges() const;

 private:
  int Row(int pos) const;
  void ShowText(NetworkProfileField field, std::u32string text);
  void ShowStoredText(NetworkProfileField field);
  void ApplyDhcpRule();
  void ApplySsidTypeRule();
  void MaskWepKeys();

  PhoneSettings& m_settings;
  int m_shown = 0;
  std::array<std::u32string, kNetworkProfileFieldCount> m_texts;
  std::array<FieldCheck, kNetworkProfileFieldCount> m_checks;
};

}  // namespace mivo::pages
