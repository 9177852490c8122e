/*
 * Builds the stored form of a revision and checks revisions and audit rows before a store takes
 * them. Security settings never reach the settings text; they are kept only as keyed digests.
 * Those digests are encoded in the order of the setting table's security rows, which
 * SecurityRowNames computes once and which the checks and the encode/decode pair all rely on.
 * RevisionQuery builds the SQL that reads one revision together with its three content rows.
 */
#include "history/revision_record.h"

#include <vector>

#include "settings/config_file.h"
#include "settings/config_line.h"
#include "settings/setting_table.h"

namespace mivo::history {
namespace {

// The names of the security settings that are rows of the table, in table order.
const std::vector<std::string_view>& SecurityRowNames() {
  // Built once on the first call. It is allocated with new and never freed, so the list stays
  // valid until the program exits.
  static const auto& names = *new std::vector<std::string_view>([] {
    std::vector<std::string_view> found;
    for (int row = 0; row < kSettingRowCount; ++row) {
      const std::string_view name = SettingTable()[static_cast<size_t>(row)].Name();
      if (IsSecuritySetting(name)) found.push_back(name);
    }
    return found;
  }());
  return names;
}

// Each line is parsed against a default PhoneSettings. A line that parses (ParseLine >= 0) and is
// marked security makes the whole text refused; lines that fail to parse are skipped.
bool HoldsSecurityLine(std::string_view text) {
  const PhoneSettings schema;
  size_t position = 0;
  BufferLine line;
  while (NextLine(text, position, line)) {
    ParsedSettingLine parsed;
    if (ParseLine(line.text, schema, parsed) >= 0 && parsed.security) return true;
  }
  return false;
}

}  // namespace

NewRevision MakeRevision(std::string mac, const PhoneSettings& settings, changes::DigestKey key) {
  NewRevision revision;
  revision.mac = std::move(mac);
  // The copy is what WriteToText and the digests work on, so the caller's settings are left as
  // they were.
  PhoneSettings saved = settings;
  revision.settingsText = WriteToText(saved);
  revision.security = changes::DigestSecuritySettings(saved, key);
  return revision;
}

std::optional<std::string> RevisionProblem(const NewRevision& revision) {
  if (NormalizeMac(revision.mac) != revision.mac) {
    return "\"" + revision.mac + "\" is no MAC address as the history keeps them";
  }
  if (!IsRevisionOperation(revision.operation)) {
    return "\"" + revision.operation + "\" makes no revision";
  }
  if (HoldsSecurityLine(revision.settingsText)) {
    return "the settings text holds a security setting, which the history never keeps";
  }
  const std::vector<std::string_view>& names = SecurityRowNames();
  // The count check plus the membership check together mean the digests name exactly the table's
  // security settings, with none extra and none missing.
  if (revision.security.size() != names.size()) return "the security digests are incomplete";
  for (const std::string_view name : names) {
    if (!revision.security.contains(name)) return "the security digests are incomplete";
  }
  return std::nullopt;
}

std::optional<std::string> AuditProblem(const AuditEntry& entry) {
  if (!entry.mac.empty() && NormalizeMac(entry.mac) != entry.mac) {
    return "\"" + entry.mac + "\" is no MAC address as the history keeps them";
  }
  for (const std::string& name : entry.changed) {
    // Names must be non-empty and free of blanks and line breaks. The MAC may be empty, but when
    // it is given it must already be normalized.
    if (name.empty() || name.find_first_of(" \t\r\n") != std::string::npos) {
      return "\"" + name + "\" is no setting name";
    }
  }
  return std::nullopt;
}

std::string EncodeSecurityDigests(const changes::SecurityDigests& digests) {
  std::string bytes;
  for (const std::string_view name : SecurityRowNames()) {
    const auto found = digests.find(name);
    // A missing name is written as a zero-filled digest so the layout keeps its fixed length;
    // RevisionProblem refuses such incomplete digests before a store adds them.
    const changes::Digest digest = found == digests.end() ? changes::Digest{} : found->second;
    bytes.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  }
  return bytes;
}

std::optional<changes::SecurityDigests> DecodeSecurityDigests(std::string_view bytes) {
  const std::vector<std::string_view>& names = SecurityRowNames();
  constexpr size_t kSize = std::tuple_size_v<changes::Digest>;
  // Example: with 3 security rows and 32-byte digests, only exactly 96 bytes decode. Digests are
  // mapped back to names by their position.
  if (bytes.size() != names.size() * kSize) return std::nullopt;
  changes::SecurityDigests digests;
  for (size_t i = 0; i < names.size(); ++i) {
    changes::Digest digest{};
    for (size_t b = 0; b < kSize; ++b) digest[b] = static_cast<uint8_t>(bytes[i * kSize + b]);
    digests.emplace(names[i], digest);
  }
  return digests;
}

std::string RevisionQuery(std::string_view revisionColumns) {
  std::string sql = "SELECT " + std::string(revisionColumns);
  // Three prefixes times four columns give 12 aliased columns, such as settings_sha256 or
  // security_data.
  for (const char* content : {"settings", "settings_base", "security"}) {
    for (const char* column : {"sha256", "size", "format", "data"}) {
      sql += std::string(", ") + content + "." + column + " AS " + content + "_" + column;
    }
  }
  // The LEFT JOIN is needed because settings kept whole have no base, so the settings_base columns
  // come back NULL for them.
  return sql +
         " FROM revisions AS r"
         " JOIN contents AS settings ON settings.id = r.settings"
         " LEFT JOIN contents AS settings_base ON settings_base.id = settings.base"
         " JOIN contents AS security ON security.id = r.security"
         " WHERE r.mac = :mac AND r.number = :number";
}

}  // namespace mivo::history
