#include "cli/output.h"

#include <iostream>

#include "cli/exit_codes.h"
#include "link/console_link_ui.h"
#include "settings/config_file.h"
#include "settings/phone_settings.h"
#include "settings/settings_ui.h"

namespace mivo::cli {

std::string EscapeControlCharacters(std::string_view text) {
  return link::EscapeForTerminal(text, link::LineBreaks::kEscape);
}

int WriteSettings(PhoneSettings& settings, const std::string& path, SettingsUi& ui) {
  if (!path.empty()) return Write(settings, path, false, ui) ? kExitOk : kExitFile;
  const std::string text = WriteToText(settings, &ui);
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "mivo-cli: cannot write to standard output\n";
    return kExitFile;
  }
  return kExitOk;
}

}  // namespace mivo::cli
