#pragma once

#include <CLI/CLI.hpp>

#include "cli/batch_options.h"

namespace mivo::cli {

class Session;

// info [--json] and the batch options: log in and print what the Current Phone Settings
// window shows, log out; one audit row.
struct InfoOptions {
  WrittenBatchOptions batch;
  bool json = false;
};

void SetupInfo(CLI::App& command, InfoOptions& options);
int RunInfo(const InfoOptions& options, Session& session);

}  // namespace mivo::cli
