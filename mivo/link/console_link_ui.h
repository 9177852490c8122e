#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "link/link_ports.h"

namespace mivo::link {

enum class LineBreaks {
  kKeep,    // line feeds and tabs stay, CR LF counts as a line feed: for messages
  kEscape,  // written as \n, \r and \t: for a name that must stay on one line
};

// The text with every other control character (below 0x20, 0x7F, and the C1 controls:
// a byte of 0x80 to 0x9F that is no part of a UTF-8 character, or U+0080 to U+009F in
// UTF-8) written as "\xnn" per byte, so that a text from outside (a peer's message, a
// file name) cannot drive the terminal. Other bytes, backslashes and UTF-8 characters
// included, are kept as they are.
std::string EscapeForTerminal(std::string_view text, LineBreaks lineBreaks = LineBreaks::kKeep);

// Message boxes and error dialogs as lines of text, for programs without windows. Never
// blocks. Counts what it has shown so a caller can tell whether anything went wrong.
class ConsoleLinkUi final : public MessagePort {
 public:
  explicit ConsoleLinkUi(std::ostream& out) : m_out(out) {}

  // "Caption: text", or the text alone without caption; line breaks inside the text are
  // kept, trailing ones dropped.
  void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override;
  // "Warning Message[ - suffix]: ERR nn description[ extra]".
  void ErrorDialog(int code, std::string_view captionSuffix, std::string_view extraText) override;
  // Prints the question and answers Cancel where there is one, else No: nobody is asked.
  MessageAnswer Ask(std::string_view text, std::string_view caption, MessageIcon icon,
                    MessageButtons buttons) override;

  int shownCount() const { return m_shown; }
  int warningCount() const { return m_warnings; }

 private:
  std::ostream& m_out;
  int m_shown = 0;
  int m_warnings = 0;
};

}  // namespace mivo::link
