#pragma once

#include <string>
#include <string_view>

// The character rules of the filtered input fields, without any widget: the character
// classes of the change check, the typed-character decision and the cleaning of pasted
// or set text. Texts are sequences of Unicode code points, so a character outside the
// phone's 8-bit set can still be named in a message.

namespace mivo::pages {

// Character class of a field's change check. Codes other than 0..4 may be set; they
// stand for Printable with '*' always included.
enum class FilterKind : int { Dial = 0, Hex = 1, Digits = 2, AlphaNum = 3, Printable = 4 };

// Control characters that a typed-character set may contain.
inline constexpr char32_t kCtrlC = 3;
inline constexpr char32_t kBackspace = 8;
inline constexpr char32_t kCtrlV = 22;
inline constexpr char32_t kCtrlX = 24;

inline constexpr std::u32string_view kDialCharacters = U"0123456789*#";
inline constexpr std::u32string_view kHexCharacters = U"*0123456789ABCDEFabcdef";
inline constexpr std::u32string_view kDigitCharacters = U"0123456789";
inline constexpr std::u32string_view kAlphaNumCharacters =
    U"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The 95 printable ASCII characters, blank to '~'.
std::u32string PrintableCharacters();

// `characters` followed by Backspace ("with Backspace").
std::u32string WithBackspace(std::u32string_view characters);
// `characters` followed by Backspace, Ctrl+C, Ctrl+X and Ctrl+V ("with the clipboard keys").
std::u32string WithClipboardKeys(std::u32string_view characters);

// The characters of a class. `star` adds '*' to Hex and Printable; codes outside 0..4
// give Printable with '*' whatever `star` says.
std::u32string ClassCharacters(FilterKind kind, bool star);

// The filter of one field. A default value filters nothing and has class Printable.
struct FilterSettings {
  std::u32string allowed;   // when not empty, the only characters typed or kept
  std::u32string excluded;  // never typed or kept
  int maxLength = 0;        // 0: no maximum
  FilterKind kind = FilterKind::Printable;
};

// Clean text: the first maxLength characters of `text` (all of it without a maximum),
// less every character outside a non-empty allowed set and every excluded one.
std::u32string CleanText(std::u32string_view text, const FilterSettings& filter);

// What the field does with one typed character.
enum class TypedAction {
  kBeep,       // refused with the warning beep; nothing changes
  kDrop,       // refused silently (at the maximum length with the caret at the end)
  kOverwrite,  // replace the selection, or the character after the caret, with it
  kProcess,    // the field handles it as usual (insert, Backspace, clipboard keys)
};

struct TypedDecision {
  TypedAction action = TypedAction::kProcess;
  // A hex field showing a masked value ('*') is emptied before the action.
  bool clearFirst = false;
};

// Decides a typed character `ch` for a field holding `text` whose selection (or caret,
// when the selection is empty) starts at `selectionStart`. With clearFirst the caller
// empties the field first; the action already applies to the emptied field. For
// kOverwrite with an empty selection the caller selects the one character after the caret.
TypedDecision DecideTyped(char32_t ch, std::u32string_view text, int selectionStart,
                          const FilterSettings& filter);

// Result of the change check: valid, or the offending characters, each once, in the
// order of their first appearance.
struct ChangeCheckResult {
  bool valid = true;
  std::u32string offending;
};

ChangeCheckResult ChangeCheck(std::u32string_view text, bool star, FilterKind kind);

// The phone's 8-bit texts are Latin-1: each byte is the code point of the same number.
std::u32string FromLatin1(std::string_view text);
// Characters above U+00FF, which an 8-bit text cannot hold, become '?'.
std::string ToLatin1(std::u32string_view text);

}  // namespace mivo::pages
