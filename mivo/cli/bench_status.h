#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fleet/inventory.h"
#include "status/bench_observer.h"
#include "status/qt/status_server.h"
#include "status/result_hooks.h"
#include "status/status_board.h"

namespace mivo::status {
class StatusService;
}  // namespace mivo::status

namespace mivo::cli {

// What watches a bench beside its messages: the status page with its JSON API
// (--status-listen, --token-file) and a command run once per phone (--on-result).
struct BenchWatchOptions {
  std::string statusListen;
  std::string tokenFile;
  std::string onResult;
  int onResultSeconds = 30;
};

void AddBenchWatchOptions(CLI::App& command, BenchWatchOptions& options);

// The page server's address and token from a command's options (`listenOption` names
// the address's option in the messages): kExitOk with `server` set; kExitUsage for an
// address that is no address, or off loopback without a token file; kExitFile for a
// token file that cannot be used; each after its message, prefixed by `command`.
int StatusServerFrom(const char* command, const char* listenOption, const std::string& listen,
                     const std::string& tokenFile, status::StatusServerOptions& server);

// The status page and the hooks of one bench run, while it lives.
class BenchWatch {
 public:
  BenchWatch();
  ~BenchWatch();
  BenchWatch(const BenchWatch&) = delete;
  BenchWatch& operator=(const BenchWatch&) = delete;

  // Checks the options and reads the token file, before anything is set up: kExitOk;
  // kExitUsage for an address that is no address, or off loopback without a token file;
  // kExitFile for a token file that cannot be used; each after its message.
  int Check(const BenchWatchOptions& options);
  // Starts what the options ask for: the page's server on its own thread (needs the
  // QCoreApplication) and the hooks' runner. kExitOk, or kExitNotConnected after its
  // message when the address cannot be listened on. `doneBefore`: the MACs earlier runs
  // of the same report did; `storeLocation`: where the bench's history is (the page reads
  // revisions from a connection of its own).
  int Start(const fleet::Inventory& inventory, const std::vector<std::string>& doneBefore,
            const std::string& storeLocation);

  // What the bench tells of its phones; null when nothing watches.
  status::BenchObserver* observer() { return m_observers.empty() ? nullptr : &m_observers; }

 private:
  BenchWatchOptions m_options;
  std::optional<status::StatusServerOptions> m_server;  // with --status-listen
  status::StatusBoard m_board;
  std::unique_ptr<status::StatusService> m_service;
  std::unique_ptr<status::ResultHooks> m_hooks;
  status::BenchObservers m_observers;
};

}  // namespace mivo::cli
