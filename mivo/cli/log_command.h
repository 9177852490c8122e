#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace mivo::cli {

class Session;

// log [--json] [--mac M] [--since TIME]: the audit log.
struct LogOptions {
  std::string mac;
  std::string since;
  bool json = false;
};

void SetupLog(CLI::App& command, LogOptions& options);
int RunLog(const LogOptions& options, Session& session);

}  // namespace mivo::cli
