#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "cli/plan_fleet.h"
#include "cli/safe_options.h"

namespace mivo::cli {

class Session;

// plan FILE [--out PLAN] and the safe options: what an export of FILE would change on the
// phone; with --out, the plan that apply carries out. Or the fleet form (see
// plan_fleet.h).
struct PlanOptions {
  SafeOptions safe;
  std::string file;
  std::string out;
  FleetPlanOptions fleet;
};

void SetupPlan(CLI::App& command, PlanOptions& options);
int RunPlan(const PlanOptions& options, Session& session);

}  // namespace mivo::cli
