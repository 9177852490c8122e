#include "fleet/fleet_secrets.h"

#include <algorithm>

#include "changes/security_sources.h"
#include "fleet/fleet_texts.h"
#include "history/history_store.h"
#include "settings/config_line.h"

namespace mivo::fleet {

std::optional<FleetSecrets> FleetSecrets::Parse(std::string_view text, const std::string& path,
                                                std::string& error) {
  FleetSecrets secrets;
  // The lines as the check sees them: a section header becomes a comment, so that the
  // check's line numbers stay those of the file.
  std::string checked;
  Scope scope = Scope::kAll;
  std::string key;
  size_t position = 0;
  int number = 0;
  while (position < text.size()) {
    size_t end = text.find_first_of("\r\n", position);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(position, end - position);
    // CR LF ends one line, as does CR or LF alone.
    position = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);
    ++number;
    const std::string_view line = TrimBlanks(raw);
    if (line.starts_with('[')) {
      // A section header: [group NAME] or [MAC].
      std::string sectionKey;
      Scope sectionScope = Scope::kAll;
      if (line.ends_with(']')) {
        const std::string_view inner = TrimBlanks(line.substr(1, line.size() - 2));
        if (inner.starts_with("group ") && !TrimBlanks(inner.substr(6)).empty()) {
          sectionScope = Scope::kGroup;
          sectionKey = std::string(TrimBlanks(inner.substr(6)));
        } else if (const std::optional<std::string> mac = history::NormalizeMac(inner)) {
          sectionScope = Scope::kPhone;
          sectionKey = *mac;
        }
      }
      if (sectionKey.empty()) {
        error = path + ":" + std::to_string(number) + ": " + std::string(texts::kBadSection);
        return std::nullopt;
      }
      scope = sectionScope;
      key = sectionKey;
      checked += "#\n";
      continue;
    }
    checked += std::string(raw) + "\n";
    if (line.empty() || line.starts_with('#')) continue;
    secrets.m_lines.push_back(
        {scope, key, {std::string(line), path + ":" + std::to_string(number)}});
  }
  if (const std::optional<std::string> problem = changes::SecretsProblem(checked)) {
    error = path + ": " + *problem;
    return std::nullopt;
  }
  return secrets;
}

std::vector<SourcedLine> FleetSecrets::LinesFor(std::string_view mac,
                                                std::string_view group) const {
  std::vector<SourcedLine> lines;
  for (const Scope scope : {Scope::kAll, Scope::kGroup, Scope::kPhone}) {
    for (const Line& line : m_lines) {
      if (line.scope != scope) continue;
      if (scope == Scope::kGroup && (group.empty() || line.key != group)) continue;
      if (scope == Scope::kPhone && line.key != mac) continue;
      lines.push_back(line.line);
    }
  }
  return lines;
}

std::vector<std::string> FleetSecrets::Groups() const {
  std::vector<std::string> groups;
  for (const Line& line : m_lines) {
    if (line.scope == Scope::kGroup &&
        std::find(groups.begin(), groups.end(), line.key) == groups.end()) {
      groups.push_back(line.key);
    }
  }
  return groups;
}

}  // namespace mivo::fleet
