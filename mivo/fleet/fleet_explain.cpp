/*
 * Builds the terminal explanation of a rendered phone file. A first pass escapes each line's
 * origin and measures the widest origin in UTF-8 characters; a second pass pads every origin to
 * that width plus two blanks before the line. A line naming a security setting is shown with its
 * name only. Replacements follow under a heading, one per line, with consecutive phone book
 * replacements from the same origin and column folded into one line with a count.
 */
#include "fleet/fleet_explain.h"

#include <algorithm>

#include "changes/security_sources.h"
#include "fleet/fleet_texts.h"
#include "settings/config_line.h"
#include "settings/settings_messages.h"
#include "text/eight_bit.h"
#include "text/terminal.h"
#include "text/utf8.h"

namespace mivo::fleet {
namespace {

// The file's texts are Latin-1 and are converted before control characters are escaped.
std::string Shown(std::string_view latin1) { return text::EscapeLatin1ForTerminal(latin1); }

// An origin may be UTF-8 or Latin-1, so it is read as UTF-8 where it is valid.
std::string ShownOrigin(const std::string& origin) {
  return text::EscapeForTerminal(text::Utf8OrLatin1(origin));
}

// The line as it may be shown: a security setting by its name only.
std::string ShownLine(const std::string& text) {
  // With any security name in it, the line is shown up to its first '=', trimmed, followed by the
  // not-shown marker; without an '=', the whole trimmed line stands as the name.
  if (!changes::SecurityNamesIn(text).empty()) {
    const std::string_view name = std::string_view(text).substr(0, text.find('='));
    return Shown(TrimBlanks(name)) + std::string(texts::kSecretNotShown);
  }
  return Shown(text);
}

}  // namespace

std::string ExplainPhone(const RenderedPhone& rendered) {
  std::vector<std::string> origins;
  size_t width = 0;
  for (const SourcedLine& line : rendered.lines) {
    origins.push_back(ShownOrigin(line.Explained()));
    // The width is counted in characters, not bytes, so that origins holding multibyte characters
    // still line up.
    width = std::max(width, text::Utf8CharacterCount(origins.back()));
  }
  std::string out;
  for (size_t i = 0; i < rendered.lines.size(); ++i) {
    // With a width of 12, the origin "base.txt:11" (11 characters) gets 3 blanks before its line.
    out += origins[i] + std::string(width - text::Utf8CharacterCount(origins[i]) + 2, ' ') +
           ShownLine(rendered.lines[i].text) + "\n";
  }
  if (rendered.replacements.empty()) return out;
  out += "\n" + std::string(texts::kReplacedHeading) + "\n";
  for (size_t i = 0; i < rendered.replacements.size();) {
    const Replacement& replacement = rendered.replacements[i];
    size_t count = 1;
    if (replacement.name == "phone book") {
      // The lines one phone book layer replaced, counted together.
      while (i + count < rendered.replacements.size() &&
             rendered.replacements[i + count].name == replacement.name &&
             rendered.replacements[i + count].by.origin == replacement.by.origin &&
             rendered.replacements[i + count].by.column == replacement.by.column) {
        ++count;
      }
    }
    std::string line = "  " + Shown(replacement.name) + ": " +
                       ShownOrigin(replacement.by.Explained()) + " replaces " +
                       ShownOrigin(replacement.replaced.Explained());
    // The note counts the lines beyond the first: a group of 4 adds 3.
    if (count > 1) line += messages::Format(texts::kMoreLines, static_cast<int>(count - 1));
    out += line + "\n";
    // Moves past the whole group, so each replacement is listed once.
    i += count;
  }
  return out;
}

}  // namespace mivo::fleet
