/*
 * LineReader walks a text by offset. It finds each line end according to LineEnd and returns views
 * of the line and of its end. The offset moves past both, so a text that ends with a line end
 * yields no trailing empty line. SplitLines keeps only the line texts.
 */
#include "text/lines.h"

namespace mivo::text {

std::optional<TextLine> LineReader::Next() {
  if (m_offset >= m_text.size()) return std::nullopt;
  const std::string_view rest = m_text.substr(m_offset);
  TextLine line;
  line.number = ++m_number;
  std::size_t length = 0;
  std::size_t endLength = 0;
  switch (m_end) {
    case LineEnd::kCrLf:
      length = rest.find("\r\n");
      endLength = 2;
      break;
    case LineEnd::kLf:
      length = rest.find('\n');
      endLength = 1;
      break;
    case LineEnd::kAny:
      length = rest.find_first_of("\r\n");
      endLength =
          length != std::string_view::npos && rest.substr(length).starts_with("\r\n") ? 2 : 1;
      break;
  }
  if (length == std::string_view::npos) {
    length = rest.size();
    endLength = 0;
  }
  // This also covers a last line without LF. For example, "a\r\nb\r" gives "a" with end "\r\n",
  // then "b" with end "\r".
  if (m_end == LineEnd::kLf && length > 0 && rest[length - 1] == '\r') {
    --length;
    ++endLength;
  }
  line.text = rest.substr(0, length);
  line.end = rest.substr(length, endLength);
  m_offset += length + endLength;
  return line;
}

std::vector<std::string_view> SplitLines(std::string_view text, LineEnd end) {
  std::vector<std::string_view> lines;
  LineReader reader(text, end);
  while (const std::optional<TextLine> line = reader.Next()) lines.push_back(line->text);
  return lines;
}

}  // namespace mivo::text
