/*
 * Builds the filter of each named field: the typed-character set, the maximum length and the class
 * of its edit control, plus whether its change check runs and under which label. Three helpers
 * give the common shapes. Printable leaves the typed set empty and checks the text against
 * Printable with '*'. Typed restricts typing to a set and checks against the class with star
 * false. Plain only caps the length. Labels that carry a key number are formatted from their
 * pattern.
 */
#include "pages/filter_fields.h"

#include "pages/editor_texts.h"

namespace mivo::pages {
namespace {

// A field that takes any typed character and checks its text against Printable with '*'.
FieldFilterSpec Printable(int maxLength, std::string_view label) {
  // An empty allowed set makes DecideTyped skip its set test, so any character can be typed; the
  // change check then judges the text.
  return {{U"", U"", maxLength, FilterKind::Printable}, true, true, std::string(label)};
}

FieldFilterSpec Typed(FilterKind kind, std::u32string allowed, int maxLength, std::string label) {
  // Star false only matters for Hex and Printable. Dial keeps '*' in its class either way.
  return {{std::move(allowed), U"", maxLength, kind}, true, false, std::move(label)};
}

FieldFilterSpec Plain(int maxLength) {
  // No change check and no label: the field only limits its length.
  return {{U"", U"", maxLength, FilterKind::Printable}, false, false, {}};
}

}  // namespace

// `number` is used only by kSpeedDialKey and kWepKey; the other fields ignore it.
FieldFilterSpec FieldFilter(FilterField field, int number) {
  switch (field) {
    case FilterField::kPhoneBookName:
      return Printable(20, texts::kNameLabel);
    // The number fields also take the clipboard keys, so numbers can be copied between
    // fields; what is pasted is cleaned to the dial characters.
    case FilterField::kPhoneBookOffice:
      // With the clipboard keys added, Ctrl+C, Ctrl+X and Ctrl+V are not beeped away.
      return Typed(FilterKind::Dial, WithClipboardKeys(kDialCharacters), 23,
                   std::string(texts::kOfficeLabel));
    case FilterField::kPhoneBookHome:
      return Typed(FilterKind::Dial, WithClipboardKeys(kDialCharacters), 23,
                   std::string(texts::kHomeLabel));
    case FilterField::kPhoneBookCell:
      return Typed(FilterKind::Dial, WithClipboardKeys(kDialCharacters), 23,
                   std::string(texts::kCellLabel));
    case FilterField::kPhoneBookEmail:
      return Printable(48, texts::kEmailLabel);
    case FilterField::kSpeedDialKey:
      // Only Backspace is added here, so DecideTyped beeps at the clipboard keys. Example: number
      // 3 gives the label "Speed Button 3 Edit".
      return Typed(FilterKind::Dial, WithBackspace(kDialCharacters), 23,
                   texts::Format(texts::kSpeedButtonLabel, number));
    case FilterField::kSpeedDialImport:
      return Typed(FilterKind::Dial, WithBackspace(kDialCharacters), 23,
                   std::string(texts::kSpeedDialImportLabel));
    case FilterField::kProfileName:
      return Printable(20, texts::kProfileNameLabel);
    case FilterField::kSsid:
      return Printable(32, texts::kSsidLabel);
    case FilterField::kHexPassword:
      // The typed set begins with kHexCharacters, which makes DecideTyped refuse '*' and empty a
      // masked value before typing.
      return Typed(FilterKind::Hex, WithBackspace(kHexCharacters), 64,
                   std::string(texts::kHexPasswordLabel));
    case FilterField::kAsciiPassword: {
      // The typed set is replaced with the 95 printable ASCII characters plus Backspace. Typing
      // anything else beeps, while the change check still uses Printable with '*'.
      FieldFilterSpec spec = Printable(63, texts::kAsciiPasswordLabel);
      spec.filter.allowed = WithBackspace(PrintableCharacters());
      return spec;
    }
    case FilterField::kEapUserName:
      return Printable(32, texts::kEapUserNameLabel);
    case FilterField::kEapPassword:
      return Printable(32, texts::kEapPasswordLabel);
    case FilterField::kWepKey:
      // Starts at the 40-bit length of 10. Example: number 2 gives "WEP key 2 Edit".
      return Typed(FilterKind::Hex, WithBackspace(kHexCharacters), kWepKey40Length,
                   texts::Format(texts::kWepKeyLabel, number));
    case FilterField::kGreetingMessage:
      return Printable(15, texts::kGreetingLabel);
    case FilterField::kWelcomeMessage:
      return Printable(10, texts::kWelcomeLabel);
    case FilterField::kVdpTransmitInterval:
      // At most 6 digits; the VDP time to live below allows at most 3.
      return Typed(FilterKind::Digits, WithBackspace(kDigitCharacters), 6,
                   std::string(texts::kVdpIntervalLabel));
    case FilterField::kVdpTimeToLive:
      return Typed(FilterKind::Digits, WithBackspace(kDigitCharacters), 3,
                   std::string(texts::kVdpTtlLabel));
    case FilterField::kRingListPath:
      return Printable(127, texts::kRingListPathLabel);
    case FilterField::kNewPassword:
      // The password fields take dial characters only, up to 10, and also take the clipboard keys.
      return Typed(FilterKind::Dial, WithClipboardKeys(kDialCharacters), 10,
                   std::string(texts::kNewPasswordLabel));
    case FilterField::kVerifyNewPassword:
      return Typed(FilterKind::Dial, WithClipboardKeys(kDialCharacters), 10,
                   std::string(texts::kVerifyPasswordLabel));
    case FilterField::kLoginPassword:
    case FilterField::kAdminPassword:
      return Plain(16);
    case FilterField::kFirmwarePath:
      return Plain(127);
  }
  // Reached only for a value outside the enum. The default spec filters nothing and runs no check.
  return {};
}

}  // namespace mivo::pages
