/*
 * Parses the phone's reply lines by scanning string_views. Each reader first checks for the line
 * kind ("CNF" or "IND") and for the command word anywhere in the line, then reads from just after
 * the first occurrence of that command. Status numbers go through a clamped decimal reader and
 * texts through a trimmer, and both keep their output within kMaxText. ConfirmationStatus checks
 * the status word itself, then takes the value from ParseReply.
 */
#include "link/replies.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

namespace mivo::link {
namespace {

// Cap on every text and word handed back; longer input is cut, not rejected.
constexpr std::size_t kMaxText = 255;

bool Contains(std::string_view line, std::string_view part) {
  return line.find(part) != std::string_view::npos;
}

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  for (std::string_view candidate : words) {
    if (word == candidate) return true;
  }
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads an optional sign and the leading digits, stopping at the first other character: "12ab"
// gives 12, while "" and "-" give 0. The magnitude is clamped to INT32_MAX at each step, so the
// 64-bit sum never overflows; "-99999999999" gives -2147483647.
std::int32_t DecimalPrefix(std::string_view word) {
  std::int64_t value = 0;
  std::size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    value = value * 10 + (word[i] - '0');
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::string TrimmedRest(std::string_view rest) {
  // Only the text before the first CR or LF counts; the blanks and tabs around it are removed,
  // then the 255 cap applies.
  std::size_t end = rest.find_first_of("\r\n");
  if (end != std::string_view::npos) rest = rest.substr(0, end);
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
  return std::string(rest.substr(0, kMaxText));
}

}  // namespace

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // The cast comes first because a signed char at 0x80 or above would otherwise be negative and
    // compare below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

int MatchReply(std::string_view line, std::string_view prefix, std::string_view command) {
  std::string pattern(prefix);
  pattern += ' ';
  pattern += command;
  return Contains(line, pattern) ? 1 : 0;
}

int ParseReply(std::string_view line, std::string_view command, std::int32_t& status,
               std::string& text) {
  status = 0;
  text.clear();
  if (!Contains(line, "CNF") || command.empty() || !Contains(line, command)) return 0;
  if (IsOneOf(command, {"logout", "settimeout", "probe"})) return 1;

  // Starts right after the first occurrence of the command, which need not be the one after "CNF";
  // for "CNF login 0" rest is " 0".
  std::string_view rest = line.substr(line.find(command) + command.size());
  if (rest.size() < 2) return 0;
  if (IsOneOf(command, {"login", "import", "upload", "fwupgrade", "mode"})) {
    // Drops the separator: " 3 done" becomes "3 done", the space is at 1 and status is 3.
    rest.remove_prefix(1);
    const std::size_t space = rest.find(' ');
    status = DecimalPrefix(rest.substr(0, space));
    if (space == std::string_view::npos) return 1;
    // Only import keeps text after its status; the other status commands return 0 here with status
    // already set.
    if (command != "import") return 0;
    rest = rest.substr(space);
  } else if (!IsOneOf(command, {"getmac", "getfirmwareinfo"})) {
    return 0;
  }
  // rest starts at a separator here (the space before import's text, or the one after getmac or
  // getfirmwareinfo), which substr(1) drops.
  text = TrimmedRest(rest.substr(1));
  return 1;
}

std::optional<std::int32_t> ConfirmationStatus(std::string_view line, std::string_view command) {
  if (!Contains(line, "CNF") || command.empty() || !Contains(line, command)) return std::nullopt;
  std::string_view rest = line.substr(line.find(command) + command.size());
  if (rest.size() < 2) return std::nullopt;
  // The word runs from the separator to the next space, or to the end when find returns npos,
  // because npos - 1 makes substr take the rest; for " 12 ok" it is "12".
  std::string_view word = rest.substr(1, rest.find(' ', 1) - 1);
  if (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
  if (word.empty() ||
      !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int32_t status = 0;
  std::string text;
  // The return value is ignored: ParseReply sets status even when it returns 0 for trailing text,
  // and leaves 0 for commands it reads no status for.
  ParseReply(line, command, status, text);
  return status;
}

int ParseIndication(std::string_view line, std::string_view command, std::string& word,
                    std::string& text) {
  word.clear();
  text.clear();
  if (!Contains(line, "IND") || command.empty() || !Contains(line, command)) return 0;
  if (command != "import" && command != "upload") return 0;
  std::string_view rest = line.substr(line.find(command) + command.size());
  if (rest.size() < 2) return 0;
  rest.remove_prefix(1);
  const std::size_t space = rest.find(' ');
  if (space == std::string_view::npos) return 0;
  // For "IND upload a b", rest is "a b": word "a", text "b".
  word = std::string(rest.substr(0, std::min(space, kMaxText)));
  for (char c : rest.substr(space + 1)) {
    if (c == '\r' || c == '\n' || c == '"') continue;
    if (text.size() == kMaxText) break;
    text += c;
  }
  return 1;
}

void ParseFirmwareInfo(std::string_view text, std::string& firmware, std::string& bsp,
                       std::string& boot) {
  firmware.clear();
  bsp.clear();
  boot.clear();
  // Each part is a run of non-blank characters behind its tag; the tags follow in order,
  // separated by white space, as a scanf pattern would read them.
  auto skipSpace = [&text] {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
      text.remove_prefix(1);
  };
  auto readPart = [&text, &skipSpace](std::string_view tag, std::string& out) {
    skipSpace();
    if (text.substr(0, tag.size()) != tag) return false;
    text.remove_prefix(tag.size());
    skipSpace();
    std::size_t n = 0;
    while (n < text.size() && !std::isspace(static_cast<unsigned char>(text[n]))) ++n;
    if (n == 0) return false;
    // A part longer than 255 characters is cut, but it is consumed whole, so the next tag still
    // lines up.
    out = std::string(text.substr(0, std::min(n, kMaxText)));
    text.remove_prefix(n);
    return true;
  };
  // The && chain stops at the first missing tag, and the parts read before it stay set; "FW:1.0
  // BSP:2.0 BOOT:3.0" gives 1.0, 2.0 and 3.0.
  readPart("FW:", firmware) && readPart("BSP:", bsp) && readPart("BOOT:", boot);
}

}  // namespace mivo::link
