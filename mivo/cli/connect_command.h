#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "cli/password_options.h"
#include "link/link_endpoints.h"

namespace mivo::cli {

class Session;

// connect [--user admin|user] [--password X] [--phone ADDR] [--phone-port N] [--tftp-port N]:
// reach the phone, log in, print its MAC and versions, log out.
struct ConnectOptions {
  std::string user = "admin";
  WrittenPassword password;
  link::EndpointOptions endpoints;
};

void SetupConnect(CLI::App& command, ConnectOptions& options);
int RunConnect(const ConnectOptions& options, Session& session);

}  // namespace mivo::cli
