#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "fleet/inventory.h"

namespace mivo::fleet {

// The phones a bench run provisions (--limit SEL): groups and MAC addresses. Every other
// phone of the inventory is "not in this run".
struct BenchLimit {
  std::set<std::string> groups;  // as the inventory writes them
  std::set<std::string> macs;    // as NormalizeMac writes them

  bool Selects(const InventoryRow& row) const {
    return macs.count(row.mac) != 0 || (!row.group.empty() && groups.count(row.group) != 0);
  }
};

// Parses SEL: names separated by commas, each a MAC address (any spelling NormalizeMac
// takes) or a group name of the inventory (ignoring the case of ASCII letters, as
// secrets sections name groups), blanks around them ignored. nullopt with
// `error` set for an empty name, a MAC address not in the inventory and a group no row
// has: a limit that selects less than it names is a typing error, not a smaller run.
std::optional<BenchLimit> ParseLimit(std::string_view text, const Inventory& inventory,
                                     std::string& error);

}  // namespace mivo::fleet
