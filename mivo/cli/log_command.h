#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

namespace mivo::cli {

class Session;

// log [--json] [--mac M] [--since TIME] [--limit N]: the audit log.
struct LogOptions {
  std::string mac;
  std::string since;
  bool json = false;
  int64_t limit = 0;
};

void SetupLog(CLI::App& command, LogOptions& options);
int RunLog(const LogOptions& options, Session& session);

}  // namespace mivo::cli
