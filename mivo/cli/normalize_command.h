#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace mivo::cli {

// normalize FILE [-o OUT] [--strict]: load as Open does, write as Save does.
struct NormalizeOptions {
  std::string file;
  std::string output;
  bool strict = false;
};

void SetupNormalize(CLI::App& command, NormalizeOptions& options);
int RunNormalize(const NormalizeOptions& options);

}  // namespace mivo::cli
