/*
 * Loads a secrets file, with an optional inventory, and gives the configuration lines a phone
 * gets. Read parses the secrets file. Without an inventory it warns when group sections exist;
 * with one, it parses the inventory and keeps it. LinesFor looks up the phone's group in the kept
 * inventory and joins the secrets' lines for that MAC and group with CR LF.
 */
#include "cli/phone_secrets.h"

#include <iostream>

#include "cli/exit_codes.h"
#include "cli/secrets_file.h"
#include "fleet/fleet_render.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

// "[group Lab]", "[group Lab] and [group Sales]".
std::string Sections(const std::vector<std::string>& groups) {
  std::string list;
  for (size_t i = 0; i < groups.size(); ++i) {
    // For three groups A, B and C, i = 1 adds ", " and i = 2 (i + 1 == 3) adds " and ", giving
    // "[group A], [group B] and [group C]". Two groups get only " and ".
    if (i > 0) list += i + 1 == groups.size() ? " and " : ", ";
    list += "[group " + groups[i] + "]";
  }
  return list;
}

}  // namespace

int PhoneSecrets::Read(const std::string& path, const std::string& inventory,
                       std::optional<PhoneSecrets>& secrets) {
  std::optional<fleet::FleetSecrets> parsed = ReadSecretsFile(path);
  if (!parsed) return kExitFile;
  // The caller's optional is set before the inventory is read, so it stays set even when an
  // inventory failure returns a nonzero status.
  secrets.emplace(PhoneSecrets(std::move(*parsed), path));
  const std::vector<std::string> groups = secrets->m_secrets.Groups();
  if (inventory.empty()) {
    if (!groups.empty()) {
      std::cerr << "mivo-cli: secrets file " << text::EscapeForTerminal(path) << ": "
                << text::EscapeForTerminal(Sections(groups))
                << (groups.size() == 1 ? " applies" : " apply")
                << " to no phone without --inventory\n";
    }
    return kExitOk;
  }
  const std::optional<std::string> bytes = fleet::DiskFiles()(inventory);
  if (!bytes) {
    std::cerr << "mivo-cli: " << text::EscapeForTerminal(inventory) << ": cannot be read\n";
    return kExitFile;
  }
  fleet::InventoryRead read = fleet::ReadInventory(*bytes, inventory);
  for (const std::string& error : read.errors) {
    std::cerr << text::EscapeForTerminal(error) << '\n';
  }
  // Every error line is printed before the status is returned, and one error is enough for
  // kExitBadLines.
  if (!read.errors.empty()) return kExitBadLines;
  secrets->m_inventory = std::move(read.inventory);
  return kExitOk;
}

std::string PhoneSecrets::LinesFor(std::string_view mac) const {
  std::string group;
  if (m_inventory) {
    if (const fleet::InventoryRow* row = m_inventory->Find(mac)) {
      group = row->group;
    } else if (!m_secrets.Groups().empty()) {
      std::cerr << "mivo-cli: secrets file " << text::EscapeForTerminal(m_path) << ": the phone "
                << mac << " is not in " << text::EscapeForTerminal(m_inventory->path)
                << ": no [group] section applies to it\n";
    }
  }
  std::string lines;
  for (const fleet::SourcedLine& line : m_secrets.LinesFor(mac, group)) {
    // Every line, the last one too, ends with CR LF.
    lines += line.text + "\r\n";
  }
  return lines;
}

}  // namespace mivo::cli
