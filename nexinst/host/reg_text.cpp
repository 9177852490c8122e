/*
 * Reads and writes the REGEDIT4 text form of a RegKey tree. ParseRegText runs a one-shot Parser
 * that walks the text line by line: the first non-comment line must be the header, section lines
 * move the current key, creating its path under a fresh top key, and value lines store into that
 * key, with hex lists allowed to pull in continuation lines. WriteRegText walks the tree depth
 * first with an explicit stack and emits a section for each key that has values or no subkeys, so
 * every key comes back when the output is parsed again.
 */
#include "reg_text.h"

#include <cctype>
#include <cstdio>

namespace nexinst {

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
// Width at which hex lists wrap: WriteValue breaks after the comma that takes the line past it, so
// a wrapped line ends just past 76 characters, before its backslash.
constexpr size_t kHexLineWidth = 76;

// The value of one hex digit, -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Holds the unread text and builds into m_top; one Parser serves one Parse call, since NextLine
// consumes m_text and Parse moves m_top out.
class Parser {
 public:
  Parser(std::string_view text, RegTextError* error) : m_text(text), m_error(error) {}

  std::unique_ptr<RegKey> Parse();

 private:
  bool NextLine(std::string_view& line);
  bool Fail(std::string reason);
  bool ParseSection(std::string_view line);
  bool ParseValueLine(std::string_view line);
  bool ParseQuoted(std::string_view& rest, std::string& out);
  bool ParseData(std::string_view data, RegValue& value);
  bool ParseHexList(std::string_view list, std::vector<uint8_t>& out);

  std::string_view m_text;
  RegTextError* m_error;
  // Count of lines taken so far, so Fail reports the line last read, which for a continued hex
  // list is its last line.
  int m_line = 0;
  std::unique_ptr<RegKey> m_top = std::make_unique<RegKey>();
  // Key that value lines go into; it stays null until the first section, which makes a value line
  // before any section an error.
  RegKey* m_key = nullptr;
};

// Splits off the next line at '\n' and drops one trailing '\r', so CRLF and LF files read the
// same; a last line without a newline is still returned, and an empty m_text ends the caller's
// loop.
bool Parser::NextLine(std::string_view& line) {
  if (m_text.empty()) return false;
  size_t end = m_text.find('\n');
  line = m_text.substr(0, end);
  m_text.remove_prefix(end == std::string_view::npos ? m_text.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  ++m_line;
  return true;
}

// Records the line and reason when the caller asked for them and always returns false, so each
// step can end with return Fail(...).
bool Parser::Fail(std::string reason) {
  if (m_error) *m_error = RegTextError{m_line, std::move(reason)};
  return false;
}

std::unique_ptr<RegKey> Parser::Parse() {
  std::string_view line;
  bool header = false;
  while (NextLine(line)) {
    // Blank and ';' lines are skipped everywhere, including before the header.
    if (line.empty() || line.front() == ';') continue;
    bool ok = true;
    if (!header) {
      // Fail returns false, so ok holds only for an exact, case-sensitive REGEDIT4 line; header is
      // set either way because a failure returns at once.
      ok = line == kHeader || Fail("expected REGEDIT4");
      header = true;
    } else if (line.front() == '[') {
      ok = ParseSection(line);
    } else {
      ok = ParseValueLine(line);
    }
    // On any failure the partly built tree stays in m_top and is freed with the Parser; the caller
    // gets only nullptr.
    if (!ok) return nullptr;
  }
  if (!header) {
    Fail("expected REGEDIT4");
    return nullptr;
  }
  return std::move(m_top);
}

bool Parser::ParseSection(std::string_view line) {
  // The line is non-empty and starts with '[', so a lone '[' fails this check as well.
  if (line.back() != ']') return Fail("section without ']'");
  std::string_view path = line.substr(1, line.size() - 2);
  if (!path.empty() && path.front() == '-') return Fail("key deletion is not accepted");
  // SplitKeyPath drops empty names, so doubled or trailing backslashes add no level, and the depth
  // count includes the hive.
  std::vector<std::string_view> parts = SplitKeyPath(path);
  if (parts.empty()) return Fail("empty key path");
  if (parts.size() > kMaxKeyDepth) {
    return Fail("key nested deeper than " + std::to_string(kMaxKeyDepth) + " levels");
  }
  // Each section starts again from the top key; ChildOrNew matches names ignoring case, so a
  // repeated or differently cased section reopens the same key.
  m_key = m_top.get();
  for (std::string_view part : parts) m_key = &m_key->ChildOrNew(part);
  return true;
}

// Consumes from the opening quote through the closing one and leaves rest just after it; a
// backslash takes the next character literally and no other escapes exist. Example: for the text
// "a\"b"=1, out becomes a"b and rest is =1.
bool Parser::ParseQuoted(std::string_view& rest, std::string& out) {
  if (rest.empty() || rest.front() != '"') return Fail("expected '\"'");
  rest.remove_prefix(1);
  out.clear();
  while (!rest.empty()) {
    char c = rest.front();
    rest.remove_prefix(1);
    if (c == '"') return true;
    if (c == '\\') {
      // A backslash as the very last character falls through to the unterminated-string failure.
      if (rest.empty()) break;
      c = rest.front();
      rest.remove_prefix(1);
    }
    out.push_back(c);
  }
  return Fail("unterminated string");
}

bool Parser::ParseValueLine(std::string_view line) {
  if (!m_key) return Fail("value before the first key");
  std::string name;
  // @ and a quoted empty name both give the empty name, so they set the same default value.
  if (line.front() == '@') {
    line.remove_prefix(1);
  } else if (!ParseQuoted(line, name)) {
    return false;
  }
  if (line.empty() || line.front() != '=') return Fail("expected '='");
  line.remove_prefix(1);
  RegValue value;
  if (!ParseData(line, value)) return false;
  // SetValue replaces an earlier value of the same name in any case in place, so the later line
  // wins.
  m_key->SetValue(name, std::move(value));
  return true;
}

bool Parser::ParseData(std::string_view data, RegValue& value) {
  if (!data.empty() && data.front() == '"') {
    std::string text;
    if (!ParseQuoted(data, text)) return false;
    if (!data.empty()) return Fail("text after the string");
    value = RegValue::String(text);
    return true;
  }
  if (data.substr(0, 6) == "dword:") {
    std::string_view digits = data.substr(6);
    // Exactly eight hex digits in either case: dword:0000000f gives 15, while dword:f or a ninth
    // digit fails.
    if (digits.size() != 8) return Fail("dword needs 8 hex digits");
    uint32_t number = 0;
    for (char c : digits) {
      int v = HexDigit(c);
      if (v < 0) return Fail("bad hex digit");
      number = number << 4 | static_cast<uint32_t>(v);
    }
    value = RegValue::Dword(number);
    return true;
  }
  if (data.substr(0, 3) != "hex") return Fail("unknown value data");
  data.remove_prefix(3);
  // Plain hex: means binary; hex(n): sets the type to n read as hex.
  value.type = kRegBinary;
  if (!data.empty() && data.front() == '(') {
    size_t close = data.find(')');
    // One to eight digits fit between the parentheses, so the type always fits 32 bits; empty
    // parentheses or a ninth digit fail.
    if (close == std::string_view::npos || close == 1 || close > 9) return Fail("bad hex type");
    uint32_t type = 0;
    for (char c : data.substr(1, close - 1)) {
      if (HexDigit(c) < 0) return Fail("bad hex type");
      type = type << 4 | static_cast<uint32_t>(HexDigit(c));
    }
    value.type = type;
    data.remove_prefix(close + 1);
  }
  if (data.empty() || data.front() != ':') return Fail("expected ':'");
  data.remove_prefix(1);
  std::string list(data);
  while (!list.empty() && list.back() == '\\') {
    list.pop_back();
    std::string_view next;
    if (!NextLine(next)) return Fail("continuation at end of file");
    list += next;
  }
  return ParseHexList(list, value.data);
}

// Collects digits between commas and turns each group into a byte; spaces and tabs are skipped
// anywhere, an empty list gives no bytes, and each group must hold exactly two digits, so 1,02,
// 01,,02 and a trailing comma fail.
bool Parser::ParseHexList(std::string_view list, std::vector<uint8_t>& out) {
  out.clear();
  std::string digits;
  auto flush = [&]() {
    if (digits.size() != 2) return false;
    // HexDigit is non-negative here because each character was checked before it was stored.
    out.push_back(static_cast<uint8_t>(HexDigit(digits[0]) << 4 | HexDigit(digits[1])));
    digits.clear();
    return true;
  };
  bool any = false;
  for (char c : list) {
    if (c == ' ' || c == '\t') continue;
    if (c == ',') {
      if (!flush()) return Fail("bad hex byte");
      continue;
    }
    if (HexDigit(c) < 0) return Fail("bad hex digit");
    digits.push_back(c);
    any = true;
  }
  if (any && !flush()) return Fail("bad hex byte");
  return true;
}

// Escapes only backslash and quote, the pair ParseQuoted unescapes, so any text parses back to
// itself.
void WriteQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

// A string value shown as text: exactly printable bytes and one zero.
bool IsPlainString(const RegValue& value) {
  // An embedded zero, a control byte or DEL sends the value to the hex form, which keeps the bytes
  // exactly; bytes from 0x80 up stay text.
  if (value.type != kRegSz || value.data.empty() || value.data.back() != 0) return false;
  for (size_t i = 0; i + 1 < value.data.size(); ++i) {
    uint8_t c = value.data[i];
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

void WriteValue(std::string& out, const std::string& name, const RegValue& value) {
  size_t line_start = out.size();
  if (name.empty()) {
    out += '@';
  } else {
    WriteQuoted(out, name);
  }
  out += '=';
  if (IsPlainString(value)) {
    WriteQuoted(out, value.AsText());
    out += '\n';
    return;
  }
  // Large enough for the longest piece written into it, hex(ffffffff): with its terminator.
  char buffer[16];
  // A dword value whose data is not four bytes falls through to hex(n): so no byte is lost.
  if (value.type == kRegDword && value.data.size() == 4) {
    std::snprintf(buffer, sizeof buffer, "dword:%08x", *value.AsDword());
    out += buffer;
    out += '\n';
    return;
  }
  if (value.type == kRegBinary) {
    out += "hex:";
  } else {
    std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
    out += buffer;
  }
  for (size_t i = 0; i < value.data.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%02x", value.data[i]);
    out += buffer;
    if (i + 1 == value.data.size()) break;
    out += ',';
    // Checked only after a comma, so a break never splits a byte and the joined list parses as
    // written; line_start is set before the two indent spaces so they count toward the next line's
    // width.
    if (out.size() - line_start > kHexLineWidth) {
      out += "\\\n  ";
      line_start = out.size() - 2;
    }
  }
  out += '\n';
}

// Writes `top` and every key below it, depth first in stored order. Iterative, so
// that no nesting of keys can exhaust the stack.
void WriteKey(std::string& out, const RegKey& top) {
  // One key being walked: which child comes next, and how long path was at this key, so path can
  // be cut back when moving to a sibling.
  struct Level {
    const RegKey* key;
    size_t next_child = 0;
    size_t path_length;  // of `path` up to and including this key's name
  };
  std::string path = top.name;
  std::vector<Level> stack{{&top, 0, path.size()}};
  // A key with subkeys but no values gets no section, since its path appears in its children's
  // sections and parsing them recreates it; a key with neither gets an empty section so it is not
  // lost.
  auto write_section = [&out, &path](const RegKey& key) {
    if (!key.values().empty() || key.children().empty()) {
      out += "[" + path + "]\n";
      for (const auto& [name, value] : key.values()) WriteValue(out, name, value);
      out += '\n';
    }
  };
  write_section(top);
  while (!stack.empty()) {
    // push_back below may reallocate the stack, so level is fetched afresh on each pass and not
    // used after the push.
    Level& level = stack.back();
    if (level.next_child == level.key->children().size()) {
      stack.pop_back();
      continue;
    }
    const RegKey& child = *level.key->children()[level.next_child++];
    // Example: after HKEY_LOCAL_MACHINE\A\B, the next child C of A cuts path back to
    // HKEY_LOCAL_MACHINE\A and makes it HKEY_LOCAL_MACHINE\A\C.
    path.resize(level.path_length);
    path += '\\';
    path += child.name;
    write_section(child);
    stack.push_back({&child, 0, path.size()});
  }
}

}  // namespace

std::unique_ptr<RegKey> ParseRegText(std::string_view text, RegTextError* error) {
  return Parser(text, error).Parse();
}

std::string WriteRegText(const RegKey& top) {
  std::string out = std::string(kHeader) + "\n\n";
  for (const auto& hive : top.children()) {
    // Hives with no values and no subkeys are left out entirely.
    if (hive->values().empty() && hive->children().empty()) continue;
    WriteKey(out, *hive);
  }
  return out;
}

}  // namespace nexinst
