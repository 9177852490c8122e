#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "settings/config_line.h"
#include "settings/load_port.h"

namespace mivo::cli {

// A bad line met while loading a file.
struct BadLine {
  int lineNumber = 0;
  ParsedSettingLine line;
};

// "FILE:LINE: error CODE: TEXT: NAME=VALUE" (for code 203 the line as written), the file
// name and the line's texts escaped for a terminal (the line's as UTF-8 where they are,
// else as Latin-1). Escaping again changes nothing.
std::string FormatBadLine(const std::string& file, const BadLine& bad);

// The load port for a terminal: messages go to `err` prefixed by "mivo-cli: ",
// bad lines are collected (and, when `reportBadLines`, printed to `err` at once),
// and the setting error dialog answers `answer` (Skip keeps going, Close aborts).
class ConsoleSettingsUi : public LoadPort {
 public:
  ConsoleSettingsUi(std::ostream& err, std::string file, SettingDialogResult answer,
                    bool reportBadLines);

  void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override;
  // A terminal session asks nobody: prints the question and answers Cancel (or No).
  MessageAnswer Ask(std::string_view text, std::string_view caption, MessageIcon icon,
                    MessageButtons buttons) override;
  void ErrorDialog(int code, std::string_view captionSuffix, std::string_view extra) override;
  SettingDialogAnswer ShowSettingError(const ParsedSettingLine& line,
                                       const SettingErrorContext& context) override;

  const std::vector<BadLine>& badLines() const { return m_badLines; }

 private:
  std::ostream& m_err;
  std::string m_file;
  SettingDialogResult m_answer;
  bool m_reportBadLines;
  std::vector<BadLine> m_badLines;
};

}  // namespace mivo::cli
