#pragma once

#include <string>
#include <vector>

#include "changes/setting_places.h"
#include "changes/settings_comparison.h"

namespace mivo::changes {

// The changes of one tab of the preference window.
struct TabChanges {
  PreferenceTab tab = PreferenceTab::kNetworkProfile;
  std::vector<SettingChange> settings;     // in table order
  std::vector<PhoneBookChange> phoneBook;  // the Phone Book tab only, in the set's order
};

// A change set as the user reads it: the changes that lower a profile's security first,
// then every change under the tab that shows it.
struct GroupedChanges {
  std::vector<SettingChange> lowering;  // those with a reason, in table order
  std::vector<TabChanges> tabs;         // only tabs with changes, in tab order
};

// Groups `changes` by tab (a setting without a place in the window goes nowhere; the
// schema has none). A setting that lowers security is listed under `lowering` and again
// under its tab.
GroupedChanges GroupChanges(const ChangeSet& changes);

// "Profile 2 / SSID (Prof2_SSID)": the section and label of the setting on its tab and
// its name in brackets; the name alone in brackets for a setting without a place.
std::string SettingHeading(std::string_view name);

// One phone book change as a line without values of other entries, UTF-8: "added "Ann":
// Office Number "100"", "removed ...", "changed "Ann": Office Number "100" -> "101"".
std::string PhoneBookChangeText(const PhoneBookChange& change);

}  // namespace mivo::changes
