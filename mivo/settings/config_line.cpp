/*
 * Splits the settings buffer text into lines and parses each line into name, value and check
 * result. NextLine walks forward from a caller-kept position, skipping blank lines, and reports
 * where a line starts and ends, where its own line end stops and whether it is the last one.
 * ParseLine sorts a line into comment, missing '=', unknown name or a table row, and runs that
 * row's value check. LineNumberAt turns a line's start offset back into a line number for
 * messages, counting CR LF, CR and LF as one line end each.
 */
#include "settings/config_line.h"

#include <algorithm>

#include "settings/phone_settings.h"

namespace mivo {
namespace {

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool NextLine(std::string_view text, size_t& position, BufferLine& line) {
  // The text ends at the first zero byte, whatever the view's size.
  const auto atEnd = [&text](size_t at) { return at >= text.size() || text[at] == '\0'; };
  size_t at = position;
  while (!atEnd(at) && IsBreak(text[at])) ++at;
  if (atEnd(at)) {
    position = at;
    return false;
  }
  line.start = at;
  size_t end = at;
  while (!atEnd(end) && !IsBreak(text[end])) ++end;
  line.end = end;
  // Only the text is cut to kMaxLineLength; end and breakEnd still cover the whole line, so an
  // edit of the buffer replaces all of it.
  line.text.assign(text.substr(at, std::min(end - at, kMaxLineLength)));
  // One line end belongs to the line itself (CR LF, CR or LF).
  size_t breakEnd = end;
  // In "a\r\n\r\nb", line "a" gets breakEnd 3 (its own CR LF) while position moves to 5, past the
  // second pair.
  if (!atEnd(breakEnd) && text[breakEnd] == '\r') {
    ++breakEnd;
    if (!atEnd(breakEnd) && text[breakEnd] == '\n') ++breakEnd;
  } else if (!atEnd(breakEnd) && text[breakEnd] == '\n') {
    ++breakEnd;
  }
  line.breakEnd = breakEnd;
  size_t next = end;
  while (!atEnd(next) && IsBreak(text[next])) ++next;
  position = next;
  line.last = atEnd(next);
  return true;
}

int LineNumberAt(std::string_view text, size_t offset) {
  int number = 1;
  offset = std::min(offset, text.size());
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++number;
    } else if (text[i] == '\r') {
      ++number;
      if (i + 1 < offset && text[i + 1] == '\n') ++i;
    }
  }
  return number;
}

int ParseLine(std::string_view line, const PhoneSettings& settings, ParsedSettingLine& parsed) {
  // Field by field, so that a caller reading many lines into one object reuses the
  // room its texts took.
  parsed.code = 0;
  parsed.kind = 0;
  parsed.name.clear();
  parsed.value.clear();
  parsed.itemIndex = 0;
  parsed.security = false;
  // A line is a comment only when '#' is its very first character; a blank before it sends the
  // line on to the '=' search.
  if (!line.empty() && line.front() == '#') {
    parsed.name = TrimBlanks(line);
    return kParseComment;
  }
  const size_t equal = line.find('=');
  if (equal == std::string_view::npos) {
    parsed.code = kCheckNoEqualSign;
    parsed.name = TrimBlanks(line);
    return kParseNoRow;
  }
  // The split is at the first '=', so " Ssid = a=b " gives name "Ssid" and value "a=b".
  parsed.name = TrimBlanks(line.substr(0, equal));
  parsed.value = TrimBlanks(line.substr(equal + 1));
  const int row = settings.FindParameter(parsed.name);
  if (row < 0) {
    parsed.code = kCheckUnknownName;
    return kParseNoRow;
  }
  const SettingParameter& parameter = settings.Parameter(row);
  // The security flag follows the table's name of the row, not the spelling the line used.
  parsed.security = PhoneSettings::IsSecuritySetting(parameter.Name());
  parsed.kind = parameter.kind;
  const CheckResult check = settings.CheckValue(row, parsed.value);
  parsed.code = check.code;
  parsed.itemIndex = check.itemIndex;
  return row;
}

}  // namespace mivo
