/*
 * Parses a --limit selection against the inventory. Each comma-separated name, with blanks and
 * tabs trimmed, is tried first as a group name, ignoring ASCII case, and then as a MAC address.
 * Every inventory spelling of a matching group is added, so Selects matches rows exactly. The
 * first empty name, unknown MAC or unknown group stops the parse with an error.
 */
#include "fleet/bench_limit.h"

#include <algorithm>

#include "history/history_store.h"
#include "text/ascii.h"

namespace mivo::fleet {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<BenchLimit> ParseLimit(std::string_view text, const Inventory& inventory,
                                     std::string& error) {
  BenchLimit limit;
  // The loop runs while start equals the size, so a trailing comma or an empty text yields an
  // empty last name and an error.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string name(Trimmed(text.substr(start, end - start)));
    start = end + 1;
    if (name.empty()) {
      error = "--limit: an empty name (SEL is group names and MAC addresses separated by commas)";
      return std::nullopt;
    }
    // A group name ignoring case, as secrets sections name groups: every spelling the
    // inventory writes of it is selected.
    bool isGroup = false;
    // All rows are scanned, so "lab" selects both "Lab" and "LAB" when the inventory writes each.
    for (const InventoryRow& row : inventory.rows) {
      if (!row.group.empty() && text::EqualIgnoringAsciiCase(row.group, name)) {
        limit.groups.insert(row.group);
        isGroup = true;
      }
    }
    // A name that matches a group is never read as a MAC address.
    if (isGroup) continue;
    // A MAC is stored as NormalizeMac writes it, which is how Selects compares it with the rows.
    if (const std::optional<std::string> mac = history::NormalizeMac(name)) {
      if (inventory.Find(*mac) == nullptr) {
        error = "--limit: " + *mac + " is not in the inventory";
        return std::nullopt;
      }
      limit.macs.insert(*mac);
      continue;
    }
    // A name that is neither a known group nor a MAC is reported as an unknown group.
    error = "--limit: no phone of the inventory is in group \"" + name + "\"";
    return std::nullopt;
  }
  return limit;
}

}  // namespace mivo::fleet
