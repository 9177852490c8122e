/*
 * Pure rules of the network profiles: the octet rule for each address parameter, the enable states
 * implied by the DHCP and TFTP choices, the WEP key lengths, key masking, upper-casing and
 * padding, pre-shared key length messages, duplicate profile names, the configured profile, and
 * change detection against committed values.
 */
#include "pages/network_profile_rules.h"

#include <algorithm>

#include "settings/phone_settings.h"
#include "settings/settings_messages.h"

namespace mivo::pages {
namespace {

// A hex pre-shared key must have exactly this many characters; an ASCII key must have 8..63.
constexpr size_t kHexPasswordLength = 64;
constexpr size_t kAsciiPasswordMin = 8;
constexpr size_t kAsciiPasswordMax = 63;

}  // namespace

// The DNS server positions follow the gateway rule only when dnsLikeGateway is set; any other
// position allows every octet.
OctetRule AddressOctetRule(int pos, bool dnsLikeGateway) {
  switch (pos) {
    case kPosIpAddress:
    case kPosPrimaryTftpServer:
    case kPosPrimaryGateway:
      return OctetRule::kFirstAndLastNonZero;
    case kPosSubnetMask:
      return OctetRule::kFirstNonZero;
    case kPosPrimaryDnsServer:
    case kPosSecondaryDnsServer:
      return dnsLikeGateway ? OctetRule::kFirstAndLastNonZero : OctetRule::kAny;
    default:
      return OctetRule::kAny;
  }
}

DhcpControls DhcpRule(bool dhcpClient, bool tftpByDhcp) {
  // With DHCP off, the first three values are fixed and the fourth follows tftpByDhcp. With DHCP
  // on, the third is the negation of tftpByDhcp and the fourth is false.
  if (!dhcpClient) return {true, false, true, tftpByDhcp};
  return {false, true, !tftpByDhcp, false};
}

// Encryption values other than kWep40 and kWep128 give 0, which the page treats as "None".
int WepKeyLength(int encryption) {
  switch (encryption) {
    case kWep40:
      return 10;
    case kWep128:
      return 26;
    default:
      return 0;
  }
}

std::string MaskedKey(size_t length) { return std::string(length, '*'); }

std::string ToUpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return upper;
}

// Text containing '*' is returned untouched. Otherwise it is upper-cased and padded on the right
// with '0' to the key length, without being cut when it is longer, so "ab" under kWep40 becomes
// "AB00000000".
std::string WizardKeyText(std::string_view text, int encryption) {
  if (text.find('*') != std::string_view::npos) return std::string(text);
  std::string key = ToUpperAscii(text);
  const size_t length = static_cast<size_t>(WepKeyLength(encryption));
  if (key.size() < length) key.append(length - key.size(), '0');
  return key;
}

std::optional<std::string> WizardPresharedKeyMessage(int type, std::string_view password,
                                                     int profile) {
  // An empty password produces no message for either key type.
  if (password.empty()) return std::nullopt;
  if (type == kKeyHex) {
    if (password.size() == kHexPasswordLength) return std::nullopt;
    return messages::Format(messages::kHexFormat, profile, static_cast<int>(kHexPasswordLength));
  }
  if (password.size() >= kAsciiPasswordMin && password.size() <= kAsciiPasswordMax)
    return std::nullopt;
  return messages::Format(messages::kAsciiFormat, profile, static_cast<int>(kAsciiPasswordMin),
                          static_cast<int>(kAsciiPasswordMax));
}

// Each pair is compared once, so two empty names also count as duplicates.
bool HasDuplicateNames(const std::array<std::string, kNetworkProfileCount>& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    for (size_t j = i + 1; j < names.size(); ++j) {
      if (names[i] == names[j]) return true;
    }
  }
  return false;
}

int ConfiguredProfile(const PhoneSettings& settings) {
  const int value = settings.WorkingNumber(kRowNetworkProfileActive);
  // Only 0..kNetworkProfileCount-1 is valid here; anything else gives profile 0.
  return value >= 0 && value < kNetworkProfileCount ? value : 0;
}

bool NetworkProfilesChanged(const PhoneSettings& settings) {
  // Every row from 0 through kRowProfActive inclusive is compared as text, so the profile rows
  // must be numbered before and up to kRowProfActive.
  for (int row = 0; row <= kRowProfActive; ++row) {
    if (settings.WorkingValueText(row) != settings.CommittedValueText(row)) return true;
  }
  return false;
}

}  // namespace mivo::pages
