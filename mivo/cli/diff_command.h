#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace mivo::cli {

class Session;

// diff A B [--json]: what differs between two configuration files or revisions (MAC@N).
struct DiffOptions {
  std::string from;
  std::string to;
  bool json = false;
};

void SetupDiff(CLI::App& command, DiffOptions& options);
int RunDiff(const DiffOptions& options, Session& session);

}  // namespace mivo::cli
