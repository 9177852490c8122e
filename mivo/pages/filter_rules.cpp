/*
 * Implements the character rules: the character sets, the cleaning of text by length and then by
 * set, the decision on one typed character, the collection of the characters a change check
 * refuses, and the Latin-1 conversion. Each set test is a linear find over a short u32string.
 */
#include "pages/filter_rules.h"

#include <algorithm>

namespace mivo::pages {
namespace {

bool Contains(std::u32string_view set, char32_t ch) {
  return set.find(ch) != std::u32string_view::npos;
}

// Excludes the C0 controls below 32, DEL (127) and the C1 range 0x80–0x9F. DecideTyped uses it so
// that Backspace and control keys still reach kProcess at the maximum length.
bool IsPrintable(char32_t ch) { return ch >= 32 && ch != 127 && !(ch >= 0x80 && ch < 0xA0); }

std::u32string WithoutStar(std::u32string_view characters) {
  std::u32string result(characters);
  std::erase(result, U'*');
  return result;
}

}  // namespace

std::u32string PrintableCharacters() {
  std::u32string result;
  // Code points 32 to 126: 95 characters.
  for (char32_t ch = 32; ch <= 126; ++ch) result += ch;
  return result;
}

std::u32string WithBackspace(std::u32string_view characters) {
  std::u32string result(characters);
  result += kBackspace;
  return result;
}

std::u32string WithClipboardKeys(std::u32string_view characters) {
  std::u32string result = WithBackspace(characters);
  result += kCtrlC;
  result += kCtrlX;
  result += kCtrlV;
  return result;
}

std::u32string ClassCharacters(FilterKind kind, bool star) {
  switch (kind) {
    case FilterKind::Dial:
      return std::u32string(kDialCharacters);
    case FilterKind::Hex:
      // Hex's set begins with '*'; without star that character is erased.
      return star ? std::u32string(kHexCharacters) : WithoutStar(kHexCharacters);
    case FilterKind::Digits:
      return std::u32string(kDigitCharacters);
    case FilterKind::AlphaNum:
      return std::u32string(kAlphaNumCharacters);
    case FilterKind::Printable:
      return star ? PrintableCharacters() : WithoutStar(PrintableCharacters());
  }
  // Reached for codes outside 0..4, which are treated as Printable with '*'.
  return PrintableCharacters();
}

std::u32string CleanText(std::u32string_view text, const FilterSettings& filter) {
  // Cuts before filtering, so removed characters can leave the result shorter than the maximum.
  // Example: maxLength 3, allowed digits, "1a23" becomes "1a2", then "12".
  if (filter.maxLength > 0 && text.size() > static_cast<size_t>(filter.maxLength)) {
    text = text.substr(0, static_cast<size_t>(filter.maxLength));
  }
  std::u32string result;
  result.reserve(text.size());
  for (char32_t ch : text) {
    // An empty allowed set keeps every character; only the excluded ones are removed.
    if (!filter.allowed.empty() && !Contains(filter.allowed, ch)) continue;
    if (Contains(filter.excluded, ch)) continue;
    result += ch;
  }
  return result;
}

TypedDecision DecideTyped(char32_t ch, std::u32string_view text, int selectionStart,
                          const FilterSettings& filter) {
  TypedDecision decision;
  if (!filter.allowed.empty()) {
    if (!Contains(filter.allowed, ch)) return {TypedAction::kBeep, false};
    // Hex fields are recognised by their typed set beginning with kHexCharacters, with or without
    // the keys appended.
    if (filter.allowed.starts_with(kHexCharacters)) {
      if (ch == U'*') return {TypedAction::kBeep, false};
      if (Contains(text, U'*')) {
        // A hex field showing a masked value: typing starts a new value.
        decision.clearFirst = true;
        text = {};
        selectionStart = 0;
      }
    }
  }
  if (Contains(filter.excluded, ch)) return {TypedAction::kBeep, false};
  // At the maximum, a printable character overwrites when the selection starts inside the text and
  // is dropped otherwise. Example: maxLength 3 and text "123": typing '4' with the caret at 1
  // gives kOverwrite, and with the caret at 3 gives kDrop.
  if (filter.maxLength > 0 && text.size() >= static_cast<size_t>(filter.maxLength) &&
      IsPrintable(ch)) {
    // A negative selection start counts as 0.
    const size_t start = static_cast<size_t>(std::max(selectionStart, 0));
    decision.action = start < text.size() ? TypedAction::kOverwrite : TypedAction::kDrop;
    return decision;
  }
  decision.action = TypedAction::kProcess;
  return decision;
}

ChangeCheckResult ChangeCheck(std::u32string_view text, bool star, FilterKind kind) {
  const std::u32string members = ClassCharacters(kind, star);
  ChangeCheckResult result;
  for (char32_t ch : text) {
    // Each offending character is kept once, in the order of its first appearance. Example: Dial
    // with "a1ab" gives "ab".
    if (Contains(members, ch) || Contains(result.offending, ch)) continue;
    result.offending += ch;
  }
  result.valid = result.offending.empty();
  return result;
}

std::u32string FromLatin1(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  // Goes through unsigned char so that bytes 0x80–0xFF become U+0080–U+00FF rather than negative
  // values.
  for (char ch : text) out += static_cast<char32_t>(static_cast<unsigned char>(ch));
  return out;
}

std::string ToLatin1(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  // Characters above U+00FF cannot be held in one byte and become '?'.
  for (char32_t ch : text) out += ch <= 0xFF ? static_cast<char>(ch) : '?';
  return out;
}

}  // namespace mivo::pages
