/*
 * Holds the message templates of the fleet commands as string_view constants: inventory problems,
 * rendering, render --explain, the fleet form of plan, validate notes and the secrets file. Each
 * group says which prefix its messages follow; the caller adds that prefix, and each printf-style
 * %s or %d is filled by mivo::messages::Format in the order it appears. The inventory messages are
 * the ones ReadInventory and its Reader report, so their placeholders take the column header as
 * written, an escaped cell, a MAC as NormalizeMac writes it or a line number.
 */
#pragma once

#include <string_view>

// The words of the inventory, the rendering and the bench report. printf-style
// placeholders are filled with mivo::messages::Format.
namespace mivo::fleet::texts {

// The inventory file; each message follows "INV:" or "INV:ROW: ".
inline constexpr std::string_view kEmpty = "the inventory is empty";
// Reported when DecodeCsvBytes, given kMaxInventorySize (1 << 20 bytes), returns its too-large
// status; the message carries no line.
inline constexpr std::string_view kTooLarge = "larger than 1 MiB";
inline constexpr std::string_view kUtf16 = "UTF-16; save the spreadsheet as CSV (UTF-8)";
inline constexpr std::string_view kNotUtf8 =
    "not UTF-8 although the file begins with a UTF-8 byte order mark";
// Reported at the header row's line but filed as an error of the whole file, and reading stops at
// the header.
inline constexpr std::string_view kNoMacColumn = "no MAC column in the header row";
inline constexpr std::string_view kColumnTwice = "column %s: named twice";
inline constexpr std::string_view kUnknownColumn =
    "column %s: unknown column (neither MAC, Group, PhoneBook, RingList nor a setting)";
inline constexpr std::string_view kPhoneBookColumn =
    "column %s: phone book entries come from a PhoneBook column (a phone book CSV file)";
inline constexpr std::string_view kStatusColumn =
    "column %s: a status line of the phone, not a setting";
// Both quote messages are reported at the record's line; before the header row they end the read,
// after it only that record is skipped.
inline constexpr std::string_view kQuoteNotClosed = "a quoted cell is not closed";
inline constexpr std::string_view kTextAfterQuote =
    "text after the closing quote of a quoted cell (a quote inside a cell is written twice)";
inline constexpr std::string_view kLineBreakInCell =
    "column %s: the cell holds a line break; a cell of the inventory is one line";
// The first %d counts cells up to the last non-empty one, the second the header's columns: with
// three columns, the row "a,b,c,,d,," gives "5 cells, the header row names 3 columns".
inline constexpr std::string_view kTooManyCells = "%d cells, the header row names %d columns";
inline constexpr std::string_view kNoMac = "no MAC address";
inline constexpr std::string_view kBadMac = "column MAC: \"%s\" is no MAC address";
// %s is the normalized MAC and %d the line of the first row that had it, so the later row is the
// one refused.
inline constexpr std::string_view kMacTwice = "MAC %s: also in row %d";
inline constexpr std::string_view kNotLatin1 =
    "column %s: holds a character the phone cannot hold (only Latin-1)";
// The second %s is the code point as "U+" and at least four hex digits, e.g. a BEL gives "U+0007"
// and 0x85 gives "U+0085".
inline constexpr std::string_view kControlCharacter =
    "column %s: holds the control character %s, which the phone cannot hold";
inline constexpr std::string_view kBadGroup = "column Group: \"%s\" cannot name a file";
// The second %s is the reason messages::CheckProblemText gives for the check's code, so a cell is
// refused in the words the export check uses for its line.
inline constexpr std::string_view kColumnError = "column %s: %s";

// Rendering.
inline constexpr std::string_view kNoGroupDir = "group %s: no --group-dir given";
inline constexpr std::string_view kGroupUnreadable = "group %s: %s cannot be read";
inline constexpr std::string_view kFileUnreadable = "column %s: %s cannot be read";
// %d is the rendered file's size in bytes, compared with the limit written in the text.
inline constexpr std::string_view kRenderedTooLarge =
    "the rendered file is %d bytes, more than a configuration file holds (30719)";
inline constexpr std::string_view kNotInInventory = "%s: not in the inventory";
// render --explain.
inline constexpr std::string_view kSecretNotShown = " (a security setting: value not shown)";
inline constexpr std::string_view kReplacedHeading = "Replaced:";
inline constexpr std::string_view kMoreLines = " and %d more lines";
// The fleet form of plan.
inline constexpr std::string_view kPlanBasedOn = "based on ";
inline constexpr std::string_view kPlanRevision = "revision %d of %s";
inline constexpr std::string_view kPlanNeverSeen = "new (never seen)";
inline constexpr std::string_view kPlanErrors = "not planned: its file has errors";
inline constexpr std::string_view kPlanRecapErrors = "errors";
inline constexpr std::string_view kPlanOpenProfiles =
    "An export would be refused: profiles %s would be left with the default security settings";
inline constexpr std::string_view kPlanRecap = "Recap:";
inline constexpr std::string_view kPlanTotals =
    "%d phones: %d with changes, %d unchanged, %d never seen, %d with errors; %d would lower "
    "security";
// Notes of validate.
inline constexpr std::string_view kGroupLineReplaced =
    "%s: note: every phone of group %s (%d) replaces %s, e.g. %s; a change of this line "
    "reaches no phone";

// The secrets file of a fleet; each message follows "SECRETS:LINE: ".
inline constexpr std::string_view kBadSection =
    "a section is [MAC] or [group NAME], with a MAC address of 12 hex digits";
// %s is the section as written and %d the line of its first appearance.
inline constexpr std::string_view kSectionTwice = "section %s: also at line %d";
inline constexpr std::string_view kSettingTwice = "%s: set twice in one section (also at line %d)";
inline constexpr std::string_view kGroupSectionUnmatched =
    "section %s: no phone of the inventory is in this group";
inline constexpr std::string_view kMacSectionUnmatched =
    "section %s: no phone of the inventory has this MAC address";

}  // namespace mivo::fleet::texts
