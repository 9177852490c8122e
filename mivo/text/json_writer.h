#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mivo::text {

// A small JSON writer for the outputs of mivo-cli and the plan file: objects and
// arrays indented by two blanks, members in the order written, strings escaped as
// RFC 8259 asks (", \ and every control character, DEL and the C1 controls U+0080 to
// U+009F included, so that a document shown on a terminal cannot drive it; nothing
// else), so the same values always give the same bytes. The caller keeps the nesting
// right: Key before every member of an object, no Key inside an array; a broken nesting
// is a programming error and is not checked at run time.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : m_out(out) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();

  // The name of the next member (a UTF-8 text of ours).
  void Key(std::string_view name);

  // A text that may come from anywhere: valid UTF-8 is written as it is, anything else
  // is read as Latin-1.
  void String(std::string_view text);
  // A text of the phone (setting values, phone book fields, file contents): Latin-1.
  void Latin1(std::string_view text);
  void Number(int64_t value);
  void Bool(bool value);
  void Null();

  // Shorthands for one member.
  void Member(std::string_view name, std::string_view text) {
    Key(name);
    String(text);
  }
  void MemberLatin1(std::string_view name, std::string_view text) {
    Key(name);
    Latin1(text);
  }
  void Member(std::string_view name, int64_t value) {
    Key(name);
    Number(value);
  }
  void MemberBool(std::string_view name, bool value) {
    Key(name);
    Bool(value);
  }

 private:
  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);
  void Quoted(std::string_view utf8);

  std::string& m_out;
  // One entry per open container: whether it has an element yet.
  std::vector<bool> m_open;
  bool m_afterKey = false;
};

}  // namespace mivo::text
