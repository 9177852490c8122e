#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace mivo::cli {

class Session;

// show MAC@N [-o FILE]: a revision of the history as a configuration file.
struct ShowOptions {
  std::string revision;
  std::string output;
};

void SetupShow(CLI::App& command, ShowOptions& options);
int RunShow(const ShowOptions& options, Session& session);

}  // namespace mivo::cli
