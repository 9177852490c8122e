/*
 * Table-driven tests of the field filter rules. They cover ChangeCheck's verdict and offending
 * characters for each filter kind, CleanText's cut and filter, and DecideTyped's action for one
 * typed key. They also cover the Latin-1 conversion and FieldCheck's message and last accepted
 * text. Each case's description is streamed into its expectations, so a failure names its row.
 */
#include "pages/filter_rules.h"

#include <gtest/gtest.h>

#include "pages/field_check.h"
#include "ports/testing/fake_messages.h"
#include "text/utf8.h"

namespace mivo::pages {
namespace {

// One ChangeCheck row. The star flag says whether '*' is allowed, and offending holds the refused
// characters, each once in order of first appearance; an empty offending means valid.
struct CheckCase {
  const char* what;
  std::u32string text;
  bool star;
  FilterKind kind;
  std::u32string offending;  // empty: valid
};

TEST(ChangeCheck, ClassesAndOffendingCharacters) {
  // The last two rows pass codes outside the named kinds. These accept '*' even with star false,
  // but still refuse a tab character.
  const CheckCase cases[] = {
      {"printable with star", U"a*b", true, FilterKind::Printable, U""},
      {"printable without star", U"a*b", false, FilterKind::Printable, U"*"},
      {"blank and tilde are printable", U" ~", false, FilterKind::Printable, U""},
      {"accented letter is not", U"abc\u00e9", true, FilterKind::Printable, U"\u00e9"},
      {"hex without star", U"12*4", false, FilterKind::Hex, U"*"},
      {"hex with star", U"12*4aF", true, FilterKind::Hex, U""},
      {"hex refuses g", U"12g", true, FilterKind::Hex, U"g"},
      {"dial", U"0912*#", false, FilterKind::Dial, U""},
      {"dial refuses letters", U"12ab", false, FilterKind::Dial, U"ab"},
      {"each once, first appearance", U"x1y2x-y", false, FilterKind::Digits, U"xy-"},
      {"digits refuse star", U"1*", true, FilterKind::Digits, U"*"},
      {"alphanumeric", U"Ab9z", false, FilterKind::AlphaNum, U""},
      {"alphanumeric refuses blank", U"A b", false, FilterKind::AlphaNum, U" "},
      {"other codes always take star", U"a*", false, static_cast<FilterKind>(7), U""},
      {"other codes refuse control characters", U"a\t", false, static_cast<FilterKind>(-1), U"\t"},
  };
  for (const CheckCase& c : cases) {
    const ChangeCheckResult result = ChangeCheck(c.text, c.star, c.kind);
    // valid must agree with an empty offending string, so a result cannot be valid and still name
    // characters.
    EXPECT_EQ(result.valid, c.offending.empty()) << c.what;
    EXPECT_EQ(result.offending, c.offending) << c.what;
  }
}

// The filter lists allowed, excluded, maximum and kind, in that order. As the rows show, an empty
// allowed set and a maximum of 0 place no limit.
struct CleanCase {
  const char* what;
  std::u32string text;
  FilterSettings filter;
  std::u32string cleaned;
};

TEST(CleanText, CutsToMaximumThenDropsFilteredCharacters) {
  const std::u32string dial = WithBackspace(kDialCharacters);
  // Cutting comes before filtering. With maximum 3, "a-b-c" is cut to "a-b", and then the allowed
  // set "abc" drops '-' to give "ab", not "abc".
  const CleanCase cases[] = {
      {"pasted dial text", U"12-34*", {dial, U"", 23, FilterKind::Dial}, U"1234*"},
      {"set text past the maximum",
       std::u32string(25, U'n'),
       {U"", U"", 20, FilterKind::Printable},
       std::u32string(20, U'n')},
      {"maximum first, then the filter", U"a-b-c", {U"abc", U"", 3, FilterKind::Printable}, U"ab"},
      {"excluded characters", U"axbx", {U"", U"x", 0, FilterKind::Printable}, U"ab"},
      {"no filter keeps everything", U"a\u00e9\u20ac", {}, U"a\u00e9\u20ac"},
  };
  for (const CleanCase& c : cases) EXPECT_EQ(CleanText(c.text, c.filter), c.cleaned) << c.what;
}

struct TypedCase {
  const char* what;
  char32_t ch;
  std::u32string text;
  int caret;
  FilterSettings filter;
  TypedAction action;
  bool clearFirst;
};

TEST(DecideTyped, Table) {
  // This dial set adds Backspace but no clipboard keys, which is why Ctrl+V beeps below.
  const FilterSettings dial{WithBackspace(kDialCharacters), U"", 23, FilterKind::Dial};
  const FilterSettings ten{U"", U"", 10, FilterKind::Printable};
  const FilterSettings hex{WithBackspace(kHexCharacters), U"", 10, FilterKind::Hex};
  const FilterSettings noComma{U"", U",", 0, FilterKind::Printable};
  // At the maximum of 10, a character typed inside the text overwrites, one typed at the end is
  // dropped, and Backspace is still processed. clearFirst is set only for a hex digit typed into
  // the asterisk mask.
  const TypedCase cases[] = {
      {"letter into a dial field", U'a', U"12", 2, dial, TypedAction::kBeep, false},
      {"digit into a dial field", U'5', U"12", 2, dial, TypedAction::kProcess, false},
      {"backspace into a dial field", kBackspace, U"12", 2, dial, TypedAction::kProcess, false},
      {"ctrl+v not in the set", kCtrlV, U"12", 2, dial, TypedAction::kBeep, false},
      {"at the maximum inside the text", U'7', U"0123456789", 3, ten, TypedAction::kOverwrite,
       false},
      {"at the maximum at the end", U'7', U"0123456789", 10, ten, TypedAction::kDrop, false},
      {"backspace at the maximum", kBackspace, U"0123456789", 10, ten, TypedAction::kProcess,
       false},
      {"below the maximum", U'7', U"012345678", 9, ten, TypedAction::kProcess, false},
      {"star into a hex field", U'*', U"12", 2, hex, TypedAction::kBeep, false},
      {"hex digit into a masked value", U'A', U"**********", 10, hex, TypedAction::kProcess, true},
      {"excluded character", U',', U"", 0, noComma, TypedAction::kBeep, false},
      {"anything into an open field", U'\u00e9', U"abc", 3, {}, TypedAction::kProcess, false},
  };
  for (const TypedCase& c : cases) {
    const TypedDecision decision = DecideTyped(c.ch, c.text, c.caret, c.filter);
    EXPECT_EQ(decision.action, c.action) << c.what;
    EXPECT_EQ(decision.clearFirst, c.clearFirst) << c.what;
  }
}

// A field's characters in the phone's 8-bit text: what Latin-1 cannot hold is marked.
TEST(ToLatin1, MarksWhatLatin1CannotHold) {
  struct Case {
    const char* what;
    std::u32string characters;
    std::string latin1;
  };
  // Every character above U+00FF, including U+FFFD, turns into a single '?'.
  const Case cases[] = {
      {"ASCII", U"ring.xml", "ring.xml"},
      {"a Latin-1 letter", U"Caf\u00E9", "Caf\xE9"},
      {"beyond Latin-1", U"\u20AC5", "?5"},
      {"beyond the first plane", U"\U0001F600", "?"},
      {"what no UTF-8 text held", U"A\uFFFD", "A?"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToLatin1(c.characters), c.latin1) << c.what;
}

TEST(FieldCheck, RefusedChangeShowsTheMessageAndKeepsTheLastAcceptedText) {
  mivo::testing::FakeMessages messages;
  // The label starts the message, and the star flag lets '*' through.
  FieldCheck name("Name Edit", FilterKind::Printable, true);
  EXPECT_TRUE(name.OnChange(U"abc", messages));
  EXPECT_FALSE(name.OnChange(U"abc\u00e9", messages));
  ASSERT_EQ(messages.shown.size(), 1u);
  // The message is the label, the fixed text and the offending characters in UTF-8.
  EXPECT_EQ(messages.shown[0].text, "Name Edit : You Input the Invalidate character : \xC3\xA9");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kNone);
  // A refused change leaves the last accepted text at "abc".
  EXPECT_EQ(name.LastAccepted(), U"abc");
}

// A field that holds a character outside its class (a name read from a file) stays
// editable: only what a change brings in is judged, and removing is always accepted.
TEST(FieldCheck, OnlyWhatAChangeBringsInIsJudged) {
  struct Step {
    std::u32string_view text;
    bool accepted;
    std::string_view offending;  // UTF-8, empty when accepted
  };
  const Step steps[] = {
      {U"Zo\u00eb", true, ""},                               // as the page put it into the field
      {U"Zo\u00ebx", true, ""},                              // typed after it
      {U"Zo\u00eb", true, ""},                               // Backspace
      {U"o\u00eb", true, ""},                                // Delete at the start
      {U"Ao\u00eb", true, ""},                               // typed before it
      {U"Ao\u00eb\u00e9", false, "\xC3\xA9"},                // a new accented letter after it
      {U"A\u00e9\u00e8o\u00eb", false, "\xC3\xA9\xC3\xA8"},  // pasted in the middle
      {U"Aoo\u00eb", true, ""},                              // a letter equal to its neighbour
      {U"", true, ""},                                       // emptied
  };
  mivo::testing::FakeMessages messages;
  FieldCheck name("Name Edit", FilterKind::Printable, true);
  // Seeds the check with the first step's text, so the first OnChange brings nothing new and is
  // accepted.
  name.Accept(steps[0].text);
  for (const Step& step : steps) {
    // Cleared for each step, so each step's count covers only its own message.
    messages.shown.clear();
    EXPECT_EQ(name.OnChange(step.text, messages), step.accepted)
        << text::Utf8FromCodePoints(step.text);
    if (step.accepted) {
      EXPECT_TRUE(messages.shown.empty()) << text::Utf8FromCodePoints(step.text);
      EXPECT_EQ(name.LastAccepted(), step.text);
    } else {
      ASSERT_EQ(messages.shown.size(), 1u) << text::Utf8FromCodePoints(step.text);
      EXPECT_EQ(messages.shown[0].text,
                "Name Edit : You Input the Invalidate character : " + std::string(step.offending));
      EXPECT_EQ(name.LastAccepted(), U"Ao\u00eb");
    }
  }
}

}  // namespace
}  // namespace mivo::pages
