#pragma once

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/batch_session.h"
#include "link/link_endpoints.h"

namespace mivo::cli {

// The options every batch command takes after its name, as written.
struct WrittenBatchOptions {
  std::string user = "admin";
  std::string password;
  bool yes = false;
  int answerSeconds = 40;
  link::EndpointOptions endpoints;
};

// Adds --user, --password, --yes, --answer-timeout, --phone, --phone-port and --tftp-port
// to the command.
void AddBatchOptions(CLI::App& command, WrittenBatchOptions& options);

// The options resolved (endpoints from options, then the environment); ends the command
// with kExitUsage after a message when the environment holds a bad port.
BatchOptions ResolveBatchOptions(const WrittenBatchOptions& written);

}  // namespace mivo::cli
