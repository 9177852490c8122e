#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pages/preference_tab.h"

namespace mivo::changes {

using pages::kPreferenceTabCount;
using pages::PreferenceTab;

// The tab's caption ("Network Profile", ..., "Speed Dial").
std::string_view TabCaption(PreferenceTab tab);

// Where the preference window shows a setting: its tab, the part of the tab that has
// to be chosen first ("Profile 2" on the Network Profile tab, "Meeting" on the User
// Profile tab; empty elsewhere) and the setting's label on the tab.
struct SettingPlace {
  PreferenceTab tab = PreferenceTab::kNetworkProfile;
  std::string section;
  std::string_view label;
};

// The place of a row of the setting table; nullopt for a row outside the table.
// Phone book rows of every record give the tab and the field's label.
std::optional<SettingPlace> PlaceOfRow(int row);

// The place of a setting by its name as the schema spells it (exact); nullopt for a
// name that is no row of the table.
std::optional<SettingPlace> PlaceOfName(std::string_view name);

}  // namespace mivo::changes
