#pragma once

#include <string>

namespace mivo {
class PhoneSettings;
class SettingsUi;
}  // namespace mivo

namespace mivo::cli {

// The document of `mivo-cli import --json`: "format": 1; "settings", an object of the
// settings Save writes ahead of the phone book, each by its name as the schema spells it,
// its value the text a configuration file holds, in Save's order; "phone_book", the entries
// up to PhBook_Count, each an object of "name", "office_number", "home_number",
// "cell_number" and "email_address" (as `diff --json` writes entries). Security settings
// never appear, as in a saved file. Values are the phone's Latin-1 texts written in UTF-8.
// Ends with LF. Commits and synchronises the set as WriteToText does.
std::string RenderSettingsJson(PhoneSettings& settings, SettingsUi& ui);

}  // namespace mivo::cli
