#include "fleet/fleet_secrets.h"

#include <algorithm>

#include "changes/security_sources.h"
#include "fleet/fleet_texts.h"
#include "history/history_store.h"
#include "settings/config_line.h"
#include "text/eight_bit.h"
#include "text/lines.h"
#include "text/utf8.h"

namespace mivo::fleet {

std::optional<FleetSecrets> FleetSecrets::Parse(std::string_view contents, const std::string& path,
                                                std::string& error) {
  FleetSecrets secrets;
  // The lines as the check sees them: a section header becomes a comment, so that the
  // check's line numbers stay those of the file.
  std::string checked;
  Scope scope = Scope::kAll;
  std::string key;
  // Group names are UTF-8, as the inventory gives them; a file saved by an editor on
  // Windows in its 8-bit code page names them in Windows-1252.
  const bool utf8 = text::IsValidUtf8(contents);
  text::LineReader lines(contents, text::LineEnd::kAny);
  while (const std::optional<text::TextLine> read = lines.Next()) {
    const std::string_view raw = read->text;
    const int number = read->number;
    const std::string_view line = TrimBlanks(raw);
    if (line.starts_with('[')) {
      // A section header: [group NAME] or [MAC].
      std::string sectionKey;
      Scope sectionScope = Scope::kAll;
      if (line.ends_with(']')) {
        const std::string_view inner = TrimBlanks(line.substr(1, line.size() - 2));
        if (inner.starts_with("group ") && !TrimBlanks(inner.substr(6)).empty()) {
          sectionScope = Scope::kGroup;
          const std::string_view group = TrimBlanks(inner.substr(6));
          sectionKey = utf8 ? std::string(group) : text::Utf8FromWindows1252(group);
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
