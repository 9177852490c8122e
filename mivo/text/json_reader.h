#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mivo::text {

struct JsonMember;

// One value of a JSON document as the reader gives it.
struct JsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };

  Type type = Type::kNull;
  bool boolean = false;
  std::string text;                 // kString: the UTF-8 text, unescaped; kNumber: the literal
  std::vector<JsonValue> items;     // kArray
  std::vector<JsonMember> members;  // kObject, in document order

  // The member `name` of an object; nullptr when this is no object or has no such member.
  const JsonValue* Find(std::string_view name) const;
  // A number literal that is a whole number in int64 range (no fraction or exponent).
  std::optional<int64_t> Integer() const;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

// Parses one JSON document (RFC 8259): UTF-8 text, blanks around it allowed, nothing
// after it. Refused, with a reason and the byte offset in `error`: bad syntax, invalid
// UTF-8, a raw control character or a lone surrogate escape in a string, an object
// that names a member twice, nesting deeper than 64. Never reads past `text`.
std::optional<JsonValue> ParseJson(std::string_view text, std::string& error);

}  // namespace mivo::text
