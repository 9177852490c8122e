/*
 * Parses the fleet secrets file into sections and hands each phone the setting lines that apply to
 * it. Lines before any header form section 0; later sections come from [group NAME] or [MAC]
 * headers. Parse refuses bad or repeated headers and a setting set twice within one section. It
 * also passes a copy of the text, with each header turned into a comment, to SecretsProblem.
 * LinesFor returns section-0 lines first, then group lines, then phone lines, so when they are
 * laid as one layer a phone's line replaces a group's, which replaces a general one. Unmatched
 * reports each header section that fits no inventory row.
 */
#include "fleet/fleet_secrets.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "changes/security_sources.h"
#include "fleet/fleet_texts.h"
#include "fleet/inventory.h"
#include "history/history_store.h"
#include "settings/config_line.h"
#include "settings/settings_messages.h"
#include "text/ascii.h"
#include "text/eight_bit.h"
#include "text/lines.h"
#include "text/utf8.h"

namespace mivo::fleet {
namespace {

// The setting a line sets, in lower case; empty for a line without "=".
std::string SettingKey(std::string_view line) {
  // Unlike LineKey, this does not skip comments; Parse skips them before it calls this.
  const size_t equal = line.find('=');
  if (equal == std::string_view::npos) return {};
  return text::AsciiLowered(TrimBlanks(line.substr(0, equal)));
}

}  // namespace

std::string SourcedLine::Where() const {
  // Where() gives "ORIGIN: column NAME" for error lines. Explained() drops the colon and can name
  // the secrets section instead, for notes.
  return column.empty() ? origin : origin + ": column " + column;
}

std::string SourcedLine::Explained() const {
  if (!column.empty()) return origin + " column " + column;
  if (!section.empty()) return origin + " " + section;
  return origin;
}

bool SameGroup(std::string_view a, std::string_view b) {
  // Groups match ignoring ASCII case only: "Lab" and "LAB" are one group, while a non-ASCII letter
  // in another case keeps two names distinct.
  return text::EqualIgnoringAsciiCase(a, b);
}

std::optional<FleetSecrets> FleetSecrets::Parse(std::string_view contents, const std::string& path,
                                                std::string& error) {
  FleetSecrets secrets;
  secrets.m_path = path;
  // Index 0 holds the lines before the first header; its lines carry no header text.
  secrets.m_sections.push_back({});
  // The lines as the check sees them: a section header becomes a comment, so that the
  // check's line numbers stay those of the file.
  std::string checked;
  // The settings of the current section, by lower-case name: the line that set each.
  std::map<std::string, int> set;
  // Each failure sets "PATH:LINE: problem" in `error` and returns nullopt, so no partial secrets
  // escape.
  auto fail = [&](int number, const std::string& problem) {
    error = path + ":" + std::to_string(number) + ": " + problem;
    return std::nullopt;
  };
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
      Section section;
      section.header = std::string(line);
      section.line = number;
      if (line.ends_with(']')) {
        const std::string_view inner = TrimBlanks(line.substr(1, line.size() - 2));
        // "group " needs its blank and a non-blank name. A header not ending in "]", or one that
        // is neither a group nor a MAC, leaves the key empty and is refused.
        if (inner.starts_with("group ") && !TrimBlanks(inner.substr(6)).empty()) {
          section.scope = Scope::kGroup;
          const std::string_view group = TrimBlanks(inner.substr(6));
          section.key = utf8 ? std::string(group) : text::Utf8FromWindows1252(group);
        } else if (const std::optional<std::string> mac = history::NormalizeMac(inner)) {
          section.scope = Scope::kPhone;
          section.key = *mac;
        }
      }
      if (section.key.empty()) return fail(number, std::string(texts::kBadSection));
      // Earlier groups are compared ignoring case and earlier MACs as normalized, so two headers
      // naming the same group in different case are refused at the second.
      for (const Section& earlier : secrets.m_sections) {
        const bool same = earlier.scope == section.scope &&
                          (section.scope == Scope::kGroup ? SameGroup(earlier.key, section.key)
                                                          : earlier.key == section.key);
        if (same) {
          return fail(number,
                      messages::Format(texts::kSectionTwice, section.header.c_str(), earlier.line));
        }
      }
      secrets.m_sections.push_back(std::move(section));
      // Tracking of repeated settings restarts with each section, so one setting may appear once
      // in each section.
      set.clear();
      // The header becomes "#", so SecretsProblem sees the same line numbers as the file.
      checked += "#\n";
      continue;
    }
    // The checked copy keeps the raw line, comments and blanks included; m_lines only gets the
    // other lines, trimmed.
    checked += std::string(raw) + "\n";
    if (line.empty() || line.starts_with('#')) continue;
    if (const std::string key = SettingKey(line); !key.empty()) {
      const auto [at, added] = set.emplace(key, number);
      if (!added) {
        const std::string name(TrimBlanks(line.substr(0, line.find('='))));
        return fail(number, messages::Format(texts::kSettingTwice, name.c_str(), at->second));
      }
    }
    const size_t section = secrets.m_sections.size() - 1;
    // Lines without "=" are stored too. Each line is tagged "PATH:LINE", plus its section's header
    // unless it is in section 0.
    secrets.m_lines.push_back(
        {section,
         {std::string(line), path + ":" + std::to_string(number), "",
          section == 0 ? std::string() : secrets.m_sections[section].header}});
  }
  // The whole-text check runs only after every line parsed, and its problem is prefixed with the
  // path alone.
  if (const std::optional<std::string> problem = changes::SecretsProblem(checked)) {
    error = path + ": " + *problem;
    return std::nullopt;
  }
  return secrets;
}

bool FleetSecrets::Matches(const Section& section, std::string_view mac,
                           std::string_view group) const {
  switch (section.scope) {
    case Scope::kAll:
      return true;
    case Scope::kGroup:
      // A phone with no group never matches a group section.
      return !group.empty() && SameGroup(section.key, group);
    case Scope::kPhone:
      return section.key == mac;
  }
  // Only reached for a scope value outside the three cases.
  return false;
}

std::vector<SourcedLine> FleetSecrets::LinesFor(std::string_view mac,
                                                std::string_view group) const {
  std::vector<SourcedLine> lines;
  // Three passes, each in file order: general lines, then the phone's group, then its MAC.
  for (const Scope scope : {Scope::kAll, Scope::kGroup, Scope::kPhone}) {
    for (const Line& line : m_lines) {
      const Section& section = m_sections[line.section];
      if (section.scope == scope && Matches(section, mac, group)) lines.push_back(line.line);
    }
  }
  return lines;
}

std::vector<std::string> FleetSecrets::Groups() const {
  std::vector<std::string> groups;
  for (const Section& section : m_sections) {
    if (section.scope == Scope::kGroup) groups.push_back(section.key);
  }
  return groups;
}

// Refused rows count as matches too, so a section for a phone whose row was refused is not
// reported as unmatched. Section 0 is never reported.
std::vector<std::string> FleetSecrets::Unmatched(const Inventory& inventory) const {
  std::vector<std::string> errors;
  for (const Section& section : m_sections) {
    if (section.scope == Scope::kAll) continue;
    auto matches = [&](const InventoryRow& row) { return Matches(section, row.mac, row.group); };
    if (std::any_of(inventory.rows.begin(), inventory.rows.end(), matches) ||
        std::any_of(inventory.refused.begin(), inventory.refused.end(), matches)) {
      continue;
    }
    const std::string_view text = section.scope == Scope::kGroup ? texts::kGroupSectionUnmatched
                                                                 : texts::kMacSectionUnmatched;
    errors.push_back(m_path + ":" + std::to_string(section.line) + ": " +
                     messages::Format(text, section.header.c_str()));
  }
  return errors;
}

}  // namespace mivo::fleet
