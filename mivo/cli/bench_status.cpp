/*
 * Reads and applies the bench's watch options: the status page's listen address and token, and a
 * per-phone result hook. Check validates the options before any setup and keeps the server
 * settings in m_server. Start then starts the status service over m_board and the hook runner, as
 * asked, and adds each to m_observers, which observer() exposes to the bench. The destructor drops
 * the hooks before the service.
 */
#include "cli/bench_status.h"

#include <iostream>

#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/output.h"
#include "history/history_store.h"
#include "history/store_location.h"
#include "status/access.h"
#include "status/phone_records.h"
#include "status/qt/status_service.h"
#include "status/result_hooks.h"
#include "text/terminal.h"

namespace mivo::cli {

void AddBenchWatchOptions(CLI::App& command, BenchWatchOptions& options) {
  command
      .add_option("--status-listen", options.statusListen,
                  "Serve the bench's status page and its JSON API (/api/v1/...) at ADDR:PORT "
                  "while it runs: a tile per port, the phones handled, the summary, updated "
                  "live. PORT alone listens on 127.0.0.1; an address off loopback needs "
                  "--token-file")
      ->type_name("ADDR:PORT");
  command
      .add_option("--token-file", options.tokenFile,
                  "The status page and the API ask for the token on the first line of FILE "
                  "(a file only its owner may read, 16 to 512 printable characters)")
      ->type_name("FILE");
  command
      .add_option("--on-result", options.onResult,
                  "Run CMD (with /bin/sh -c) once per phone handled, with MIVO_MAC, MIVO_PORT, "
                  "MIVO_GROUP, MIVO_RESULT, MIVO_STEP and MIVO_ERROR in its environment and "
                  "none of the bench's secrets; its output goes to standard error")
      ->type_name("CMD");
  command
      .add_option("--on-result-timeout", options.onResultSeconds,
                  "Kill a hook that runs longer than S seconds (default 30); the bench goes on")
      ->check(CLI::PositiveNumber)
      ->type_name("S");
}

BenchWatch::BenchWatch() = default;

BenchWatch::~BenchWatch() {
  // The hooks still queued run first (each within its limit), then the page goes.
  m_hooks.reset();
  m_service.reset();
}

int StatusServerFrom(const char* command, const char* listenOption, const std::string& listen,
                     const std::string& tokenFile, status::StatusServerOptions& server) {
  std::string error;
  const std::optional<status::ListenAddress> address = status::ParseListenAddress(listen, error);
  if (!address) {
    // The message is the command prefix, the option's name, then the parse error escaped for the
    // terminal.
    std::cerr << command << listenOption << ' ' << text::EscapeForTerminal(error) << '\n';
    return kExitUsage;
  }
  server.listen = *address;
  // A given token file is read even for a loopback address, so a loopback page with --token-file
  // still asks for the token.
  if (!tokenFile.empty()) {
    const std::optional<std::string> token = status::ReadTokenFile(tokenFile, error);
    if (!token) {
      std::cerr << command << text::EscapeForTerminal(error) << '\n';
      return kExitFile;
    }
    server.token = *token;
  } else if (!address->loopback) {
    std::cerr << command << address->host
              << " is no loopback address: give --token-file so that the page and the API "
                 "ask for a token\n";
    return kExitUsage;
  }
  return kExitOk;
}

int BenchWatch::Check(const BenchWatchOptions& options) {
  m_options = options;
  // A token file without a listen address is refused rather than silently ignored.
  if (!options.tokenFile.empty() && options.statusListen.empty()) {
    std::cerr << "mivo-cli: bench: --token-file goes with --status-listen\n";
    return kExitUsage;
  }
  // Without --status-listen m_server stays empty, so Start skips the page; m_options is still kept
  // for the hook.
  if (options.statusListen.empty()) return kExitOk;
  status::StatusServerOptions server;
  if (const int status = StatusServerFrom("mivo-cli: bench: ", "--status-listen",
                                          options.statusListen, options.tokenFile, server);
      status != kExitOk) {
    return status;
  }
  // m_server is set only when the address and token both passed.
  m_server = server;
  return kExitOk;
}

int BenchWatch::Start(const fleet::Inventory& inventory, const std::vector<std::string>& doneBefore,
                      const std::string& storeLocation) {
  if (m_server) {
    std::vector<std::string> macs;
    for (const fleet::InventoryRow& row : inventory.rows) macs.push_back(row.mac);
    m_board.SetBench(history::CurrentStamp().host, 0);
    // The board starts from the inventory's MACs, in row order, and the MACs earlier runs of the
    // report already did.
    m_board.SetInventory(macs, doneBefore);
    // The page reads revisions from a store of its own, on its own thread.
    auto records = [storeLocation]() -> std::unique_ptr<status::PhoneRecords> {
      std::unique_ptr<history::HistoryStore> store =
          OpenHistory(storeLocation, history::OpenHistoryStore);
      if (!store) return nullptr;
      return std::make_unique<status::HistoryRecords>(std::move(store));
    };
    std::string error;
    m_service = status::StatusService::Start(m_board, *m_server, records, error);
    if (!m_service) {
      std::cerr << "mivo-cli: bench: status page: " << text::EscapeForTerminal(error) << '\n';
      return kExitNotConnected;
    }
    const std::string& host = m_server->listen.host;
    std::cerr << "mivo-cli: bench: status page on http://"
              << (host.find(':') != std::string::npos ? "[" + host + "]" : host) << ":"
              << m_service->port() << "/\n";
    // The board becomes an observer only after its service has started.
    m_observers.Add(&m_board);
  }
  if (!m_options.onResult.empty()) {
    // The command-line check keeps onResultSeconds positive; it defaults to 30.
    const std::chrono::seconds limit(m_options.onResultSeconds);
    m_hooks = std::make_unique<status::ResultHooks>(
        m_options.onResult, limit, [limit](const status::HookOutcome& outcome) {
          // One write per line: the hooks' thread shares standard error with the bench.
          std::cerr << "mivo-cli: bench: " +
                           text::EscapeForTerminal(status::DescribeHook(outcome, limit)) + "\n"
                    << std::flush;
        });
    m_observers.Add(m_hooks.get());
  }
  return kExitOk;
}

}  // namespace mivo::cli
