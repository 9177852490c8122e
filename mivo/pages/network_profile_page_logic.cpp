/*
 * Backs the Network Profile tab with the profile shown (m_shown), one display text (m_texts) and
 * one change check (m_checks) per field, indexed by the NetworkProfileField value. All reads and
 * writes go to PhoneSettings working values through Row, which maps the shown profile and a
 * parameter position to a settings row. ShowProfile loads the fields and then applies the DHCP,
 * SSID type, key type and WEP encryption rules. Each choice setter writes its working number and
 * reapplies its own rule. Typed text passes through OnFieldChanged, OnFieldLeft and TakeShownText,
 * and StoreIntoDocument validates the profiles before committing them.
 */
#include "pages/network_profile_page_logic.h"

#include <utility>

#include "pages/filter_rules.h"
#include "settings/phone_settings.h"
#include "settings/settings_validation.h"

namespace mivo::pages {
namespace {

size_t Index(NetworkProfileField field) { return static_cast<size_t>(field); }

// This range test works only because kWepKey1..kWepKey4 are consecutive enumerators.
bool IsWepKey(NetworkProfileField field) {
  return field >= NetworkProfileField::kWepKey1 && field <= NetworkProfileField::kWepKey4;
}

// Each field's check is built from the label, filter kind and star flag of its filter spec.
FieldCheck CheckOf(NetworkProfileField field) {
  const FieldFilterSpec spec = NetworkProfileFieldSettings(field);
  return FieldCheck(spec.label, spec.filter.kind, spec.star);
}

// All fields in enum order; the loops that show or blank every field iterate this list.
constexpr std::array<NetworkProfileField, kNetworkProfileFieldCount> kFields = {
    NetworkProfileField::kName,        NetworkProfileField::kSsid,
    NetworkProfileField::kHexPassword, NetworkProfileField::kAsciiPassword,
    NetworkProfileField::kEapUser,     NetworkProfileField::kEapPassword,
    NetworkProfileField::kWepKey1,     NetworkProfileField::kWepKey2,
    NetworkProfileField::kWepKey3,     NetworkProfileField::kWepKey4};

// Each field, in the order of NetworkProfileField: its filter (with the WEP key's number)
// and the parameter of the profile it edits.
struct FieldPlace {
  // Which filter the field uses.
  FilterField filter;
  // The WEP key number 1..4 passed to FieldFilter; 0 for fields that are not WEP keys.
  int wepKey;
  // The parameter position within a profile, which Row turns into a settings row.
  int pos;
};
// Looked up by Index(field), so the entries must stay in enum order. The four WEP positions assume
// the key parameters follow kPosWepKey1 consecutively.
constexpr std::array<FieldPlace, kNetworkProfileFieldCount> kFieldPlaces = {{
    {FilterField::kProfileName, 0, kPosName},
    {FilterField::kSsid, 0, kPosSsid},
    {FilterField::kHexPassword, 0, kPosKeyHexPassword},
    {FilterField::kAsciiPassword, 0, kPosKeyAsciiPassword},
    {FilterField::kEapUserName, 0, kPosLeapUsername},
    {FilterField::kEapPassword, 0, kPosLeapPassword},
    {FilterField::kWepKey, 1, kPosWepKey1},
    {FilterField::kWepKey, 2, kPosWepKey1 + 1},
    {FilterField::kWepKey, 3, kPosWepKey1 + 2},
    {FilterField::kWepKey, 4, kPosWepKey1 + 3},
}};

}  // namespace

FieldFilterSpec NetworkProfileFieldSettings(NetworkProfileField field) {
  const FieldPlace& place = kFieldPlaces[Index(field)];
  return FieldFilter(place.filter, place.wepKey);
}

int NetworkProfileFieldPosition(NetworkProfileField field) {
  return kFieldPlaces[Index(field)].pos;
}

// The checks are listed in enum order because m_checks is indexed by Index(field).
NetworkProfilePageLogic::NetworkProfilePageLogic(PhoneSettings& settings)
    : m_settings(settings), m_checks{CheckOf(NetworkProfileField::kName),
                                     CheckOf(NetworkProfileField::kSsid),
                                     CheckOf(NetworkProfileField::kHexPassword),
                                     CheckOf(NetworkProfileField::kAsciiPassword),
                                     CheckOf(NetworkProfileField::kEapUser),
                                     CheckOf(NetworkProfileField::kEapPassword),
                                     CheckOf(NetworkProfileField::kWepKey1),
                                     CheckOf(NetworkProfileField::kWepKey2),
                                     CheckOf(NetworkProfileField::kWepKey3),
                                     CheckOf(NetworkProfileField::kWepKey4)} {}

int NetworkProfilePageLogic::Row(int pos) const { return ProfileRow(m_shown, pos); }

int NetworkProfilePageLogic::Number(int pos) const { return m_settings.WorkingNumber(Row(pos)); }

std::optional<int> NetworkProfilePageLogic::ActiveProfile() const {
  const int active = m_settings.WorkingNumber(kRowProfActive);
  // The upper bound is inclusive, so kNetworkProfileCount itself is a valid choice here.
  if (active >= 0 && active <= kNetworkProfileCount) return active;
  return std::nullopt;
}

const std::u32string& NetworkProfilePageLogic::FieldText(NetworkProfileField field) const {
  return m_texts[Index(field)];
}

bool NetworkProfilePageLogic::ShowsMaskedKey(NetworkProfileField field) const {
  return IsWepKey(field) && FieldText(field).find(U'*') != std::u32string::npos;
}

void NetworkProfilePageLogic::RefreshFromDocument() {
  const int profile = m_settings.WorkingNumber(kRowNetworkProfileActive);
  // Any value outside 0..kAutoProfile falls back to profile 0.
  ShowProfile(profile >= 0 && profile <= kAutoProfile ? profile : 0);
}

void NetworkProfilePageLogic::ChooseProfile(int profile) {
  m_settings.SetWorkingNumber(kRowNetworkProfileActive, profile);
  ShowProfile(profile);
}

void NetworkProfilePageLogic::ShowText(NetworkProfileField field, std::u32string text) {
  // Accept makes the text the check's last accepted text, which is what a later refused change
  // restores.
  m_checks[Index(field)].Accept(text);
  m_texts[Index(field)] = std::move(text);
}

void NetworkProfilePageLogic::ShowStoredText(NetworkProfileField field) {
  // The stored parameter is Latin-1 bytes, widened to UTF-32 for the field.
  ShowText(field, FromLatin1(m_settings.WorkingText(Row(NetworkProfileFieldPosition(field)))));
}

void NetworkProfilePageLogic::ShowProfile(int profile) {
  // m_shown must be set first, because ShowsAuto, Row and Number all read it.
  m_shown = profile;
  if (ShowsAuto()) {
    // Auto edits no profile: its disabled fields show nothing rather than some profile's
    // values.
    for (NetworkProfileField field : kFields) ShowText(field, {});
    return;
  }
  // The key type is read once so that only the password of the type in use is shown.
  const bool ascii = Number(kPosPresharedKey) == kKeyAscii;
  for (NetworkProfileField field : kFields) {
    // WEP keys are skipped here and handled by the encryption loop below.
    if (IsWepKey(field)) continue;
    ShowStoredText(field);
  }
  // Only the display of the unused password is blanked; its stored parameter is not touched here.
  ShowText(ascii ? NetworkProfileField::kHexPassword : NetworkProfileField::kAsciiPassword, {});
  // This can write a TFTP option of 0 into the working values, so merely showing a profile may
  // change settings.
  ApplyDhcpRule();
  // This runs after the stored texts are shown, so "Specify" keeps the loaded SSID and any other
  // type blanks it.
  ApplySsidTypeRule();
  for (int key = 0; key < kWepKeyCount; ++key) {
    // An encryption with key length 0 shows an empty key instead of the stored one.
    if (WepKeyLength(Number(kPosWepKey1EncryptionBit + key)) == 0)
      ShowText(WepKeyField(key), {});
    else
      ShowStoredText(WepKeyField(key));
  }
  // The keys shown above are then replaced by asterisks of the same length.
  MaskWepKeys();
}

NetworkProfileControls NetworkProfilePageLogic::Controls() const {
  NetworkProfileControls controls;
  // Auto returns the struct defaults, with profile false.
  if (ShowsAuto()) return controls;
  controls.profile = true;
  const DhcpControls dhcp = DhcpRule(Number(kPosDhcpClient) == 1, Number(kPosTftpOption) == 1);
  controls.staticAddresses = dhcp.staticAddresses;
  controls.useDhcp = dhcp.useDhcp;
  controls.tftpServer = dhcp.tftpServer;
  controls.ssid = Number(kPosSsidType) == 1;
  const bool ascii = Number(kPosPresharedKey) == kKeyAscii;
  controls.hexPassword = !ascii;
  controls.asciiPassword = ascii;
  for (int key = 0; key < kWepKeyCount; ++key) {
    controls.wepKeyLength[static_cast<size_t>(key)] =
        WepKeyLength(Number(kPosWepKey1EncryptionBit + key));
  }
  return controls;
}

void NetworkProfilePageLogic::SetActiveProfile(int value) {
  m_settings.SetWorkingNumber(kRowProfActive, value);
}

void NetworkProfilePageLogic::SetChoice(int pos, int value) {
  m_settings.SetWorkingNumber(Row(pos), value);
}

Octets NetworkProfilePageLogic::Address(int pos) const {
  return m_settings.WorkingAddress(Row(pos));
}

void NetworkProfilePageLogic::SetAddress(int pos, const Octets& address) {
  m_settings.SetWorkingAddress(Row(pos), address);
}

void NetworkProfilePageLogic::ApplyDhcpRule() {
  const DhcpControls controls = DhcpRule(Number(kPosDhcpClient) == 1, Number(kPosTftpOption) == 1);
  // When DhcpRule reports forceStatic, the TFTP option of the shown profile is written as 0.
  if (controls.forceStatic) m_settings.SetWorkingNumber(Row(kPosTftpOption), 0);
}

void NetworkProfilePageLogic::SetDhcpClient(bool checked) {
  m_settings.SetWorkingNumber(Row(kPosDhcpClient), checked ? 1 : 0);
  ApplyDhcpRule();
}

void NetworkProfilePageLogic::ChooseTftpOption(int option) {
  m_settings.SetWorkingNumber(Row(kPosTftpOption), option);
  ApplyDhcpRule();
}

void NetworkProfilePageLogic::ApplySsidTypeRule() {
  // A type other than 1 blanks only the display and keeps the stored SSID. Type 1 reloads the
  // stored SSID only when the field is empty, so text being edited survives.
  if (Number(kPosSsidType) != 1)
    ShowText(NetworkProfileField::kSsid, {});
  else if (FieldText(NetworkProfileField::kSsid).empty())
    ShowStoredText(NetworkProfileField::kSsid);
}

void NetworkProfilePageLogic::ChooseSsidType(int type) {
  m_settings.SetWorkingNumber(Row(kPosSsidType), type);
  ApplySsidTypeRule();
}

void NetworkProfilePageLogic::ChooseKeyType(int type) {
  const bool ascii = type == kKeyAscii;
  const NetworkProfileField kept =
      ascii ? NetworkProfileField::kAsciiPassword : NetworkProfileField::kHexPassword;
  const NetworkProfileField cleared =
      ascii ? NetworkProfileField::kHexPassword : NetworkProfileField::kAsciiPassword;
  // The cleared password is emptied both on screen and in its parameter. The kept one is written
  // from what its field shows, not from its stored value.
  ShowText(cleared, {});
  m_settings.SetWorkingNumber(Row(kPosPresharedKey), type);
  m_settings.SetWorkingText(Row(NetworkProfileFieldPosition(cleared)), "");
  m_settings.SetWorkingText(Row(NetworkProfileFieldPosition(kept)), ToLatin1(FieldText(kept)));
}

void NetworkProfilePageLogic::ChooseEncryption(int key, int encryption) {
  const NetworkProfileField field = WepKeyField(key);
  // Key `key` (0..3) keeps its encryption at kPosWepKey1EncryptionBit + key; the old key text is
  // dropped because its length no longer fits.
  m_settings.SetWorkingNumber(Row(kPosWepKey1EncryptionBit + key), encryption);
  ShowText(field, {});
  m_settings.SetWorkingText(Row(NetworkProfileFieldPosition(field)), "");
}

void NetworkProfilePageLogic::MaskWepKeys() {
  for (int key = 0; key < kWepKeyCount; ++key) {
    std::u32string& text = m_texts[Index(WepKeyField(key))];
    // A text that already holds '*' stays as it is. Otherwise it becomes asterisks of its length,
    // so "ABCDEF0123" shows ten asterisks and an empty key stays empty.
    if (text.find(U'*') != std::u32string::npos) continue;
    text = FromLatin1(MaskedKey(text.size()));
  }
}

bool NetworkProfilePageLogic::OnFieldChanged(NetworkProfileField field, std::u32string_view text,
                                             bool focused, MessagePort& messages) {
  // The text is recorded before the checks. An unfocused change or a masked key returns true
  // without running the check or writing the parameter.
  m_texts[Index(field)] = text;
  if (!focused || ShowsMaskedKey(field)) return true;
  FieldCheck& check = m_checks[Index(field)];
  if (check.OnChange(text, messages)) {
    // Only an accepted change reaches the working value, converted to Latin-1.
    m_settings.SetWorkingText(Row(NetworkProfileFieldPosition(field)), ToLatin1(text));
    return true;
  }
  // Refused: the field goes back to its last accepted text.
  m_texts[Index(field)] = check.LastAccepted();
  return false;
}

void NetworkProfilePageLogic::OnFieldLeft(NetworkProfileField field) {
  // Auto shows no profile, so leaving a field there writes nothing.
  if (ShowsAuto()) return;
  const bool key = IsWepKey(field);
  if (key || field == NetworkProfileField::kHexPassword) {
    const std::u32string& text = FieldText(field);
    // Empty or masked texts are skipped, so asterisks are never upper-cased into the stored key.
    if (!text.empty() && text.find(U'*') == std::u32string::npos) {
      // Only a..z change, so "ab12" is stored as "AB12" and the field is refreshed to match.
      const std::string value = ToUpperAscii(ToLatin1(text));
      // The parameter keeps what the field shows.
      m_settings.SetWorkingText(Row(NetworkProfileFieldPosition(field)), value);
      ShowText(field, FromLatin1(value));
    }
  }
  // Leaving any WEP key field masks all four.
  if (key) MaskWepKeys();
}

void NetworkProfilePageLogic::TakeShownText(NetworkProfileField field, std::u32string_view text) {
  m_texts[Index(field)] = text;
  // A masked key is not made the last accepted text, so a refused change cannot restore asterisks
  // as a key.
  if (!ShowsMaskedKey(field)) m_checks[Index(field)].Accept(text);
}

bool NetworkProfilePageLogic::StoreIntoDocument(MessagePort& messages) {
  // On failure nothing is committed and the working values remain as the user left them.
  if (!CheckNetworkProfiles(&m_settings, messages)) return false;
  m_settings.Commit(CommitGroup::kNetworkProfiles);
  return true;
}

bool NetworkProfilePageLogic::HasChanges() const { return NetworkProfilesChanged(m_settings); }

}  // namespace mivo::pages
