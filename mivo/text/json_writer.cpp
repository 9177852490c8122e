/*
 * Streaming JSON writer that appends to a caller's string. Every value first passes through
 * BeforeValue, which uses m_open (one flag per open container) and m_afterKey to place commas,
 * line breaks and two-blank indents. Close drops the container's flag and indents to the outer
 * level. Strings reach Quoted as UTF-8, after String or Latin1 has converted them.
 */
#include "text/json_writer.h"

#include <cstdio>

#include "text/eight_bit.h"

namespace mivo::text {

// Trace: BeginObject, Member("a", 1), EndObject gives "{\n  \"a\": 1\n}". A value written right
// after Key stays on the key's line.
void JsonWriter::BeforeValue() {
  if (m_afterKey) {
    m_afterKey = false;
    return;
  }
  if (m_open.empty()) return;
  if (m_open.back()) m_out += ',';
  m_open.back() = true;
  m_out += '\n';
  m_out.append(2 * m_open.size(), ' ');
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  m_out += bracket;
  m_open.push_back(false);
}

void JsonWriter::Close(char bracket) {
  const bool hadElements = m_open.back();
  m_open.pop_back();
  // An empty container gets no line break and closes as {} or [].
  if (hadElements) {
    m_out += '\n';
    m_out.append(2 * m_open.size(), ' ');
  }
  m_out += bracket;
}

void JsonWriter::BeginObject() { Open('{'); }
void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::BeginArray() { Open('['); }
void JsonWriter::EndArray() { Close(']'); }

// The name goes to Quoted unconverted, unlike String's argument.
void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  Quoted(name);
  m_out += ": ";
  m_afterKey = true;
}

void JsonWriter::Quoted(std::string_view utf8) {
  m_out += '"';
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    const char c = utf8[at];
    const auto byte = static_cast<unsigned char>(c);
    // A C1 control (U+0080 to U+009F, C2 80 to C2 9F in UTF-8), which a terminal showing
    // the document may act on, is escaped like the C0 ones.
    if (byte == 0xC2 && at + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[at + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", next);
        m_out += escaped;
        ++at;
        continue;
      }
    }
    switch (c) {
      case '"':
        m_out += "\\\"";
        break;
      case '\\':
        m_out += "\\\\";
        break;
      case '\n':
        m_out += "\\n";
        break;
      case '\r':
        m_out += "\\r";
        break;
      case '\t':
        m_out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          m_out += escaped;
        } else {
          m_out += c;
        }
    }
  }
  m_out += '"';
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  Quoted(Utf8OrLatin1(text));
}

void JsonWriter::Latin1(std::string_view text) {
  BeforeValue();
  Quoted(Utf8FromLatin1(text));
}

void JsonWriter::Number(int64_t value) {
  BeforeValue();
  m_out += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  m_out += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  m_out += "null";
}

}  // namespace mivo::text
