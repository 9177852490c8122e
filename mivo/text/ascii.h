#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// Letter case of ASCII only. Setting names, option items, group names and header
// columns compare ignoring case this way; bytes outside ASCII are never folded, so the
// result does not depend on the locale a program runs in.
namespace mivo::text {

constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

// Whether `text` holds `part` (in lower case) ignoring the case of `text`.
constexpr bool ContainsLowerAscii(std::string_view text, std::string_view lowerPart) {
  if (lowerPart.size() > text.size()) return false;
  for (size_t at = 0; at + lowerPart.size() <= text.size(); ++at) {
    if (EqualIgnoringAsciiCase(text.substr(at, lowerPart.size()), lowerPart)) return true;
  }
  return false;
}

}  // namespace mivo::text
