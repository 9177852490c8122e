/*
 * Tests JsonWriter and ParseJson together. The writer's output, indented two spaces per level, is
 * compared byte for byte and then parsed back. A table of inputs checks what the reader accepts.
 * The reader is strict: it refuses trailing commas and text, duplicate members, leading zeros,
 * lone surrogates, raw control characters and malformed UTF-8. It accepts 64 nested arrays but
 * refuses 66.
 */
#include <gtest/gtest.h>

#include "text/json_reader.h"
#include "text/json_writer.h"

namespace mivo::text {
namespace {

TEST(JsonWriter, EscapesWhatJsonAsksAndConvertsLatin1) {
  std::string out;
  // The writer appends to out as the calls arrive. Key before BeginArray names the array that
  // follows, and an empty container is written as [] or {} on one line.
  JsonWriter json(out);
  json.BeginObject();
  json.Member("plain", "a\"b\\c/\n\r\t\x01\x7F");
  json.MemberLatin1("latin1", "Caf\xE9");
  json.Member("utf8", "Caf\xC3\xA9");
  json.Member("broken", "Caf\xE9");            // no UTF-8: read as Latin-1
  json.MemberLatin1("c1", "\x9B[2J\x85\xC2");  // C1 controls escaped; the letter kept
  json.Key("empty");
  json.BeginArray();
  json.EndArray();
  json.Key("list");
  json.BeginArray();
  json.Number(-3);
  json.Bool(false);
  json.Null();
  json.BeginObject();
  json.EndObject();
  json.EndArray();
  json.EndObject();
  EXPECT_EQ(out,
            "{\n"
            "  \"plain\": \"a\\\"b\\\\c/\\n\\r\\t\\u0001\\u007f\",\n"
            "  \"latin1\": \"Caf\xC3\xA9\",\n"
            "  \"utf8\": \"Caf\xC3\xA9\",\n"
            "  \"broken\": \"Caf\xC3\xA9\",\n"
            "  \"c1\": \"\\u009b[2J\\u0085\xC3\x82\",\n"
            "  \"empty\": [],\n"
            "  \"list\": [\n"
            "    -3,\n"
            "    false,\n"
            "    null,\n"
            "    {}\n"
            "  ]\n"
            "}");
  std::string error;
  // Parsing turns the escapes back, so the C1 controls return as their two-byte UTF-8 forms, not
  // as the Latin-1 bytes that went in.
  const std::optional<JsonValue> back = ParseJson(out, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->Find("plain")->text, "a\"b\\c/\n\r\t\x01\x7F");
  EXPECT_EQ(back->Find("c1")->text, "\xC2\x9B[2J\xC2\x85\xC3\x82");
}

TEST(JsonReader, AcceptsJsonAndRefusesTheRest) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {" {\"a\": [1, -0.5e+3, true, null, \"\\u00e9\\ud83d\\ude00\\/\"]} ", true},
      {"\"\"", true},
      {"[]", true},
      {"", false},
      {"{\"a\": 1,}", false},
      {"{\"a\": 1} x", false},
      {"{\"a\": 1, \"a\": 2}", false},  // a member named twice
      {"[01]", false},
      {"[1.]", false},
      {"[-]", false},
      {"[\"\\ud800\"]", false},  // lone surrogate
      {"[\"\\udc00\\ud800\"]", false},
      {"[\"a\nb\"]", false},      // raw control character
      {"[\"\xC3\"]", false},      // cut UTF-8
      {"[\"\xC0\xAF\"]", false},  // overlong UTF-8
      {"[\"\\x41\"]", false},
      {"[\"abc", false},
      {"[tru]", false},
      {std::string(64, '[') + std::string(64, ']'), true},
      {std::string(66, '[') + std::string(66, ']'), false},  // nested too deep
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(ParseJson(c.text, error).has_value(), c.ok) << c.text << ": " << error;
    // error must be empty exactly when parsing succeeds, so a refusal without a message also fails
    // the row.
    EXPECT_EQ(error.empty(), c.ok) << c.text;
  }
  std::string error;
  const std::optional<JsonValue> value = ParseJson("[\"\\u00e9\\ud83d\\ude00\", 12, 1e3]", error);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->items[0].text, "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(value->items[1].Integer(), 12);
  // Integer() yields a value only for a whole-number literal; 1e3 is refused even though its value
  // is whole.
  EXPECT_FALSE(value->items[2].Integer());  // not a whole number literal
}

}  // namespace
}  // namespace mivo::text
