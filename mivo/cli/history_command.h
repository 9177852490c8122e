#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace mivo::cli {

class Session;

// history [MAC] [--json]: the phones of the history, or one phone's revisions.
struct HistoryOptions {
  std::string mac;
  bool json = false;
};

void SetupHistory(CLI::App& command, HistoryOptions& options);
int RunHistory(const HistoryOptions& options, Session& session);

}  // namespace mivo::cli
