#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "pages/ip_address_octets.h"
#include "ports/message_port.h"

namespace mivo {
class PhoneSettings;
}

// The rules of the network profile editors that need no widget: which address fields keep
// which octets, what the DHCP and SSID type choices enable, the length of a WEP key of an
// encryption, and the checks the wizard's pages run when they are stored.

namespace mivo::pages {

inline constexpr int kNetworkProfileCount = 4;
inline constexpr int kAutoProfile = 4;  // NetworkProfileActive: Prof1..Prof4, then Auto
inline constexpr int kWepKeyCount = 4;
// The row of NetworkProfileActive, the profile the tab shows.
inline constexpr int kRowNetworkProfileActive = 125;

// Encryption items of a WEP key ("None", "40 Bits", "128 Bits"), as the schema indexes them.
enum WepEncryption : int { kWepNone = 0, kWep40 = 1, kWep128 = 2 };
// The pre-shared key types.
enum PresharedKeyType : int { kKeyHex = 0, kKeyAscii = 1 };

// The octet rule of the address at position `pos` of a profile (kPosIpAddress ..
// kPosSecondaryDnsServer). `dnsLikeGateway`: the wizard's gateway page, where both DNS
// servers keep the gateway's rule.
OctetRule AddressOctetRule(int pos, bool dnsLikeGateway = false);

// What the DHCP client box and the TFTP option enable.
struct DhcpControls {
  bool staticAddresses = true;  // IP address, subnet mask, gateway, both DNS servers
  bool useDhcp = false;         // the "Use DHCP" choice
  bool tftpServer = true;       // "Primary TFTP Server :"
  bool forceStatic = false;     // the TFTP option must become Static
};
DhcpControls DhcpRule(bool dhcpClient, bool tftpByDhcp);

// The maximum length of a WEP key field for an encryption item: 10, 26, or 0 for "None"
// (the field is disabled and empty).
int WepKeyLength(int encryption);

// As many '*' as `length`: how a key field shows a stored key.
std::string MaskedKey(size_t length);

// The wizard's key field when it loses the focus: a text without '*' in upper case and,
// for "40 Bits" or "128 Bits", padded at its end with '0' to the key's length. A text
// holding '*' (still the masked value) is returned unchanged.
std::string WizardKeyText(std::string_view text, int encryption);

// Upper case of the ASCII letters.
std::string ToUpperAscii(std::string_view text);

// The wizard's WPA page check of a non-empty password of `type` for profile `profile`
// (1..4): nullopt when it may be stored, else the message to show.
std::optional<std::string> WizardPresharedKeyMessage(int type, std::string_view password,
                                                     int profile);

// True when two of the four names are equal, character for character.
bool HasDuplicateNames(const std::array<std::string, kNetworkProfileCount>& names);

// The profile the wizard's network pages configure: NetworkProfileActive as 0..3 (Auto
// and values out of range give profile 0).
int ConfiguredProfile(const PhoneSettings& settings);

// Has changes of the Network Profile tab: a working value of the four profiles, or
// Prof_Active, differs from its committed value.
bool NetworkProfilesChanged(const PhoneSettings& settings);

}  // namespace mivo::pages
