/*
 * Three fuzz entry points that push raw input through the phone book CSV path, the field filter
 * rules, and the ring list parser with ring tone selection. Each one checks its invariants with
 * Require, which aborts, so the fuzzer records a broken invariant as a crash. For the CSV target,
 * the input is decoded once. CheckRoundTrip then runs on the decoded text once for each of two
 * CsvRules flag combinations, comparing the check pass, the loading pass, ReadPhoneBookCsv and a
 * format-and-reload cycle against each other.
 */
#include "fuzz_entries.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pages/filter_rules.h"
#include "pages/phone_book_csv.h"
#include "pages/phone_options_rows.h"
#include "pages/ring_list.h"
#include "pages/ring_tone_list.h"
#include "settings/phone_settings.h"
#include "text/utf8.h"

namespace mivo::pages::fuzz {
namespace {

// The message goes to stderr before abort, so a crash report states which invariant broke.
void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// The check pass decides the branch. A nonzero record must appear in Read's refusal text.
// Otherwise Read must match LoadCsv, the loaded entries must obey the capacity and field limits,
// and formatting must survive a reload.
void CheckRoundTrip(std::string_view bytes, const CsvText& file, const CsvRules& rules) {
  const CsvCheck check = CheckCsv(file, rules);
  const CsvLoad read = ReadPhoneBookCsv(bytes, "fuzz.csv", rules);
  if (check.record != 0) {
    // For example, check.record 3 requires the substring "record number 3!!" somewhere in the
    // refusal.
    Require(read.refusal.find("record number " + std::to_string(check.record) + "!!") !=
                std::string::npos,
            "a refused file names its record");
    return;
  }
  const CsvEntries loaded = LoadCsv(file, rules);
  Require(read.loaded.entries == loaded.entries, "Load reads what the loading pass reads");
  // An accepted file that loads no entries must still be refused, and a file that loads entries
  // must not be.
  Require(read.refusal.empty() == !loaded.entries.empty(), "refused exactly when nothing loads");
  Require(loaded.entries.size() <= kPhoneBookCapacity, "at most 100 entries");
  for (const PhoneBookEntry& entry : loaded.entries) {
    Require(entry.HasNumber(), "every loaded entry has a number");
    for (size_t i = 0; i < entry.fields.size(); ++i) {
      // kPhoneBookMaxLength is indexed by field position, so each field has its own limit.
      Require(entry.fields[i].size() <= static_cast<size_t>(kPhoneBookMaxLength[i]),
              "fields within their maximum length");
    }
  }
  // The formatted text is wrapped as an already decoded Latin-1 CsvText, so the reload skips
  // DecodeCsvFile and tests only the check and loading passes.
  const CsvText saved{CsvStatus::kOk, CsvEncoding::kLatin1, 0, FormatCsv(loaded.entries)};
  Require(CheckCsv(saved, rules).record == 0, "a saved file passes the check");
  const CsvEntries reloaded = LoadCsv(saved, rules);
  Require(reloaded.entries == loaded.entries, "save then load gives the same entries");
  // Comparing the second format with the first shows FormatCsv output is a fixed point of load
  // then format.
  Require(FormatCsv(reloaded.entries) == saved.text, "save, load, save gives the same bytes");
}

}  // namespace

int FuzzPhoneBookCsv(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const CsvText decoded = DecodeCsvFile(bytes);
  if (decoded.status != CsvStatus::kOk) {
    // A file that fails decoding only has to be refused, and only under default rules; no round
    // trip is attempted.
    Require(!ReadPhoneBookCsv(bytes, "fuzz.csv", CsvRules{}).refusal.empty(),
            "a file that does not decode is refused");
    return 0;
  }
  // The flags {true, false} and {false, true} exercise each page's rules on the same decoded text.
  CheckRoundTrip(bytes, decoded, CsvRules{true, false});
  CheckRoundTrip(bytes, decoded, CsvRules{false, true});
  return 0;
}

int FuzzFilterRules(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // First byte: class and star; second: maximum length; the rest: the text, one
  // character per byte with the high bytes spread over the whole code space.
  const auto kind = static_cast<FilterKind>(data[0] % 6);
  // The first byte feeds kind, star, allowed and excluded together, so its bits overlap. For
  // example, 0xC5 gives kind 5, star on, class characters allowed and nothing excluded.
  const bool star = (data[0] & 0x80) != 0;
  FilterSettings filter;
  // This gives a range of 0..39; the check below treats 0 as no limit.
  filter.maxLength = data[1] % 40;
  filter.allowed = (data[0] & 0x40) != 0 ? ClassCharacters(kind, star) : std::u32string();
  filter.excluded = (data[0] & 0x20) != 0 ? U"*," : U"";
  std::u32string text;
  for (size_t i = 2; i < size; ++i) {
    // Bytes below 0xF0 become the same code point. 0xF0..0xFF become 0x100 + 0x1000*k, so 0xF0
    // gives 0x100 and 0xFF gives 0xF100.
    text += data[i] < 0xF0 ? static_cast<char32_t>(data[i]) : 0x100 + 0x1000 * (data[i] - 0xF0);
  }
  const std::u32string cleaned = CleanText(text, filter);
  Require(CleanText(cleaned, filter) == cleaned, "cleaning is idempotent");
  Require(filter.maxLength == 0 || cleaned.size() <= static_cast<size_t>(filter.maxLength),
          "cleaned text within the maximum");
  const ChangeCheckResult check = ChangeCheck(text, star, kind);
  const std::u32string members = ClassCharacters(kind, star);
  for (char32_t ch : text) {
    const bool offending = check.offending.find(ch) != std::u32string::npos;
    // For each character of the text, being listed as offending must coincide exactly with being
    // absent from the class.
    Require(offending == (members.find(ch) == std::u32string::npos), "offending = outside class");
  }
  for (size_t i = 0; i < check.offending.size(); ++i) {
    // A later occurrence of the same character would be found after index i, so each offending
    // character is listed once.
    Require(check.offending.find(check.offending[i], i + 1) == std::u32string::npos,
            "offending characters listed once");
  }
  Require(check.valid == check.offending.empty(), "valid means no offending characters");
  // The result is discarded; the call only has to run without a fault. The length argument ranges
  // 0..49 and so can exceed maxLength, for example data[1] = 45 gives 45 against a maximum of 5.
  DecideTyped(text.empty() ? U'a' : text[0], cleaned, data[1] % 50, filter);
  return 0;
}

int FuzzRingList(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  RingList list;
  const RingListParse parse = ParseRingList(file, list);
  // Length limits hold even when the parse fails, so a partly parsed list must stay within bounds.
  for (const std::string& name : list.displayNames) {
    Require(name.size() <= kRingDisplayNameLength, "display names of at most 19 characters");
  }
  for (const std::string& name : list.fileNames) {
    Require(name.size() <= kRingFileNameLength, "file names of at most 126 bytes");
    Require(text::IsValidUtf8(name), "file names are UTF-8, never cut inside a character");
  }
  if (parse.status == RingListParse::kOk) {
    // Pairing is only required after a successful parse.
    Require(list.displayNames.size() == list.fileNames.size(), "a list pairs every name");
  }
  // Every item of a list filled from the parsed entries gives an index the phone knows.
  PhoneSettings settings;
  // The working ring tone name starts as the first parsed display name, or "x" when there is none.
  settings.SetWorkingText(kRowRingToneName, list.displayNames.empty() ? "x" : list.displayNames[0]);
  // The choice starts with two built-in tones and no selection (-1).
  RingToneChoice choice{{BuiltInRingName(1), BuiltInRingName(2)}, -1};
  if (parse.status == RingListParse::kOk) {
    for (const std::string& name : list.displayNames) choice.items.push_back(name);
  }
  // "current" is appended after any parsed names, so the choice is never only built-ins.
  choice.items.push_back("current");
  std::string display;
  // Starting at -1 also applies the no-selection case. The same settings object carries state from
  // one selection to the next, and the index must stay 1..4 after each one.
  for (int i = -1; i < static_cast<int>(choice.items.size()); ++i) {
    choice.selected = i;
    ApplyRingToneSelection(&settings, "/rings/ringlist.xml", list, choice, display);
    const int index = settings.WorkingNumber(kRowRingToneIndex);
    Require(index >= 1 && index <= 4, "RingToneIndex within 1 to 4");
  }
  return 0;
}

}  // namespace mivo::pages::fuzz
