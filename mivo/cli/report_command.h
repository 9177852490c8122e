#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace mivo::cli {

class Session;

// report [--run ID]... [--since TIME] [-o FILE.csv|FILE.json]: the bench report rebuilt
// from the store, for some runs or the whole site.
struct ReportOptions {
  std::vector<int64_t> runs;
  std::string since;
  std::string output;
};

void SetupReport(CLI::App& command, ReportOptions& options);
int RunReport(const ReportOptions& options, Session& session);

}  // namespace mivo::cli
