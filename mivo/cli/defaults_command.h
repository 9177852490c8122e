#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace mivo::cli {

// defaults [-o FILE]: the configuration file of a new document.
struct DefaultsOptions {
  std::string output;
};

void SetupDefaults(CLI::App& command, DefaultsOptions& options);
int RunDefaults(const DefaultsOptions& options);

}  // namespace mivo::cli
