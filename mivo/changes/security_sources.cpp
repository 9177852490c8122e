#include "changes/security_sources.h"

#include "changes/changes_texts.h"
#include "settings/check_problem.h"
#include "settings/config_line.h"
#include "settings/setting_table.h"
#include "settings/settings_messages.h"

namespace mivo::changes {
namespace {

// Calls `visit(row, parsed, lineNumber)` for every line of `text` that is no comment.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  const PhoneSettings schema;
  size_t position = 0;
  BufferLine line;
  while (NextLine(text, position, line)) {
    ParsedSettingLine parsed;
    const int row = ParseLine(line.text, schema, parsed);
    if (row == kParseComment) continue;
    visit(row, parsed, LineNumberAt(text, line.start));
  }
}

std::string_view NameOfRow(int row) { return SettingTable()[static_cast<size_t>(row)].Name(); }

}  // namespace

int ProfileOfRow(int row) {
  return row >= 0 && row < kRowProfActive ? row / kRowsPerProfile + 1 : 0;
}

std::set<int> ProfilesWithSecurityIn(std::string_view text) {
  std::set<int> profiles;
  ForEachLine(text, [&](int row, const ParsedSettingLine& parsed, int) {
    if (row >= 0 && parsed.security && ProfileOfRow(row) != 0) profiles.insert(ProfileOfRow(row));
  });
  return profiles;
}

std::set<std::string, std::less<>> SecurityNamesIn(std::string_view text) {
  std::set<std::string, std::less<>> names;
  ForEachLine(text, [&](int row, const ParsedSettingLine& parsed, int) {
    if (row >= 0 && parsed.security) names.emplace(NameOfRow(row));
  });
  return names;
}

std::set<int> ProfilesWithSecurityEntered(const PhoneSettings& document) {
  const PhoneSettings defaults;
  std::set<int> profiles;
  for (int row = 0; row < document.RowCount(); ++row) {
    const int profile = ProfileOfRow(row);
    if (profile == 0 || !PhoneSettings::IsSecuritySetting(document.Parameter(row).name)) continue;
    if (document.CommittedValueText(row) != defaults.CommittedValueText(row)) {
      profiles.insert(profile);
    }
  }
  return profiles;
}

std::vector<int> ProfilesLeftOpen(const ChangeSet& changes, const std::set<int>& given) {
  std::set<int> open;
  const PhoneSettings schema;
  for (const SettingChange& change : changes.settings) {
    if (!change.security) continue;
    const int profile = ProfileOfRow(schema.FindParameter(change.name));
    if (profile != 0 && !given.contains(profile)) open.insert(profile);
  }
  return {open.begin(), open.end()};
}

std::string ProfileList(const std::vector<int>& profiles) {
  std::string list;
  for (size_t i = 0; i < profiles.size(); ++i) {
    if (i > 0) list += i + 1 == profiles.size() ? " and " : ", ";
    list += std::to_string(profiles[i]);
  }
  return list;
}

std::optional<std::string> SecretsProblem(std::string_view text) {
  std::optional<std::string> problem;
  bool any = false;
  ForEachLine(text, [&](int row, const ParsedSettingLine& parsed, int number) {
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
      if (found->second == SecurityValueDigest(key, name, defaultValue)) {
        value = defaultValue;
      } else if (found->second == SecurityValueDigest(key, name, phoneValue)) {
        value = phoneValue;
      }
    }
    if (!value) {
      restore.unknownNames.emplace_back(name);
      if (ProfileOfRow(row) != 0) restore.unknownProfiles.insert(ProfileOfRow(row));
      continue;
    }
    document.StoreValue(row, *value, document.CheckValue(row, *value).itemIndex);
  }
  return restore;
}

}  // namespace mivo::changes
