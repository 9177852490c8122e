#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace mivo::cli {

class Session;

// status-server [--listen ADDR:PORT] [--token-file FILE]: the status page and API of every
// bench of the store, until interrupted.
struct StatusServerOptions {
  std::string listen = "127.0.0.1:8370";
  std::string tokenFile;
};

void SetupStatusServer(CLI::App& command, StatusServerOptions& options);
int RunStatusServer(const StatusServerOptions& options, Session& session);

}  // namespace mivo::cli
