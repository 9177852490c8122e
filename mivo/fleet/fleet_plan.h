#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "changes/settings_comparison.h"
#include "fleet/fleet_render.h"
#include "fleet/inventory.h"
#include "history/history_store.h"

namespace mivo::fleet {

// What the next bench pass would do to one phone, worked out offline from the history.
struct PhonePlan {
  const InventoryRow* row = nullptr;
  // The phone's rendered file has errors (as validate gives them): nothing is planned.
  std::vector<std::string> errors;
  // The phone's latest revision, what the plan compares with: the read-back of its last
  // export, or its last import, backup or rollback. nullopt: the history has never seen
  // the phone. A change made to the phone since without a revision is not known here.
  std::optional<history::RevisionInfo> basedOn;
  // What an export of the phone's file would change on a phone holding that revision, as
  // the guarded export plans it (security settings through the store's keyed digests).
  changes::ChangeSet changes;
  // The profiles the guarded export would refuse to leave with the default security
  // settings (changed although the file gives none of their security settings).
  std::vector<int> openProfiles;

  bool Planned() const { return errors.empty() && basedOn.has_value(); }
  // The changes lower security, or the guarded export would refuse them for it.
  bool LowersSecurity() const {
    return Planned() && (changes.LowersSecurity() || !openProfiles.empty());
  }
};

struct FleetPlanTotals {
  int phones = 0;
  int withChanges = 0;
  int unchanged = 0;
  int neverSeen = 0;
  int withErrors = 0;
  int lowering = 0;  // phones whose changes would lower security
};

struct FleetPlan {
  std::vector<PhonePlan> phones;  // in inventory order
  // GroupLineNotes of the groups whose every phone is planned.
  std::vector<std::string> notes;

  FleetPlanTotals Totals() const;
};

// Plans every row of `inventory` that `selected` takes (every row when it is empty):
// renders its file as a bench would export it (RenderPhone, security settings appended as
// the export appends them) and compares that export with the phone's latest revision in
// `store`, as GuardedExport plans an export against the phone's settings: the phone keeps
// what the file does not name, a security setting not given is sent as the default, and
// security values are compared as keyed digests with the store's key, so an unchanged
// key is no change and a changed one is named without its value. Touches no phone and
// writes nothing. Fails only when the store cannot be read.
history::Result<FleetPlan> PlanFleet(const Inventory& inventory, const FleetTemplates& templates,
                                     const std::function<bool(const InventoryRow&)>& selected,
                                     history::HistoryStore& store);

}  // namespace mivo::fleet
