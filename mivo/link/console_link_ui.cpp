#include "link/console_link_ui.h"

#include <algorithm>
#include <string>

#include "link/error_texts.h"
#include "text/terminal.h"

namespace mivo::link {
namespace {

std::string_view TrimEnd(std::string_view message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '\t' || message.back() == ' ')) {
    message.remove_suffix(1);
  }
  return message;
}

}  // namespace

void ConsoleLinkUi::MessageBox(std::string_view message, std::string_view caption,
                               MessageIcon icon) {
  ++m_shown;
  if (icon != MessageIcon::kInformation) ++m_warnings;
  if (!caption.empty()) m_out << caption << ": ";
  m_out << text::EscapeForTerminal(TrimEnd(message), text::LineBreaks::kKeep) << std::endl;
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
  m_out << texts.caption << ": " << texts.code << " "
        << text::EscapeForTerminal(TrimEnd(description), text::LineBreaks::kKeep) << std::endl;
}

}  // namespace mivo::link
