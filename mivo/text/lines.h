#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// Splitting a text into lines, the one way each kind of file ends its lines.
namespace mivo::text {

enum class LineEnd {
  kCrLf,  // CR LF, as the phone and Save write: a lone CR or LF belongs to the line
  kLf,    // LF, a CR before it dropped (and a CR that ends the text): files people edit
  kAny,   // CR LF, CR or LF alone: each ends one line (configuration templates)
};

struct TextLine {
  std::string_view text;  // without its line end
  std::string_view end;   // the line end as written; empty only for a last line without one
  int number = 0;         // from 1
};

// Reads the lines of a text one by one. A text that ends with a line end has no empty
// line after it; an empty text has no line. The views point into the text given, which
// must outlive the reader and its lines.
class LineReader {
 public:
  LineReader(std::string_view text, LineEnd end) : m_text(text), m_end(end) {}

  // The next line; nullopt past the last one.
  std::optional<TextLine> Next();

  // The offset where the next line starts (the text's size past the last one).
  std::size_t offset() const { return m_offset; }

 private:
  std::string_view m_text;
  LineEnd m_end;
  std::size_t m_offset = 0;
  int m_number = 0;
};

// The lines of a text, without their line ends.
std::vector<std::string_view> SplitLines(std::string_view text, LineEnd end);

}  // namespace mivo::text
