/*
 * Recursive-descent JSON parser. A Parser walks the text with a single byte offset, m_at. Each
 * grammar method consumes its part and returns false on failure, which unwinds to Document and,
 * through it, to ParseJson as nullopt. Fail stores only the first reason, together with the offset
 * at which it happened. Strings are copied raw between escapes and checked as UTF-8 in runs.
 * Numbers keep their literal text, which JsonValue::Integer converts when it is asked for.
 */
#include "text/json_reader.h"

#include <charconv>
#include <unordered_set>

#include "text/utf8.h"

namespace mivo::text {
namespace {

constexpr int kMaxDepth = 64;

class Parser {
 public:
  Parser(std::string_view text, std::string& error) : m_text(text), m_error(error) {}

  // Blanks before and after the single value are skipped; anything left over fails, such as the
  // second value in "1 2".
  std::optional<JsonValue> Document() {
    JsonValue value;
    SkipBlanks();
    if (!Value(value, 0)) return std::nullopt;
    SkipBlanks();
    if (m_at != m_text.size()) return Fail("text after the end of the document");
    return value;
  }

 private:
  // Writes into m_error only while it is empty, so the first failure's reason and offset are the
  // ones reported.
  std::nullopt_t Fail(std::string_view why) {
    if (m_error.empty()) m_error = std::string(why) + " at byte " + std::to_string(m_at);
    return std::nullopt;
  }
  bool Failed(std::string_view why) {
    Fail(why);
    return false;
  }

  bool AtEnd() const { return m_at >= m_text.size(); }
  // Past the end Peek gives '\0', which matches no expected character. The end of the text
  // therefore fails whichever check comes next, and nothing reads beyond the text.
  char Peek() const { return AtEnd() ? '\0' : m_text[m_at]; }

  void SkipBlanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
      ++m_at;
    }
  }

  bool Literal(std::string_view word) {
    // substr stops at the text's end, so a truncated "tru" compares unequal and fails instead of
    // reading on.
    if (m_text.substr(m_at, word.size()) != word) return Failed("unexpected character");
    m_at += word.size();
    return true;
  }

  bool Value(JsonValue& value, int depth) {
    // The outermost value has depth 0 and each item or member is one deeper. Any value at depth 65
    // is refused, a scalar too: 64 nested arrays around a 1 parse, while 65 do not.
    if (depth > kMaxDepth) return Failed("nesting too deep");
    switch (Peek()) {
      case '{':
        return Object(value, depth);
      case '[':
        return Array(value, depth);
      case '"':
        value.type = JsonValue::Type::kString;
        return String(value.text);
      case 't':
        value.type = JsonValue::Type::kBool;
        value.boolean = true;
        return Literal("true");
      case 'f':
        value.type = JsonValue::Type::kBool;
        // The boolean field keeps its default false.
        return Literal("false");
      case 'n':
        value.type = JsonValue::Type::kNull;
        return Literal("null");
      default:
        return Number(value);
    }
  }

  bool Object(JsonValue& value, int depth) {
    value.type = JsonValue::Type::kObject;
    ++m_at;
    SkipBlanks();
    if (Peek() == '}') {
      ++m_at;
      return true;
    }
    // The names seen so far: a lookup in the members themselves would make an object of
    // many members take quadratic time.
    std::unordered_set<std::string> names;
    for (;;) {
      std::string name;
      if (Peek() != '"') return Failed("member name expected");
      if (!String(name)) return false;
      // A repeated name fails as soon as it is read, before its value is parsed.
      if (!names.insert(name).second) return Failed("member named twice");
      SkipBlanks();
      if (Peek() != ':') return Failed("':' expected");
      ++m_at;
      SkipBlanks();
      // The member is pushed first and its value is parsed in place. The reference to back() stays
      // valid, because the recursion grows only the child value's own vectors.
      value.members.push_back({std::move(name), JsonValue{}});
      if (!Value(value.members.back().value, depth + 1)) return false;
      SkipBlanks();
      if (Peek() == '}') {
        ++m_at;
        return true;
      }
      if (Peek() != ',') return Failed("',' or '}' expected");
      ++m_at;
      SkipBlanks();
    }
  }

  bool Array(JsonValue& value, int depth) {
    value.type = JsonValue::Type::kArray;
    ++m_at;
    SkipBlanks();
    if (Peek() == ']') {
      ++m_at;
      return true;
    }
    for (;;) {
      value.items.emplace_back();
      if (!Value(value.items.back(), depth + 1)) return false;
      SkipBlanks();
      if (Peek() == ']') {
        ++m_at;
        return true;
      }
      if (Peek() != ',') return Failed("',' or ']' expected");
      ++m_at;
      SkipBlanks();
    }
  }

  bool Hex4(uint32_t& unit) {
    // The length check comes first, so the four reads below stay inside the text.
    if (m_at + 4 > m_text.size()) return Failed("short \\u escape");
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = m_text[m_at++];
      unit <<= 4;
      if (c >= '0' && c <= '9') {
        unit |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        unit |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        unit |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return Failed("bad \\u escape");
      }
    }
    return true;
  }

  bool Escape(std::string& out) {
    const char c = Peek();
    ++m_at;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return Failed("bad escape");
    }
    uint32_t unit = 0;
    if (!Hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return Failed("lone surrogate");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      uint32_t low = 0;
      if (m_text.substr(m_at, 2) != "\\u") return Failed("lone surrogate");
      m_at += 2;
      if (!Hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return Failed("lone surrogate");
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(out, unit);
    return true;
  }

  bool String(std::string& out) {
    ++m_at;  // the opening quote
    // Raw bytes since the last escape form one run and are checked at each flush. A multi-byte
    // character between escapes is therefore checked whole, and bytes produced by an escape are
    // never checked again.
    size_t runStart = m_at;
    const auto flushRun = [&]() -> bool {
      const std::string_view run = m_text.substr(runStart, m_at - runStart);
      if (!IsValidUtf8(run)) return Failed("invalid UTF-8 in a string");
      out += run;
      return true;
    };
    while (!AtEnd()) {
      const char c = Peek();
      if (c == '"') {
        if (!flushRun()) return false;
        ++m_at;
        return true;
      }
      // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so this byte-wise scan for
      // quotes, backslashes and controls never misreads a character's inner byte.
      if (static_cast<unsigned char>(c) < 0x20) return Failed("control character in a string");
      if (c == '\\') {
        if (!flushRun()) return false;
        ++m_at;
        if (!Escape(out)) return false;
        runStart = m_at;
        continue;
      }
      ++m_at;
    }
    return Failed("unterminated string");
  }

  bool Digits() {
    const size_t start = m_at;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++m_at;
    return m_at > start;
  }

  bool Number(JsonValue& value) {
    const size_t start = m_at;
    if (Peek() == '-') ++m_at;
    // A leading 0 takes no further digits. In "01" the number ends after the 0, and the caller's
    // next check fails on the 1.
    if (Peek() == '0') {
      ++m_at;
    } else if (!Digits()) {
      return Failed("unexpected character");
    }
    if (Peek() == '.') {
      ++m_at;
      if (!Digits()) return Failed("digits expected");
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++m_at;
      if (Peek() == '+' || Peek() == '-') ++m_at;
      if (!Digits()) return Failed("digits expected");
    }
    value.type = JsonValue::Type::kNumber;
    // The literal is kept exactly as written; for example, "-1.5e3" stays that text.
    value.text = std::string(m_text.substr(start, m_at - start));
    return true;
  }

  std::string_view m_text;
  std::string& m_error;
  size_t m_at = 0;
};

}  // namespace

const JsonValue* JsonValue::Find(std::string_view name) const {
  if (type != Type::kObject) return nullptr;
  for (const auto& [key, member] : members) {
    if (key == name) return &member;
  }
  return nullptr;
}

std::optional<int64_t> JsonValue::Integer() const {
  if (type != Type::kNumber) return std::nullopt;
  int64_t result = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, result);
  // from_chars reads only an optional minus and digits. For "1.0" and "1e3" it stops before the
  // end, and a value outside int64 gives an error, so all three return nullopt.
  if (error != std::errc() || stop != end) return std::nullopt;
  return result;
}

std::optional<JsonValue> ParseJson(std::string_view text, std::string& error) {
  // Cleared first because Fail writes only into an empty string, so any message comes from this
  // parse.
  error.clear();
  return Parser(text, error).Document();
}

}  // namespace mivo::text
