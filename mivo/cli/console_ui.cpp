/*
 * Adapts the settings loader's LoadPort to a terminal. Messages and error codes go to `err` after
 * a "mivo-cli: " prefix, and questions are printed and left unanswered. Each bad line is recorded,
 * printed at once through FormatBadLine only when asked, and answered with the one fixed dialog
 * result.
 */
#include "cli/console_ui.h"

#include <ostream>

#include "settings/check_problem.h"
#include "settings/phone_settings.h"
#include "settings/settings_messages.h"
#include "text/eight_bit.h"
#include "text/terminal.h"

namespace mivo::cli {

// Gives, for example, "a.cfg:12: error CODE: TEXT: Name=Value". For a line without an equal sign,
// only the name part is shown, with no "=" and value.
std::string FormatBadLine(const std::string& file, const BadLine& bad) {
  const auto shown = [](std::string_view written) {
    return text::EscapeForTerminal(text::Utf8OrLatin1(written));
  };
  std::string line = text::EscapeForTerminal(file) + ":" + std::to_string(bad.lineNumber) +
                     ": error " + std::to_string(bad.line.code) + ": " +
                     messages::CheckProblemText(bad.line.code, bad.line.name) + ": " +
                     shown(bad.line.name);
  if (bad.line.code != kCheckNoEqualSign) line += "=" + shown(bad.line.value);
  return line;
}

ConsoleSettingsUi::ConsoleSettingsUi(std::ostream& err, std::string file,
                                     SettingDialogResult answer, bool reportBadLines)
    : m_err(err), m_file(std::move(file)), m_answer(answer), m_reportBadLines(reportBadLines) {}

void ConsoleSettingsUi::MessageBox(std::string_view message, std::string_view, MessageIcon) {
  m_err << "mivo-cli: ";
  // With an empty file name, the message follows the prefix directly.
  if (!m_file.empty()) m_err << text::EscapeForTerminal(m_file) << ": ";
  m_err << text::EscapeForTerminal(message, text::LineBreaks::kKeep) << '\n';
}

MessageAnswer ConsoleSettingsUi::Ask(std::string_view text, std::string_view caption,
                                     MessageIcon icon, MessageButtons buttons) {
  MessageBox(text, caption, icon);
  // The text is printed like any message, and the answer comes from UnansweredBox for the buttons
  // offered.
  return UnansweredBox(buttons);
}

SettingDialogAnswer ConsoleSettingsUi::ShowSettingError(const ParsedSettingLine& line,
                                                        const SettingErrorContext& context) {
  // Each line is stored before printing, so badLines() holds all of them even when reportBadLines
  // is false. The answer's second member is always left empty.
  m_badLines.push_back({context.lineNumber, line});
  if (m_reportBadLines) m_err << FormatBadLine(m_file, m_badLines.back()) << '\n';
  return {m_answer, {}};
}

void ConsoleSettingsUi::ErrorDialog(int code, std::string_view captionSuffix,
                                    std::string_view extra) {
  m_err << "mivo-cli: error " << code;
  if (!captionSuffix.empty()) m_err << " (" << captionSuffix << ")";
  m_err << ": " << messages::CheckCodeText(code);
  // The extra text follows a tab on the same line.
  if (!extra.empty()) m_err << '\t' << text::EscapeForTerminal(extra);
  m_err << '\n';
}

}  // namespace mivo::cli
