#pragma once

#include <string>

#include "fleet/fleet_plan.h"

namespace mivo::fleet {

// A fleet plan as text for a terminal (UTF-8, lines ended by LF): per phone a heading
// line ("MAC (group G): based on revision N of TIME (OPERATION, bench run R)", "new (never
// seen)" or that its file has errors), then its changes as diff shows them ("Lowers
// security:" first, the count line last); then "Recap:", a table with one line per phone
// (MAC, group, changes, lowers security yes/no, what it is based on), and the totals.
std::string RenderFleetPlanText(const FleetPlan& plan);

// The plan as one JSON document, "format": 1: "phones", each with "mac", "group",
// "based_on" (null for a phone never seen, else "revision", "time", "operation", "result",
// "bench_run" or null), "changes" (the members of diff --json, null when nothing is
// planned), "lowers_security", "open_security_profiles" and "errors"; then "totals"
// ("phones", "with_changes", "unchanged", "never_seen", "with_errors",
// "lowering_security"). Ends with LF.
std::string RenderFleetPlanJson(const FleetPlan& plan);

}  // namespace mivo::fleet
