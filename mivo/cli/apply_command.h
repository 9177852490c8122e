#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "cli/safe_options.h"

namespace mivo::cli {

class Session;

// apply PLAN and the safe options: the export a plan file was made for, only while the
// file, the phone and its settings are still those of the plan.
struct ApplyOptions {
  SafeOptions safe;
  std::string plan;
};

void SetupApply(CLI::App& command, ApplyOptions& options);
int RunApply(const ApplyOptions& options, Session& session);

}  // namespace mivo::cli
