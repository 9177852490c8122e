#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "cli/safe_options.h"

namespace mivo::cli {

class Session;

// export FILE [--without-history] and the safe options: the guarded export of FILE (plan,
// backup revision, export, read-back, audit).
struct ExportOptions {
  SafeOptions safe;
  std::string file;
};

void SetupExport(CLI::App& command, ExportOptions& options);
int RunExport(const ExportOptions& options, Session& session);

}  // namespace mivo::cli
