#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "cli/batch_options.h"

namespace mivo::cli {

class Session;

// import [-o OUT] [--json] and the batch options: log in, import the phone's settings and
// write them to OUT or print them as JSON, log out; one audit row and an import revision.
struct ImportOptions {
  WrittenBatchOptions batch;
  std::string output;
  bool json = false;
};

void SetupImport(CLI::App& command, ImportOptions& options);
int RunImport(const ImportOptions& options, Session& session);

}  // namespace mivo::cli
