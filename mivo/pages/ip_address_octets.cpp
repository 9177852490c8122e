/*
 * Reads octet texts and dotted addresses, formats addresses, and replaces forbidden zero octets
 * with 1 according to a field's OctetRule.
 */
#include "pages/ip_address_octets.h"

#include <algorithm>

namespace mivo::pages {

// Clamping at every digit keeps the value from overflowing: "999" steps 9, 99, 255, and a
// following digit gives min(2550, 255) = 255.
std::optional<int> OctetValue(std::string_view text) {
  int value = 0;
  bool digits = false;
  for (char ch : text) {
    if (ch < '0' || ch > '9') continue;
    digits = true;
    value = std::min(value * 10 + (ch - '0'), 255);
  }
  if (!digits) return std::nullopt;
  return value;
}

std::optional<Octets> ParseAddress(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  // The slice runs from the first to the last character that is not a space or tab, so " 1.2 "
  // becomes "1.2".
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  Octets octets{};
  bool anyDigit = false;
  size_t index = 0;
  size_t start = 0;
  while (true) {
    // This test runs before each part, so a fifth part, including the empty one after a trailing
    // dot as in "1.2.3.4.", yields nullopt.
    if (index == octets.size()) return std::nullopt;  // a fifth part
    const size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    const std::optional<int> value = OctetValue(part);
    anyDigit = anyDigit || value.has_value();
    // A part without digits stores 0, and parts never reached keep 0 from the value
    // initialization, so "10.5" gives 10.5.0.0.
    octets[index++] = static_cast<uint8_t>(value.value_or(0));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // Only an address with no digit in any part is rejected, for example "...".
  if (!anyDigit) return std::nullopt;
  return octets;
}

std::string FormatAddress(const Octets& octets) {
  std::string text;
  for (size_t i = 0; i < octets.size(); ++i) {
    if (i > 0) text += '.';
    text += std::to_string(octets[i]);
  }
  return text;
}

int ApplyOctetRule(OctetRule rule, int index, int value) {
  // Nonzero values pass unchanged; only a 0 at an index the rule forbids becomes 1.
  if (value != 0) return value;
  const bool first = index == 0;
  const bool last = index == kOctetCount - 1;
  switch (rule) {
    case OctetRule::kAny:
      return value;
    case OctetRule::kFirstNonZero:
      return first ? 1 : value;
    case OctetRule::kFirstAndLastNonZero:
      return first || last ? 1 : value;
  }
  // Reached only for a rule value outside the enumerators; the value is returned unchanged.
  return value;
}

Octets ApplyOctetRule(OctetRule rule, Octets octets) {
  for (int i = 0; i < kOctetCount; ++i) {
    octets[static_cast<size_t>(i)] =
        static_cast<uint8_t>(ApplyOctetRule(rule, i, octets[static_cast<size_t>(i)]));
  }
  return octets;
}

}  // namespace mivo::pages
