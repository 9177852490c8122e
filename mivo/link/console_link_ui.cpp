#include "link/console_link_ui.h"

#include <algorithm>
#include <string>

#include "link/error_texts.h"

namespace mivo::link {
namespace {

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\t' ||
                           text.back() == ' ')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

namespace {

// Bytes of the well-formed UTF-8 character at the start of `text` (2 to 4); 0 when there
// is none (an ASCII byte, or a byte of another 8-bit text such as Latin-1).
std::size_t Utf8CharacterLength(std::string_view text) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80;   // bounds of the second byte, which rule out overlong forms,
  unsigned char high = 0xbf;  // surrogates and code points past U+10FFFF
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  }
  if (length == 0 || text.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((at(i) & 0xc0) != 0x80) return 0;
  }
  return length;
}

void AppendHex(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xf];
}

}  // namespace

std::string EscapeForTerminal(std::string_view text, LineBreaks lineBreaks) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (lineBreaks == LineBreaks::kEscape && (c == '\n' || c == '\r' || c == '\t')) {
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
      continue;
    }
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // a line end
    if (byte >= 0x80) {
      // A UTF-8 character stays whole unless it is a C1 control (U+0080 to U+009F); a
      // lone byte of 0x80 to 0x9F is one in an 8-bit text.
      const std::size_t length = Utf8CharacterLength(text.substr(i));
      const bool c1 = length == 0 ? byte <= 0x9f
                                  : byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f;
      const std::size_t count = std::max<std::size_t>(length, 1);
      for (std::size_t k = 0; k < count; ++k) {
        if (c1) {
          AppendHex(out, static_cast<unsigned char>(text[i + k]));
        } else {
          out += text[i + k];
        }
      }
      i += count - 1;
    } else if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7f) {
      AppendHex(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

void ConsoleLinkUi::MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) {
  ++m_shown;
  if (icon != MessageIcon::kInformation) ++m_warnings;
  if (!caption.empty()) m_out << caption << ": ";
  m_out << EscapeForTerminal(TrimEnd(text)) << std::endl;
}

MessageAnswer ConsoleLinkUi::Ask(std::string_view text, std::string_view caption, MessageIcon icon,
                                 MessageButtons buttons) {
  MessageBox(text, caption, icon);
  return UnansweredBox(buttons);
}

void ConsoleLinkUi::ErrorDialog(int code, std::string_view captionSuffix,
                                std::string_view extraText) {
  ++m_shown;
  ++m_warnings;
  const ErrorDialogTexts texts = BuildErrorDialogTexts(code, captionSuffix, extraText);
  std::string description = texts.description;
  for (char& c : description) {
    if (c == '\t') c = ' ';
  }
  m_out << texts.caption << ": " << texts.code << " " << EscapeForTerminal(TrimEnd(description))
        << std::endl;
}

}  // namespace mivo::link
