/*
 * Escapes text for a terminal. AppendEscaped copies runs of printable ASCII whole and decodes
 * anything else one UTF-8 character at a time, choosing a named escape, a \xHH escape or the
 * character's own bytes. EscapeForTerminal and QuotedForTerminal differ only in the quote flag and
 * the surrounding quotes. The Latin-1 form converts to UTF-8 first, so its bytes 0x80 to 0x9F come
 * out as \x80 to \x9F.
 */
#include "text/terminal.h"

#include "text/eight_bit.h"
#include "text/utf8.h"

namespace mivo::text {
namespace {

void AppendHex(std::string& out, unsigned value) {
  // Upper-case digits, so ESC (0x1B) is written as \x1B.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[(value >> 4) & 0x0F];
  out += kDigits[value & 0x0F];
}

bool IsControl(char32_t point) { return point < 0x20 || (point >= 0x7F && point <= 0x9F); }

// Appends `utf8` escaped; with `quote`, also \" and \\.
// Printable ASCII that stays as it is.
bool IsPlain(char c, bool quote) {
  return c >= 0x20 && c < 0x7F && !(quote && (c == '"' || c == '\\'));
}

void AppendEscaped(std::string& out, std::string_view utf8, LineBreaks lineBreaks, bool quote) {
  for (std::size_t at = 0; at < utf8.size();) {
    // Most texts are plain ASCII: such a run goes in whole.
    std::size_t plainEnd = at;
    while (plainEnd < utf8.size() && IsPlain(utf8[plainEnd], quote)) ++plainEnd;
    if (plainEnd > at) {
      out.append(utf8.substr(at, plainEnd - at));
      at = plainEnd;
      continue;
    }
    const Utf8Character character = DecodeUtf8At(utf8, at);
    // A byte that starts no well-formed character is escaped on its own, and the scan moves one
    // byte on to try the next byte afresh.
    if (character.length == 0) {
      AppendHex(out, static_cast<unsigned char>(utf8[at++]));
      continue;
    }
    const char32_t point = character.point;
    if (lineBreaks == LineBreaks::kKeep && (point == '\n' || point == '\t')) {
      out += static_cast<char>(point);
    } else if (lineBreaks == LineBreaks::kKeep && point == '\r' && at + 1 < utf8.size() &&
               utf8[at + 1] == '\n') {
      // The CR of a CR LF line end: the LF after it ends the line.
    } else if (point == '\n') {
      out += "\\n";
    } else if (point == '\r') {
      // A CR that is not followed by LF is escaped in both modes.
      out += "\\r";
    } else if (point == '\t') {
      out += "\\t";
    } else if (IsControl(point)) {
      AppendHex(out, static_cast<unsigned>(point));
    } else if (quote && (point == '"' || point == '\\')) {
      out += '\\';
      out += static_cast<char>(point);
    } else {
      // Printable non-ASCII characters are copied as their bytes, so the output stays well-formed
      // UTF-8.
      out.append(utf8.substr(at, character.length));
    }
    at += character.length;
  }
}

}  // namespace

std::string EscapeForTerminal(std::string_view utf8, LineBreaks lineBreaks) {
  std::string out;
  out.reserve(utf8.size());
  AppendEscaped(out, utf8, lineBreaks, false);
  return out;
}

std::string EscapeLatin1ForTerminal(std::string_view latin1, LineBreaks lineBreaks) {
  return EscapeForTerminal(Utf8FromLatin1(latin1), lineBreaks);
}

std::string QuotedForTerminal(std::string_view utf8) {
  std::string out = "\"";
  AppendEscaped(out, utf8, LineBreaks::kEscape, true);
  out += '"';
  return out;
}

}  // namespace mivo::text
