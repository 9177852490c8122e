/*
 * Implements plan's fleet form, which needs no phone. RunFleetPlanIfAsked decides from the given
 * options whether this is the one-phone or the fleet form, and rejects mixes of the two.
 * RunFleetPlan reads the inventory, templates and secrets, narrows the phones by --limit, and has
 * PlanFleet compare each phone's rendered file with the history. Errors and notes go to standard
 * error, and the plan goes to standard output as text or JSON. An earlier non-zero status such as
 * bad lines is kept over lowered security, and a failed print overrides both.
 */
#include "cli/plan_fleet.h"

#include <iostream>

#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/output.h"
#include "cli/safe_options.h"
#include "cli/session.h"
#include "fleet/bench_limit.h"
#include "fleet/fleet_plan.h"
#include "fleet/fleet_plan_render.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

int RunFleetPlan(const FleetPlanOptions& options, const SafeOptions& safe, Session& session) {
  // The fleet's secrets are plan's own --secrets, so they are copied into a local copy of the
  // fleet options before ReadFleet.
  FleetOptions written = options.fleet;
  written.secrets = safe.secrets;
  Fleet fleet;
  int status = ReadFleet(written, fleet);
  // Only an unreadable file, or a secrets file that was named but not loaded, stops the plan here.
  // Other statuses from ReadFleet, such as bad lines, are kept and the plan goes on.
  if (status == kExitFile || (!written.secrets.empty() && !fleet.secrets)) return status;
  std::optional<fleet::BenchLimit> limit;
  // Without --limit, `limit` stays unset and `selected` stays an empty std::function when it is
  // passed to PlanFleet.
  if (!options.limit.empty()) {
    std::string error;
    limit = fleet::ParseLimit(options.limit, fleet.inventory, error);
    if (!limit) {
      std::cerr << "mivo-cli: " << text::EscapeForTerminal(error) << '\n';
      return kExitUsage;
    }
  }
  // Secrets sections that match no phone of the inventory are printed and set kExitBadLines, but
  // the plan is still computed and shown.
  if (fleet.secrets) {
    const std::vector<std::string> unmatched = fleet.secrets->Unmatched(fleet.inventory);
    PrintErrors(unmatched);
    if (!unmatched.empty()) status = kExitBadLines;
  }
  // The store is asked for only after the option checks, so a bad --limit is reported as
  // kExitUsage even when there is no history.
  auto store = session.History();
  if (store == nullptr) return kExitHistory;
  std::function<bool(const fleet::InventoryRow&)> selected;
  // The lambda captures `limit` by reference; it is only called during PlanFleet below, while
  // `limit` is still alive.
  if (limit) selected = [&](const fleet::InventoryRow& row) { return limit->Selects(row); };
  const history::Result<fleet::FleetPlan> plan =
      fleet::PlanFleet(fleet.inventory, fleet.templates, selected, *store);
  if (!plan) return StoreFailure(plan.error());
  for (const fleet::PhonePlan& phone : plan->phones) {
    PrintErrors(phone.errors);
    if (!phone.errors.empty()) status = kExitBadLines;
  }
  PrintErrors(plan->notes);
  for (const fleet::PhonePlan& phone : plan->phones) {
    // A phone left with lower security turns only kExitOk into kExitOpenSecurity. It never
    // replaces an earlier non-zero status such as kExitBadLines, but every such phone is still
    // named.
    if (!phone.LowersSecurity()) continue;
    std::cerr << "mivo-cli: plan: " << phone.row->mac << " would be left with lower security\n";
    if (status == kExitOk) status = kExitOpenSecurity;
  }
  const int printed =
      PrintData(safe.json ? fleet::RenderFleetPlanJson(*plan) : fleet::RenderFleetPlanText(*plan));
  // A failure to print takes precedence over the plan's own status.
  return printed != kExitOk ? printed : status;
}

}  // namespace

const char kFleetPlanHelp[] =
    " The fleet form, plan --inventory INV --template BASE [--group-dir DIR] [--secrets S] "
    "[--limit SEL] [--json], needs no phone: it renders the file of every phone of the "
    "inventory (or of those SEL names: group names and MAC addresses, separated by commas) "
    "as a bench would export it and compares it with what the history says the phone holds "
    "now, its latest revision (the read-back of its last export, or its last import or "
    "backup): per phone the changes as diff shows them, security settings through the "
    "history's keyed digests (an unchanged key is no change, a changed one is named without "
    "its value); a phone without a revision is \"new (never seen)\"; each phone says which "
    "revision the plan is based on, since a change made without a revision is not known "
    "here. A recap follows: one line per phone and the totals. With --secrets, the fleet's "
    "secrets file ([group NAME], [MAC] sections). Exit status of the fleet form: 0 no phone "
    "would lower security, 1 errors in the inventory, templates or secrets, 2 bad option, "
    "3 a file cannot be read, 9 the history database cannot be used, 12 some phone would "
    "be left with lower security (named on standard error).";

void AddFleetPlanOptions(CLI::App& command, FleetPlanOptions& options) {
  AddFleetOptions(command, options.fleet, false, false);
  command
      .add_option("--limit", options.limit,
                  "Fleet form: only these phones: group names (in any case) and MAC addresses, "
                  "separated by commas")
      ->type_name("SEL");
}

std::optional<int> RunFleetPlanIfAsked(const FleetPlanOptions& options, const SafeOptions& safe,
                                       const std::string& file, const std::string& out,
                                       Session& session) {
  // --inventory alone beside FILE is the phone's form: the inventory gives the connected
  // phone its group for the secrets file's sections.
  const bool fleet = !options.fleet.base.empty() || !options.fleet.groupDir.empty() ||
                     !options.limit.empty() || (file.empty() && !options.fleet.inventory.empty());
  // For example, `plan a.txt --inventory inv.csv` has fleet false and returns nullopt, so the
  // one-phone plan runs. `plan --inventory inv.csv` has fleet true and, lacking --template, ends
  // with kExitUsage below. With neither FILE nor fleet options, the run ends here with kExitUsage.
  if (!fleet) {
    if (!file.empty()) return std::nullopt;
    std::cerr << "mivo-cli: plan: give FILE, or --inventory and --template for the fleet\n";
    return kExitUsage;
  }
  // Once any fleet option is given, FILE or --out is a usage error. For example, `plan a.txt
  // --limit g1` is refused rather than planned for one phone.
  if (!file.empty() || !out.empty()) {
    std::cerr << "mivo-cli: plan: FILE and --out are for one phone; the fleet's plan takes "
                 "--inventory and --template\n";
    return kExitUsage;
  }
  // This is also reached with only --group-dir or --limit, since these select the fleet form
  // without providing its two required inputs.
  if (options.fleet.inventory.empty() || options.fleet.base.empty()) {
    std::cerr << "mivo-cli: plan: give --inventory and --template together\n";
    return kExitUsage;
  }
  return RunFleetPlan(options, safe, session);
}

}  // namespace mivo::cli
