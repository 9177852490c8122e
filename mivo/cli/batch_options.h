#pragma once

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/batch_session.h"
#include "cli/password_options.h"
#include "link/link_endpoints.h"

namespace mivo::cli {

// The options every batch command takes after its name, as written.
struct WrittenBatchOptions {
  std::string user = "admin";
  WrittenPassword password;
  bool yes = false;
  int answerSeconds = 40;
  link::EndpointOptions endpoints;
};

// Adds --user, --password, --password-file, --yes, --answer-timeout, --phone, --phone-port
// and --tftp-port to the command.
void AddBatchOptions(CLI::App& command, WrittenBatchOptions& options);

// The options resolved into `options` (endpoints from options, then the environment; the
// password as ResolvePassword finds it): kExitOk, or after a message kExitUsage when the
// environment holds a bad port, kExitFile when the password cannot be read.
int ResolveBatchOptions(const WrittenBatchOptions& written, BatchOptions& options);

}  // namespace mivo::cli
