#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace mivo::cli {

class Session;

// store status | store migrate: the store's schema and contents, for an administrator.
struct StoreOptions {
  std::string action;  // "status" or "migrate"
};

void SetupStore(CLI::App& command, StoreOptions& options);
int RunStore(const StoreOptions& options, Session& session);

}  // namespace mivo::cli
