/*
 * Decides which security settings an export sends, where their values come from and whether the
 * user must consent. ForEachLine parses configuration text for SecurityNamesIn and SecretsProblem.
 * SecurityNamesEntered and RestoreSecuritySettings walk the rows before the phone book.
 * SecurityGuard marks unasked security changes and lists those that must not go out silently.
 * ProfilesOf, NamesPhoneLock and ProfileList turn those names into message parts.
 */
#include "changes/security_sources.h"

#include <algorithm>

#include "changes/changes_texts.h"
#include "changes/setting_places.h"
#include "settings/check_problem.h"
#include "settings/config_line.h"
#include "settings/setting_table.h"
#include "settings/settings_messages.h"

namespace mivo::changes {
namespace {

// Calls `visit(row, parsed, lineNumber)` for every line of `text` that is no comment.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  // A fresh PhoneSettings serves only as the schema ParseLine checks each line against.
  const PhoneSettings schema;
  size_t position = 0;
  BufferLine line;
  while (NextLine(text, position, line)) {
    ParsedSettingLine parsed;
    const int row = ParseLine(line.text, schema, parsed);
    // Only comment lines are skipped; lines with a negative row still reach `visit`, which
    // SecretsProblem reports.
    if (row == kParseComment) continue;
    visit(row, parsed, LineNumberAt(text, line.start));
  }
}

std::string_view NameOfRow(int row) { return SettingTable()[static_cast<size_t>(row)].Name(); }

// The row of a setting outside the phone book by its name as the schema spells it; -1
// for none.
int RowOfName(std::string_view name) {
  // Only rows before the phone book count are searched, so a phone book name yields -1 and thus
  // profile 0.
  for (int row = 0; row < kRowPhBookCount; ++row) {
    if (NameOfRow(row) == name) return row;
  }
  return -1;
}

// "Profile 1 / WPA Pre-shared Key ASCII Password", "Phone Lock Password / New Password".
std::string Where(std::string_view name) {
  const std::optional<SettingPlace> place = PlaceOfName(name);
  if (!place) return std::string(name);
  const std::string section =
      place->section.empty() ? std::string(TabCaption(place->tab)) : place->section;
  return section + " / " + std::string(place->label);
}

}  // namespace

int ProfileOfRow(int row) {
  // A row of -1 gives 0; row kRowsPerProfile+1, when below kRowProfActive, gives profile 2.
  return row >= 0 && row < kRowProfActive ? row / kRowsPerProfile + 1 : 0;
}

SecurityNames SecurityNamesIn(std::string_view text) {
  SecurityNames names;
  ForEachLine(text, [&](int row, const ParsedSettingLine& parsed, int) {
    if (row >= 0 && parsed.security) names.emplace(NameOfRow(row));
  });
  return names;
}

SecurityNames SecurityNamesEntered(const PhoneSettings& document) {
  SecurityNames names;
  for (int row = 0; row < kRowPhBookCount; ++row) {
    const std::string_view name = NameOfRow(row);
    if (!PhoneSettings::IsSecuritySetting(name)) continue;
    // A value entered equal to its default does not count as entered.
    if (document.CommittedValueText(row) != DefaultValueText(row)) names.emplace(name);
  }
  return names;
}

std::vector<std::string> SecurityGuard(ChangeSet& changes, const SecuritySources& sources) {
  // Every unrestored setting is refused, whether `changes` touches it or not.
  const SecurityNames unrestored(sources.unrestored.begin(), sources.unrestored.end());
  SecurityNames refused = unrestored;
  for (SettingChange& change : changes.settings) {
    // Given settings pass even when their change lowers security.
    if (!change.security || sources.given.contains(change.name)) continue;
    if (sources.restored.contains(change.name)) {
      if (!change.lowers.empty()) refused.insert(change.name);
      continue;
    }
    refused.insert(change.name);
    // A reason already set, such as a profile becoming Open, is kept rather than replaced by the
    // not-given or not-restored text.
    if (!change.lowers.empty()) continue;
    const std::string where = Where(change.name);
    change.lowers = messages::Format(
        unrestored.contains(change.name) ? texts::kNotRestored : texts::kNotGiven, where.c_str());
  }
  // In table order.
  std::vector<std::string> names;
  // Rebuilding from the table puts the names in table order, not the set's alphabetical order.
  for (int row = 0; row < kRowPhBookCount; ++row) {
    if (refused.contains(NameOfRow(row))) names.emplace_back(NameOfRow(row));
  }
  return names;
}

std::vector<int> ProfilesOf(const std::vector<std::string>& names) {
  std::set<int> profiles;
  for (const std::string& name : names) {
    const int profile = ProfileOfRow(RowOfName(name));
    if (profile != 0) profiles.insert(profile);
  }
  // The set sorts and merges repeats: profiles 3, 1, 3 give {1, 3}.
  return {profiles.begin(), profiles.end()};
}

bool NamesPhoneLock(const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    const int row = RowOfName(name);
    // Only rows strictly between kRowPhoneLock and kRowVdp count; a name outside them, or -1 from
    // RowOfName, does not.
    return row > kRowPhoneLock && row < kRowVdp;
  });
}

std::string ProfileList(const std::vector<int>& profiles) {
  std::string list;
  for (size_t i = 0; i < profiles.size(); ++i) {
    // {1, 2, 4} gives "1, 2 and 4"; an empty list gives an empty string.
    if (i > 0) list += i + 1 == profiles.size() ? " and " : ", ";
    list += std::to_string(profiles[i]);
  }
  return list;
}

std::optional<std::string> SecretsProblem(std::string_view text) {
  std::optional<std::string> problem;
  bool any = false;
  ForEachLine(text, [&](int row, const ParsedSettingLine& parsed, int number) {
    // Only the first problem is kept; later lines are still visited but change nothing.
    if (problem) return;
    any = true;
    if (parsed.code == kCheckNoEqualSign) {
      problem = messages::Format(texts::kSecretNoSetting, number);
    } else if (row < 0) {
      problem = messages::Format(texts::kSecretUnknown, number, parsed.name.c_str());
    } else if (!parsed.security) {
      problem = messages::Format(texts::kSecretNotSecurity, number, parsed.name.c_str());
    } else if (parsed.code != kCheckAccepted) {
      const std::string reason = messages::CheckProblemText(parsed.code, parsed.name);
      problem =
          messages::Format(texts::kSecretBadValue, number, parsed.name.c_str(), reason.c_str());
    }
  });
  // A text of comments alone has no bad line but is still refused.
  if (!problem && !any) problem = std::string(texts::kSecretNothing);
  return problem;
}

SecurityRestore RestoreSecuritySettings(PhoneSettings& document, const SecurityDigests& revision,
                                        const PhoneSettings& phone, DigestKey key,
                                        const std::set<std::string, std::less<>>& given) {
  SecurityRestore restore;
  for (int row = 0; row < kRowPhBookCount; ++row) {
    const std::string_view name = NameOfRow(row);
    if (!PhoneSettings::IsSecuritySetting(name) || given.contains(name)) continue;
    const auto found = revision.find(name);
    std::optional<std::string> value;
    if (found != revision.end()) {
      const std::string defaultValue(DefaultValueText(row));
      const std::string phoneValue = phone.CommittedValueText(row);
      // The default is tried first, so when both digests match, the default value is taken.
      if (found->second == SecurityValueDigest(key, name, defaultValue)) {
        value = defaultValue;
      } else if (found->second == SecurityValueDigest(key, name, phoneValue)) {
        value = phoneValue;
      }
    }
    // A missing digest, or one matching neither candidate, leaves the document's value and records
    // the name as unknown.
    if (!value) {
      restore.unknownNames.emplace_back(name);
      continue;
    }
    // The working value is stored with the item index CheckValue finds; the caller commits
    // afterwards.
    document.StoreValue(row, *value, document.CheckValue(row, *value).itemIndex);
    restore.restored.emplace(name);
  }
  return restore;
}

}  // namespace mivo::changes
