/*
 * Tests LineReader and SplitLines over the three LineEnd modes. kCrLf ends a line only at CR LF.
 * kLf ends a line at LF, taking a CR before it into the end, and also at a CR that closes the
 * text. kAny ends a line at CR LF, at CR alone or at LF alone. Each line carries its number from
 * 1, its text and the exact end it had, which is empty for a last line without one.
 */
#include "text/lines.h"

#include <gtest/gtest.h>

namespace mivo::text {
namespace {

TEST(Lines, EachKindOfFileEndsItsLinesItsWay) {
  struct Case {
    const char* what;
    std::string text;
    LineEnd end;
    std::vector<std::pair<std::string, std::string>> lines;  // text and line end
  };
  const Case cases[] = {
      {"empty text", "", LineEnd::kCrLf, {}},
      {"CR LF", "a\r\nb\r\n", LineEnd::kCrLf, {{"a", "\r\n"}, {"b", "\r\n"}}},
      {"CR LF: a lone CR or LF belongs to the line, the last line without an end",
       "a\rb\nc\r\n\r\nd",
       LineEnd::kCrLf,
       {{"a\rb\nc", "\r\n"}, {"", "\r\n"}, {"d", ""}}},
      {"LF: a CR before it is dropped, a lone CR stays",
       "a\r\nb\rc\n\nd\r",
       LineEnd::kLf,
       {{"a", "\r\n"}, {"b\rc", "\n"}, {"", "\n"}, {"d", "\r"}}},
      {"any: CR LF, CR and LF each end one line",
       "a\r\nb\rc\n\r\rd",
       LineEnd::kAny,
       {{"a", "\r\n"}, {"b", "\r"}, {"c", "\n"}, {"", "\r"}, {"", "\r"}, {"d", ""}}},
      {"any: LF CR is two line ends",
       "a\n\rb",
       LineEnd::kAny,
       {{"a", "\n"}, {"", "\r"}, {"b", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineReader reader(c.text, c.end);
    std::vector<std::pair<std::string, std::string>> lines;
    int number = 0;
    while (const std::optional<TextLine> line = reader.Next()) {
      // Numbers start at 1 and rise by one per line, empty lines included.
      EXPECT_EQ(line->number, ++number);
      lines.emplace_back(line->text, line->end);
    }
    EXPECT_EQ(lines, c.lines);
    // After the last line, offset() must equal the text size, so nothing at the end is left
    // unread.
    EXPECT_EQ(reader.offset(), c.text.size());
    // SplitLines must find as many lines as the reader gave; empty text gives none in either.
    EXPECT_EQ(SplitLines(c.text, c.end).size(), c.lines.size());
  }
}

}  // namespace
}  // namespace mivo::text
