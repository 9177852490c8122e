/*
 * Implements the store administration command for both back ends. RunStore takes the SQLite path
 * when the session gives no store location and the PostgreSQL path otherwise. On SQLite, status
 * and migrate both print the location and schema version; status also prints row counts gathered
 * by Counts through the generic HistoryStore queries. On PostgreSQL, migrate opens the store with
 * the default schema handling and grants the bench role again. Status opens the store as found and
 * reports its schema beside this program's without changing it.
 */
#include "cli/store_command.h"

#include <iostream>
#include <sstream>

#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/output.h"
#include "cli/session.h"
#include "history/pg_schema.h"
#include "history/postgres_history_store.h"
#include "history/sqlite_schema.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

// Runs all four queries before checking any. The first failure, in the order phones, audit, runs,
// sessions, fills error, and an empty string is returned. Revisions are the sum over phones, e.g.
// phones with 2 and 3 revisions give 5.
std::string Counts(history::HistoryStore& store, std::string& error) {
  std::ostringstream out;
  const auto phones = store.Phones();
  const auto audit = store.Audit({});
  const auto runs = store.BenchRuns();
  const auto sessions = store.Sessions().SessionsOf("");
  if (!phones || !audit || !runs || !sessions) {
    error = !phones  ? phones.error()
            : !audit ? audit.error()
            : !runs  ? runs.error()
                     : sessions.error();
    return {};
  }
  int revisions = 0;
  for (const history::PhoneInfo& phone : *phones) revisions += phone.revisions;
  int active = 0;
  for (const history::Session& session : *sessions) active += session.active ? 1 : 0;
  out << "phones: " << phones->size() << "\nrevisions: " << revisions
      << "\naudit rows: " << audit->size() << "\nbench runs: " << runs->size()
      << "\nsessions: " << sessions->size() << " (" << active << " active)\n";
  return out.str();
}

int SqliteStore(const StoreOptions& options, Session& session) {
  history::HistoryStore* store = session.History();  // opening migrates it
  if (store == nullptr) return kExitHistory;
  std::string error;
  const std::string counts = Counts(*store, error);
  // Counts are gathered for both actions, so a store that cannot answer fails migrate too, though
  // only status prints them.
  if (!error.empty()) return StoreFailure(error);
  std::ostringstream out;
  out << "store: " << text::EscapeForTerminal(store->Location())
      << "\nschema version: " << history::kSchemaVersion << " (this program's)\n";
  if (options.action == "status") out << counts;
  return PrintData(out.str());
}

int PostgresStore(const StoreOptions& options, const std::string& location) {
  using history::PostgresHistoryStore;
  // Migrate uses the default Open, as opposed to the kAsFound open that status uses below.
  if (options.action == "migrate") {
    auto store = PostgresHistoryStore::Open(location);
    if (!store) return StoreFailure(store.error());
    // The bench role may have been made after the schema: its rights again.
    if (auto granted = history::GrantBenchRole((*store)->connection(), (*store)->where());
        !granted) {
      return StoreFailure(granted.error());
    }
    return PrintData("store: " + text::EscapeForTerminal((*store)->where()) +
                     "\nschema version: " + std::to_string(*(*store)->SchemaVersion()) + "\n");
  }
  // kAsFound opens the store without touching its schema, so status leaves a PostgreSQL store as
  // it is.
  auto store = PostgresHistoryStore::Open(location, PostgresHistoryStore::Schema::kAsFound);
  if (!store) return StoreFailure(store.error());
  const history::Result<int> version = (*store)->SchemaVersion();
  if (!version) return StoreFailure(version.error());
  std::ostringstream out;
  out << "store: " << text::EscapeForTerminal((*store)->where()) << "\nschema version: " << *version
      << " (this program's: " << history::kPgSchemaVersion << ")\n";
  // Row counts are printed only when the stored version is neither 0 nor newer than this
  // program's.
  if (*version == 0) {
    out << "no schema yet: an administrator runs mivo-cli store migrate\n";
  } else if (*version > history::kPgSchemaVersion) {
    out << "newer than this program: use the mivo that migrated it\n";
  } else {
    const auto counts = (*store)->Counts();
    if (!counts) return StoreFailure(counts.error());
    for (const auto& [table, rows] : *counts) out << table << ": " << rows << '\n';
  }
  const int status = PrintData(out.str());
  // A failed print takes precedence. Otherwise any version other than kPgSchemaVersion, whether 0,
  // older or newer, ends with kExitHistory even though the report was written.
  return status != kExitOk ? status
                           : (*version == history::kPgSchemaVersion ? kExitOk : kExitHistory);
}

}  // namespace

void SetupStore(CLI::App& command, StoreOptions& options) {
  command.description(
      "For an administrator: `store status` prints where the history is, its schema version "
      "beside this program's and its rows (changing nothing in a PostgreSQL store); `store "
      "migrate` brings the store's schema up to this program's and grants the role "
      "mivo_bench its rights again. Exit status: 0 done, 2 bad option, 3 standard output "
      "cannot be written, 9 the store cannot be used (status: also a store without a schema "
      "or of a newer one)");
  // Exactly one of status or migrate must be given. Its callback sets the action text that the
  // helpers compare.
  command.require_subcommand(1, 1);
  command.fallthrough();  // --store also after status or migrate
  command.add_subcommand("status", "Print the store's schema version and rows")
      ->callback([&options] { options.action = "status"; });
  command.add_subcommand("migrate", "Bring the store's schema up to this program's")
      ->callback([&options] { options.action = "migrate"; });
}

int RunStore(const StoreOptions& options, Session& session) {
  const std::string location = session.StoreLocation();
  // An empty location selects the SQLite path; any other location is opened as a PostgreSQL store.
  if (location.empty()) return SqliteStore(options, session);
  return PostgresStore(options, location);
}

}  // namespace mivo::cli
