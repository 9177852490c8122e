#include "output.h"

#include <cstdio>
#include <iostream>

#include "config_file.h"
#include "exit_codes.h"
#include "phone_settings.h"
#include "settings_ui.h"

namespace mivo::cli {

std::string EscapeControlCharacters(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      shown += escape;
    }
  }
  return shown;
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
