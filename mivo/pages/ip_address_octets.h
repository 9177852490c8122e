#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/phone_settings.h"

// The octet rules of the IP address fields, without any widget: what one octet's text
// means, what a pasted address text gives, and the fields that may not hold 0 in their
// first or last octet.

namespace mivo::pages {

inline constexpr int kOctetCount = 4;
inline constexpr int kOctetDigits = 3;

// The value of one octet's text: its decimal digits read as a number, 255 at most (a
// larger number is cut to 255); nullopt for an empty text. Characters other than digits
// are ignored, so "1a2" reads as 12.
std::optional<int> OctetValue(std::string_view text);

// The address in a pasted or set text such as "10.0.0.1": up to four parts separated by
// '.', each read as OctetValue (an empty part is 0). Nullopt when the text holds no digit
// at all or more than four parts; blanks around the text are ignored.
std::optional<Octets> ParseAddress(std::string_view text);

// "a.b.c.d" in decimal.
std::string FormatAddress(const Octets& octets);

// Which octets of a field may not be 0. A 0 there is replaced by 1.
enum class OctetRule {
  kAny,                  // every octet 0..255 (DNS servers on the tab)
  kFirstNonZero,         // subnet mask
  kFirstAndLastNonZero,  // IP address, TFTP server, gateway
};

// The octet at `index` (0..3) after the rule: 1 in place of a forbidden 0.
int ApplyOctetRule(OctetRule rule, int index, int value);
// The whole address after the rule.
Octets ApplyOctetRule(OctetRule rule, Octets octets);

}  // namespace mivo::pages
