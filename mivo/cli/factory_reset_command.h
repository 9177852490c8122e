#pragma once

#include <CLI/CLI.hpp>

#include "cli/batch_options.h"

namespace mivo::cli {

class Session;

// factory-reset and the batch options: log in and ask the phone to reset itself to its
// factory defaults; one audit row.
struct FactoryResetOptions {
  WrittenBatchOptions batch;
};

void SetupFactoryReset(CLI::App& command, FactoryResetOptions& options);
int RunFactoryReset(const FactoryResetOptions& options, Session& session);

}  // namespace mivo::cli
