#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/phone_settings.h"

namespace mivo::changes {

// Stores configuration-file text into `settings` as the phone stores an upload: every
// line whose name and value pass their check is stored; other lines, and phone book
// lines beyond the text's PhBook_Count (or the 100th record), are rejected. Settings
// the text does not name keep their values. Commits every group afterwards, so the
// committed values are what the phone then holds. Returns the rejected lines, trimmed,
// in text order; comments and empty lines are neither.
std::vector<std::string> ApplyConfigurationText(PhoneSettings& settings, std::string_view text);

// A new set (every value at its default) with `text` applied as above: the settings a
// stored configuration text stands for.
PhoneSettings SettingsFromText(std::string_view text);

}  // namespace mivo::changes
