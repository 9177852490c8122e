/*
 * Builds the settings the phone should hold by applying the sent text to a copy of the earlier
 * ones. It then separates the phone's rejections of good lines from the lines
 * ApplyConfigurationText returned, and compares the result with what the phone holds.
 */
#include "changes/read_back.h"

#include <algorithm>
#include <set>

#include "changes/settings_text.h"
#include "settings/config_line.h"

namespace mivo::changes {

ReadBack CompareReadBack(const PhoneSettings& before, std::string_view sent,
                         const std::vector<std::string>& phoneRejected, const PhoneSettings& held,
                         DigestKey key) {
  PhoneSettings expected = before;
  std::vector<std::string> rightly = ApplyConfigurationText(expected, sent);

  ReadBack result;
  std::set<std::string, std::less<>> rejectedNames;
  for (const std::string& line : phoneRejected) {
    const std::string_view trimmed = TrimBlanks(line);
    const auto known = std::find(rightly.begin(), rightly.end(), trimmed);
    if (known != rightly.end()) {
      // Erasing the match lets one returned line excuse only one phone rejection, so a repeated
      // rejection of the same line is reported.
      rightly.erase(known);  // each line the phone was right to reject counts once
      continue;
    }
    ParsedSettingLine parsed;
    const int row = ParseLine(trimmed, expected, parsed);
    if (row < 0) continue;  // not a line of ours
    const std::string name(expected.Parameter(row).Name());
    result.rejected.push_back(
        {name, parsed.security ? std::string() : parsed.value, parsed.security});
    rejectedNames.insert(name);
  }

  result.differences = CompareSettings({expected}, {held}, key);
  // A rejected setting is reported under `rejected` only, so its difference is dropped by name.
  std::erase_if(result.differences.settings,
                [&](const SettingChange& change) { return rejectedNames.contains(change.name); });
  return result;
}

}  // namespace mivo::changes
