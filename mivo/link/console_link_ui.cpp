#include "link/console_link_ui.h"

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

std::string EscapeForTerminal(std::string_view text, LineBreaks lineBreaks) {
  static constexpr char kHex[] = "0123456789abcdef";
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
    if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7f) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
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

MessageAnswer ConsoleLinkUi::Ask(std::string_view text, std::string_view caption,
                                 MessageIcon icon, MessageButtons buttons) {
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
