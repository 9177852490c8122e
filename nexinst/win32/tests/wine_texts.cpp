/*
 * Turns the texts a Wine test run leaves behind into forms that can be compared line for line.
 * Registry text goes through a chain: RegeditExportAsRegedit4 turns a UTF-16 regedit export into
 * narrow REGEDIT4 text, RegLines parses that into a sorted set of canonical value lines, and
 * Difference keeps the lines missing from a baseline set. ScenarioKeys picks the outermost keys
 * that scenario texts name. The remaining helpers unescape debug-string traces in stderr, put a
 * marker in place of the Windows root, and map system settings to Wine version and locale names.
 */
#include "wine_texts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "reg_text.h"
#include "text.h"

namespace nexinst::wine {

// Returns the text unchanged for an empty pattern, since an empty match would be found at the same
// position forever.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
    text.replace(pos, from.size(), to);
    // Searching resumes after the inserted text, so a replacement that contains the pattern is not
    // expanded again: ReplaceAll("aa", "a", "aa") gives "aaaa" and stops.
    pos += to.size();
  }
  return text;
}

// Only CR LF pairs are changed; a lone CR stays in the text.
std::string WithoutCarriageReturns(std::string text) {
  return ReplaceAll(std::move(text), "\r\n", "\n");
}

// Splits at '\n' only; a final newline adds no empty entry, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string RegeditExportAsRegedit4(const std::string& raw) {
  std::string text;
  // Skips a leading FF FE byte-order mark; the rest is read as little-endian UTF-16 code units.
  size_t start = raw.size() >= 2 && uint8_t(raw[0]) == 0xFF && uint8_t(raw[1]) == 0xFE ? 2 : 0;
  // A trailing odd byte is dropped, because the loop needs both bytes of a unit.
  for (size_t i = start; i + 1 < raw.size(); i += 2) {
    unsigned code = uint8_t(raw[i]) | (uint8_t(raw[i + 1]) << 8);
    // Units above 0xFF become '?', so only Latin-1 characters survive the narrowing.
    text += code < 0x100 ? static_cast<char>(code) : '?';
  }
  text = WithoutCarriageReturns(text);
  // Join continued hex lists.
  text = ReplaceAll(text, "\\\n  ", "");
  // By now each value is on one line, because the export's backslash, newline and two-space indent
  // continuations were removed just above.
  std::string out;
  for (std::string line : Lines(text)) {
    // The Unicode header is replaced so the result reads as REGEDIT4 text.
    if (line.starts_with("Windows Registry Editor Version")) line = "REGEDIT4";
    for (const char* kind : {"=hex(1):", "=hex(2):", "=hex(7):"}) {
      size_t at = line.find(kind);
      // Key header lines are left alone even if the key name contains one of these markers.
      if (at == std::string::npos || line.starts_with("[")) continue;
      std::string list = line.substr(at + std::strlen(kind));
      std::vector<std::string> bytes;
      std::istringstream in(list);
      for (std::string byte; std::getline(in, byte, ',');) bytes.push_back(byte);
      std::string narrow;
      // Keeps every other byte, the low byte of each UTF-16 unit: "41,00,42,00,00,00" becomes
      // "41,42,00".
      for (size_t b = 0; b < bytes.size(); b += 2) narrow += (narrow.empty() ? "" : ",") + bytes[b];
      line = line.substr(0, at + std::strlen(kind)) + narrow;
    }
    out += line + "\n";
  }
  return out;
}

namespace {

// String types print as quoted text with their type number, 4-byte DWORDs as eight hex digits (255
// gives "dword:000000ff"), and anything else, including a DWORD of another size, as
// comma-separated hex bytes with its type number.
std::string Canonical(const nexinst::RegValue& value) {
  char buffer[16];
  if (value.type == nexinst::kRegSz || value.type == nexinst::kRegExpandSz) {
    return "sz(" + std::to_string(value.type) + "):\"" + value.AsText() + "\"";
  }
  if (value.type == nexinst::kRegDword && value.data.size() == 4) {
    std::snprintf(buffer, sizeof(buffer), "%08x", *value.AsDword());
    return std::string("dword:") + buffer;
  }
  std::string out = "hex(" + std::to_string(value.type) + "):";
  for (size_t i = 0; i < value.data.size(); ++i) {
    std::snprintf(buffer, sizeof(buffer), "%s%02x", i ? "," : "", value.data[i]);
    out += buffer;
  }
  return out;
}

// One line per value, and one per key that has neither values nor subkeys.
// Key paths are upper-cased: the registry keeps the case a key was created
// with, and Wine's own keys ("Software", "System") differ from the names the
// scenarios write.
void Flatten(const nexinst::RegKey& key, const std::string& path, std::set<std::string>& lines) {
  std::string upper = nexinst::ToUpper(path);
  for (const auto& [name, value] : key.values()) {
    // The unnamed default value is written as @, the way REGEDIT4 text writes it.
    lines.insert(upper + " | " + (name.empty() ? "@" : "\"" + name + "\"") + "=" +
                 Canonical(value));
  }
  // The top key, whose path is empty, never gets an "(empty)" line of its own.
  if (key.values().empty() && key.children().empty() && !path.empty())
    lines.insert(upper + " | (empty)");
  for (const auto& child : key.children()) {
    // Top-level children start their path without a leading backslash.
    Flatten(*child, path.empty() ? child->name : path + "\\" + child->name, lines);
  }
}

}  // namespace

// Empty text gives an empty set without parsing and leaves `error` untouched; `error` is only
// written when parsing fails, as "line N: reason".
std::set<std::string> RegLines(const std::string& regedit4, std::string* error) {
  std::set<std::string> lines;
  if (regedit4.empty()) return lines;
  nexinst::RegTextError parse_error;
  std::unique_ptr<nexinst::RegKey> top = nexinst::ParseRegText(regedit4, &parse_error);
  if (!top) {
    *error = "line " + std::to_string(parse_error.line) + ": " + parse_error.reason;
    return lines;
  }
  Flatten(*top, "", lines);
  return lines;
}

// Collects every "[HKEY_...]" header, then keeps a key only if no other header is its parent and
// no equal key was kept before. Both checks ignore case, and the first spelling wins. For
// [HKEY_LOCAL_MACHINE\Software\A] and [HKEY_LOCAL_MACHINE\SOFTWARE\A\B], only the first is
// returned.
std::vector<std::string> ScenarioKeys(const std::vector<std::string>& texts) {
  std::vector<std::string> keys;
  for (const std::string& text : texts) {
    for (const std::string& line : Lines(WithoutCarriageReturns(text))) {
      if (line.starts_with("[HKEY_") && line.ends_with("]")) {
        keys.push_back(line.substr(1, line.size() - 2));
      }
    }
  }
  std::vector<std::string> roots;
  for (const std::string& key : keys) {
    std::string upper = nexinst::ToUpper(key);
    bool below = std::any_of(keys.begin(), keys.end(), [&](const std::string& other) {
      // The appended backslash keeps "...\AB" from counting as below "...\A".
      return nexinst::ToUpper(other) != upper && upper.starts_with(nexinst::ToUpper(other) + "\\");
    });
    bool seen = std::any_of(roots.begin(), roots.end(),
                            [&](const std::string& r) { return nexinst::ToUpper(r) == upper; });
    if (!below && !seen) roots.push_back(key);
  }
  return roots;
}

// The set is iterated in order, so the result lists lines sorted.
std::string Difference(const std::set<std::string>& lines, const std::set<std::string>& baseline) {
  std::string out;
  for (const std::string& line : lines) {
    if (!baseline.contains(line)) out += line + "\n";
  }
  return out;
}

// Lines without the marker are copied with a newline. For a marker line, the text between the
// opening quote and the last quote is unescaped and added with no newline, because the traced text
// carries its own line breaks.
std::string DebuggerOutputAndStderr(const std::string& raw) {
  static const std::string kMarker = ":warn:debugstr:OutputDebugStringA \"";
  std::string out;
  for (const std::string& line : Lines(WithoutCarriageReturns(raw))) {
    size_t at = line.find(kMarker);
    if (at == std::string::npos) {
      out += line + "\n";
      continue;
    }
    std::string body = line.substr(at + kMarker.size());
    size_t close = body.rfind('"');
    if (close != std::string::npos) body.resize(close);
    for (size_t i = 0; i < body.size(); ++i) {
      // A backslash that ends the body is kept literally.
      if (body[i] != '\\' || i + 1 == body.size()) {
        out += body[i];
        continue;
      }
      char c = body[++i];
      if (c == 'n')
        out += '\n';
      else if (c == 'r')
        out += '\r';
      else if (c == 't')
        out += '\t';
      else if (c == 'x' && i + 2 < body.size()) {
        out += static_cast<char>(std::stoi(body.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else
        out += c;
    }
  }
  return out;
}

// The root is matched case-sensitively. After each $ROOT, backslashes become '/' up to a blank,
// ']', a quote or a newline: with root C:\wine, "C:\wine\sys\a.dll]" becomes "$ROOT/sys/a.dll]".
std::string WithRootMarker(const std::string& text, const std::string& windows_root) {
  std::string out = ReplaceAll(text, windows_root, "$ROOT");
  for (size_t pos = out.find("$ROOT"); pos != std::string::npos; pos = out.find("$ROOT", pos + 1)) {
    // Starts five characters on, just past "$ROOT".
    for (size_t i = pos + 5;
         i < out.size() && std::string(" ]\"'\n").find(out[i]) == std::string::npos; ++i) {
      if (out[i] == '\\') out[i] = '/';
    }
  }
  return out;
}

std::string WineVersion(const nexinst::ProfileFile& system) {
  std::string family = system.Get("System", "Family");
  std::string version = system.Get("System", "Version");
  // A missing Version counts as 5.1, which the table below maps to "winxp".
  if (version.empty()) version = "5.1";
  // For the 9x family, versions other than 4.0 and 4.90 all map to win98.
  if (nexinst::EqualsNoCase(family, "9x")) {
    if (version == "4.0") return "win95";
    if (version == "4.90") return "winme";
    return "win98";
  }
  static const std::map<std::string, std::string> kNt = {
      {"4.0", "nt40"}, {"5.0", "win2k"}, {"5.1", "winxp"}, {"5.2", "win2003"}, {"6.0", "vista"},
      {"6.1", "win7"}, {"6.2", "win8"},  {"6.3", "win81"}, {"10.0", "win10"}};
  auto it = kNt.find(version);
  // An NT version missing from the table falls back to "win10".
  return it == kNt.end() ? "win10" : it->second;
}

std::string LocaleFor(const std::string& lang_id) {
  static const std::map<unsigned long, std::string> kLocales = {
      {0x0409, "en_US"}, {0x0809, "en_GB"}, {0x0C0C, "fr_CA"}, {0x040C, "fr_FR"},
      {0x1009, "en_CA"}, {0x0411, "ja_JP"}, {0x0407, "de_DE"}, {0x0410, "it_IT"}};
  // strtoul with base 0 reads "0x0C0C" as hex and plain digits as decimal. An empty id means
  // 0x0409, so it gives "en_US.UTF-8".
  unsigned long id = lang_id.empty() ? 0x0409 : std::strtoul(lang_id.c_str(), nullptr, 0);
  auto it = kLocales.find(id);
  return it == kLocales.end() ? std::string() : it->second + ".UTF-8";
}

}  // namespace nexinst::wine
