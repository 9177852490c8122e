#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "cli/safe_options.h"

namespace mivo::cli {

class Session;

// rollback MAC --to N and the safe options: the guarded export of revision N of the
// history to the phone MAC.
struct RollbackOptions {
  SafeOptions safe;
  std::string mac;
  int to = 0;
};

void SetupRollback(CLI::App& command, RollbackOptions& options);
int RunRollback(const RollbackOptions& options, Session& session);

}  // namespace mivo::cli
