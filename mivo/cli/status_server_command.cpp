// mivo-cli status-server: the site's status page over the store the benches share.

#include "cli/status_server_command.h"

#include <iostream>
#include <memory>

#include "cli/bench_status.h"
#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/session.h"
#include "cli/signal_wait.h"
#include "history/store_location.h"
#include "status/qt/status_server.h"
#include "status/site_feed.h"
#include "text/terminal.h"

namespace mivo::cli {

// Only binds the two options; their values are checked later by StatusServerFrom in
// RunStatusServer.
void SetupStatusServer(CLI::App& command, StatusServerOptions& options) {
  command.description(
      "Serve the status page of every bench that shares the store until interrupted "
      "(SIGINT, SIGTERM): a group of tiles per bench with the age of its last heartbeat, "
      "the site's summary, and a JSON API (/api/v1/...: benches, ports, runs and their "
      "reports as CSV or JSON, phones, a phone's sessions, revisions and the differences "
      "between two of them). Read-only. Prints the page's address on standard error. Exit "
      "status: 0 interrupted, 2 bad option, 3 the token file cannot be used, 4 the address "
      "cannot be had, 9 the store cannot be used");
  command
      .add_option("--listen", options.listen,
                  "Listen at ADDR:PORT (PORT alone: on 127.0.0.1; default 127.0.0.1:8370); an "
                  "address off loopback needs --token-file")
      ->type_name("ADDR:PORT");
  command
      .add_option("--token-file", options.tokenFile,
                  "The page and the API ask for the token on the first line of FILE (a file "
                  "only its owner may read, 16 to 512 printable characters)")
      ->type_name("FILE");
}

int RunStatusServer(const StatusServerOptions& options, Session& session) {
  status::StatusServerOptions server;
  // StatusServerFrom is given the message prefix, the option name and both texts, and fills
  // `server`; any status other than kExitOk is returned unchanged.
  if (const int status = StatusServerFrom("mivo-cli: status-server: ", "--listen", options.listen,
                                          options.tokenFile, server);
      status != kExitOk) {
    return status;
  }
  // The server's own connection to the store, used from its thread only, and made again
  // when it is lost (the database restarted).
  const std::string location = session.StoreLocation();
  // The store is opened before StartCoreApplication is called, so an unusable store returns
  // kExitHistory at that point.
  std::unique_ptr<history::HistoryStore> store = OpenHistory(location, history::OpenHistoryStore);
  if (!store) return kExitHistory;
  session.StartCoreApplication();
  auto feed = std::make_unique<status::SiteFeed>(std::move(store));
  // The reopen callback keeps its own copy of location rather than a reference to this frame's
  // variable.
  feed->SetReopen([location] { return history::OpenHistoryStore(location); });
  status::StatusServer statusServer(std::move(feed), server);
  std::string error;
  // Listen reports its reason through error; a server that cannot have its address ends with
  // kExitNotConnected.
  if (!statusServer.Listen(error)) {
    std::cerr << "mivo-cli: status-server: " << text::EscapeForTerminal(error) << '\n';
    return kExitNotConnected;
  }
  const std::string& host = server.listen.host;
  std::cerr << "mivo-cli: status-server: status page on http://"
            << (host.find(':') != std::string::npos ? "[" + host + "]" : host) << ":"
            << statusServer.port() << "/\n"
            << std::flush;
  // Blocks in the event loop until SIGINT or SIGTERM. The returned signal number is not used, so
  // every interruption ends with kExitOk.
  RunUntilInterrupted();
  return kExitOk;
}

}  // namespace mivo::cli
