#include "fleet/fleet_plan.h"

#include <map>
#include <memory>

#include "changes/security_sources.h"
#include "changes/settings_text.h"
#include "operations/export_operation.h"
#include "settings/phone_settings.h"

namespace mivo::fleet {

FleetPlanTotals FleetPlan::Totals() const {
  FleetPlanTotals totals;
  for (const PhonePlan& phone : phones) {
    ++totals.phones;
    if (!phone.errors.empty()) {
      ++totals.withErrors;
    } else if (!phone.basedOn) {
      ++totals.neverSeen;
    } else if (phone.changes.Empty()) {
      ++totals.unchanged;
    } else {
      ++totals.withChanges;
    }
    if (phone.LowersSecurity()) ++totals.lowering;
  }
  return totals;
}

history::Result<FleetPlan> PlanFleet(const Inventory& inventory, const FleetTemplates& templates,
                                     const std::function<bool(const InventoryRow&)>& selected,
                                     history::HistoryStore& store) {
  const history::Result<std::vector<history::PhoneInfo>> known = store.Phones();
  if (!known) return history::StoreError{known.error()};
  std::map<std::string, int, std::less<>> latest;
  for (const history::PhoneInfo& phone : *known) latest[phone.mac] = phone.last.number;
  const changes::DigestKey key = store.DigestKey();

  // The groups planned whole: only their notes hold.
  std::map<std::string, bool> whole;
  for (const InventoryRow& row : inventory.rows) {
    const bool taken = !selected || selected(row);
    whole.try_emplace(row.group, true).first->second &= taken;
  }
  GroupLineNotes notes(templates);

  FleetPlan plan;
  for (const InventoryRow& row : inventory.rows) {
    if (selected && !selected(row)) continue;
    PhonePlan& phone = plan.phones.emplace_back();
    phone.row = &row;
    // A new document per phone, as the bench opens each phone's file.
    const auto document = std::make_unique<PhoneSettings>();
    const RenderedPhone rendered = RenderPhone(inventory, row, templates, document.get());
    if (whole[row.group]) notes.Add(row, rendered);
    phone.errors = rendered.errors;
    if (!phone.errors.empty()) continue;
    const auto number = latest.find(row.mac);
    if (number == latest.end()) continue;
    const history::Result<std::optional<history::Revision>> revision =
        store.FindRevision(row.mac, number->second);
    if (!revision) return history::StoreError{revision.error()};
    if (!*revision) continue;  // gone since Phones(): as never seen
    phone.basedOn = (*revision)->info;

    // The text the bench's export sends: the rendered file, which passed the export check
    // as it stands, then the security settings of the document it opens.
    const std::string sent = rendered.text + operations::SecuritySettingsText(*document);
    const PhoneSettings before = changes::SettingsFromText((*revision)->settingsText);
    PhoneSettings after = before;
    changes::ApplyConfigurationText(after, sent);
    phone.changes = changes::CompareSettings({before, &(*revision)->security}, {after}, key);
    // The profiles whose security settings the export would send as the defaults: those it
    // changes without the rendered file giving them (the guard's marks stay on a copy).
    changes::ChangeSet guarded = phone.changes;
    phone.openProfiles = changes::ProfilesOf(
        changes::SecurityGuard(guarded, {changes::SecurityNamesIn(rendered.text), {}, {}}));
  }
  plan.notes = notes.Notes();
  return plan;
}

}  // namespace mivo::fleet
