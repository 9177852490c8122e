/*
 * Writes the settings of a freshly constructed PhoneSettings through WriteSettings, either to the
 * -o file or to standard output when none is given.
 */
#include "cli/defaults_command.h"

#include <iostream>

#include "cli/console_ui.h"
#include "cli/output.h"
#include "settings/phone_settings.h"

namespace mivo::cli {

void SetupDefaults(CLI::App& command, DefaultsOptions& options) {
  command.description("Write the configuration file of a new document (90 lines, CR LF)");
  command.add_option("-o,--output", options.output, "Write to FILE instead of standard output")
      ->type_name("FILE");
}

int RunDefaults(const DefaultsOptions& options) {
  PhoneSettings settings;
  // With no -o, the file name is empty, so messages carry no file name.
  ConsoleSettingsUi ui(std::cerr, options.output, SettingDialogResult::kClose, false);
  return WriteSettings(settings, options.output, ui);
}

}  // namespace mivo::cli
