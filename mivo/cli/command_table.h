#pragma once

// The command table of mivo-cli and the run of one command line against it. Each command
// lives in cli/<command>_command.{h,cpp}: SetupX adds its options to the parser, bound to
// its XOptions; RunX gets them once the command line is parsed and returns the exit status.

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <vector>

#include "cli/session.h"

namespace mivo::cli {

// The run of a command, bound to its options as parsed.
using BoundRun = std::function<int(Session&)>;

struct Command {
  const char* name;
  const char* summary;  // its line in `mivo-cli --help`; `mivo-cli NAME --help` says all
  unsigned needs;       // the shared steps its run may ask the Session for
  // Adds the command's description and options to `command`; returns its run.
  std::function<BoundRun(CLI::App& command)> setup;
};

// A command that needs no shared step: its run gets only its options.
template <typename Options>
Command Entry(const char* name, const char* summary, void (*setup)(CLI::App&, Options&),
              int (*run)(const Options&)) {
  return {name, summary, kNeedsNothing, [setup, run](CLI::App& command) -> BoundRun {
            auto options = std::make_shared<Options>();
            setup(command, *options);
            return [options, run](Session&) { return run(*options); };
          }};
}

template <typename Options>
Command Entry(const char* name, const char* summary, void (*setup)(CLI::App&, Options&),
              int (*run)(const Options&, Session&), unsigned needs) {
  return {name, summary, needs, [setup, run](CLI::App& command) -> BoundRun {
            auto options = std::make_shared<Options>();
            setup(command, *options);
            return [options, run](Session& session) { return run(*options, session); };
          }};
}

// Parses the command line against `commands` (`mivo-cli --help` lists them in this
// order), runs the one command given with a Session whose history `openStore` opens,
// and checks standard output last. The exit status: the command's, 0 for --help and
// --version, 2 for a usage error (CLI11 prints it).
int RunCommandLine(int argc, char** argv, const std::vector<Command>& commands,
                   StoreOpener openStore);

}  // namespace mivo::cli
