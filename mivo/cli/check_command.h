#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace mivo::cli {

// check FILE: every bad line as the export check sees it; never rewrites FILE.
struct CheckOptions {
  std::string file;
};

void SetupCheck(CLI::App& command, CheckOptions& options);
int RunCheck(const CheckOptions& options);

}  // namespace mivo::cli
