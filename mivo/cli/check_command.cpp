#include "cli/check_command.h"

#include <iostream>

#include "cli/console_ui.h"
#include "cli/exit_codes.h"
#include "cli/output.h"
#include "settings/config_file.h"
#include "settings/phone_settings.h"
#include "text/terminal.h"

namespace mivo::cli {

void SetupCheck(CLI::App& command, CheckOptions& options) {
  command.description(
      "Check FILE as an export checks it: print every bad line with its line number, error "
      "code and error text; FILE is never rewritten");
  command.add_option("FILE", options.file, "Configuration file to check")->required();
}

int RunCheck(const CheckOptions& options) {
  // The export check: read into the settings buffer, check every line, store
  // nothing; every bad line is kept (Skip) so that all of them are reported.
  // The file name as shown in messages and FILE:LINE: lines.
  const std::string shown = text::EscapeForTerminal(options.file);
  ConsoleSettingsUi ui(std::cerr, shown, SettingDialogResult::kSkip, false);
  SettingsBuffer buffer;
  if (!ReadFile(options.file, buffer, ui)) return kExitFile;
  PhoneSettings settings;
  int stoppedAt = 0;
  if (LoadBuffer(settings, LoadMode::kExport, buffer, ui, &stoppedAt) ==
      LoadOutcome::kStoppedAtPhoneBook) {
    // The export check stops here too; say so, since the lines from here on are not
    // checked.
    std::cerr << "mivo-cli: " << shown << ":" << stoppedAt
              << ": phone book line beyond PhBook_Count; this line and the rest of the file "
                 "are not checked\n";
  }
  for (const BadLine& bad : ui.badLines()) std::cout << FormatBadLine(shown, bad) << '\n';
  std::cout << shown << ": " << ui.badLines().size()
            << (ui.badLines().size() == 1 ? " bad line" : " bad lines") << '\n';
  // A report that did not reach standard output is no check.
  if (!StandardOutputWritten()) return kExitFile;
  return ui.badLines().empty() ? kExitOk : kExitBadLines;
}

}  // namespace mivo::cli
