// The site-wide sessions of SqliteHistoryStore: one file serves the benches of one PC,
// so a session's bench is known to be gone when its process no longer runs.
#include <sqlite3.h>
#include <unistd.h>

#include "history/process_identity.h"
#include "history/sqlite_history_store.h"
#include "history/sqlite_statement.h"

namespace mivo::history {
namespace {

// Evaluated by SQLite each time a statement runs, not in C++: the current UTC time as ISO 8601
// text, such as 2024-05-01T10:00:00Z, so every timestamp these tables keep comes from SQLite's
// 'now'.
constexpr const char* kNow = "strftime('%Y-%m-%dT%H:%M:%SZ', 'now')";

// Shared by ClaimPhone and SessionsOf, and it needs sessions aliased s joined to benches aliased
// b. Every column is aliased so Statement can read it by name. holder_pid and holder_start are
// selected for ClaimPhone's liveness check, but SessionFrom leaves them out of Session.
constexpr const char* kSessionColumns =
    "s.id AS id, s.mac AS mac, s.bench AS bench, b.host AS host, b.label AS label, "
    "s.port AS port, s.run AS run, s.step AS step, s.started AS started, "
    "s.finished AS finished, s.result AS result, s.error AS error, s.active AS active, "
    "s.took_over AS took_over, s.holder_pid AS holder_pid, s.holder_start AS holder_start";

// Reads the current row of a statement that selected kSessionColumns. NULL text columns come back
// empty, and run and took_over stay nullopt when NULL.
Session SessionFrom(const Statement& row) {
  Session session;
  session.id = row.Integer("id");
  session.mac = row.Text("mac");
  session.bench = row.Integer("bench");
  session.host = row.Text("host");
  session.label = row.Text("label");
  session.port = static_cast<int>(row.Integer("port"));
  session.run = row.OptionalInteger("run");
  session.step = row.Text("step");
  session.started = row.Text("started");
  session.finished = row.Text("finished");
  session.result = row.Text("result");
  session.error = row.Text("error");
  session.active = row.Integer("active") != 0;
  session.tookOver = row.OptionalInteger("took_over");
  return session;
}

}  // namespace

// Inserts the bench or, when a row with the same host and label exists, refreshes its version and
// heartbeat. It then reads the id in the same transaction, so the id is that of the row just
// written. For example, registering ("pc-a", "", "1") and then ("pc-a", "", "2") gives the same
// id.
Result<int64_t> SqliteHistoryStore::RegisterBench(const BenchIdentity& bench) {
  Transaction transaction(m_db);
  if (!transaction.ok()) return Failure("cannot register the bench", transaction);
  // ":version" appears twice but is one named parameter, so one Bind fills both uses.
  // excluded.heartbeat is the kNow value of the insert that conflicted.
  Statement upsert(m_db, std::string("INSERT INTO benches (host, label, version, heartbeat)"
                                     " VALUES (:host, :label, :version, ") +
                             kNow +
                             ") ON CONFLICT (host, label) DO UPDATE SET version = :version,"
                             " heartbeat = excluded.heartbeat");
  upsert.Bind(":host", bench.host).Bind(":label", bench.label).Bind(":version", bench.version);
  if (!upsert.Run()) return Failure("cannot register the bench", upsert);
  Statement select(m_db, "SELECT id FROM benches WHERE host = :host AND label = :label");
  select.Bind(":host", bench.host).Bind(":label", bench.label);
  const bool found = select.Step();
  const int64_t id = found ? select.Integer("id") : 0;
  // A missing row or a failed step returns before Commit, so the Transaction destructor rolls the
  // upsert back.
  if (!found || !select.ok()) return Failure("cannot register the bench", select);
  if (!transaction.Commit()) return Failure("cannot register the bench", transaction);
  return id;
}

// An UPDATE that matches no row still succeeds, so sqlite3_changes is what tells an unknown bench
// id apart from a refreshed one.
Result<Done> SqliteHistoryStore::Heartbeat(int64_t bench) {
  Statement update(m_db, std::string("UPDATE benches SET heartbeat = ") + kNow + " WHERE id = :id");
  update.Bind(":id", bench);
  if (!update.Run()) return Failure("cannot mark the bench alive", update);
  if (sqlite3_changes(m_db) != 1) return StoreError{m_path + ": no bench " + std::to_string(bench)};
  return Done{};
}

// The whole check-then-insert runs in one BEGIN IMMEDIATE transaction, so two benches cannot both
// find the phone free and both insert. The result is one of three: refused with the holder's host,
// label and port; claimed after closing a stale session (tookOver set); or claimed plainly.
Result<Claim> SqliteHistoryStore::ClaimPhone(const ClaimRequest& request) {
  // A MAC that NormalizeMac would rewrite is refused before any database work, such as the dashed
  // form "02-00-00-00-58-37" the contract test uses.
  if (NormalizeMac(request.mac) != request.mac) {
    return StoreError{m_path + ": cannot claim \"" + request.mac + "\": no MAC address"};
  }
  Transaction transaction(m_db);
  if (!transaction.ok()) return Failure("cannot claim a phone", transaction);
  // count(*) always yields one row, so known is false only when no bench has this id.
  Statement bench(m_db, "SELECT count(*) AS benches FROM benches WHERE id = :id");
  bench.Bind(":id", request.bench);
  const bool counted = bench.Step();
  const bool known = counted && bench.Integer("benches") == 1;
  if (!bench.ok()) return Failure("cannot claim a phone", bench);
  if (!known) return StoreError{m_path + ": no bench " + std::to_string(request.bench)};

  Claim claim;
  Statement active(m_db, std::string("SELECT ") + kSessionColumns +
                             " FROM sessions AS s JOIN benches AS b ON b.id = s.bench"
                             " WHERE s.mac = :mac AND s.active");
  active.Bind(":mac", request.mac);
  // ClaimPhone inserts an active row only after this check finds none, or after closing the one it
  // finds, so only the first row is read.
  if (active.Step()) {
    const Session holder = SessionFrom(active);
    const pid_t pid = static_cast<pid_t>(active.Integer("holder_pid"));
    // When the holder's process still runs, the claim is refused: claimed stays false and the
    // holder's place is reported. Returning drops the transaction, which rolls back with nothing
    // written.
    if (ProcessRuns(pid, active.Text("holder_start"))) {
      claim.activeHost = holder.host;
      claim.activeLabel = holder.label;
      claim.activePort = holder.port;
      return claim;
    }
    // Otherwise the holder's bench is taken as gone. Its session is closed with a fixed result and
    // error, and its id goes into the new row's took_over.
    Statement stale(m_db, std::string("UPDATE sessions SET active = 0, finished = ") + kNow +
                              ", result = 'taken over', error = 'its bench was gone'"
                              " WHERE id = :id");
    stale.Bind(":id", holder.id);
    if (!stale.Run()) return Failure("cannot take a stale session over", stale);
    claim.tookOver = holder.id;
  }
  // A false Step with ok() still true only means there was no active session; a step error is
  // caught here.
  if (!active.ok()) return Failure("cannot claim a phone", active);

  // The new session is held by this process: its pid and ProcessStart are what a later ClaimPhone
  // passes to ProcessRuns.
  const pid_t self = getpid();
  Statement insert(m_db, std::string("INSERT INTO sessions (mac, bench, port, run, started,"
                                     " active, holder_pid, holder_start, took_over)"
                                     " VALUES (:mac, :bench, :port, :run, ") +
                             kNow + ", 1, :pid, :start, :took_over)");
  insert.Bind(":mac", request.mac)
      .Bind(":bench", request.bench)
      .Bind(":port", static_cast<int64_t>(request.port))
      .Bind(":run", request.run)
      .Bind(":pid", static_cast<int64_t>(self))
      .Bind(":start", ProcessStart(self))
      .Bind(":took_over", claim.tookOver);
  if (!insert.Run()) return Failure("cannot claim a phone", insert);
  // Read right after the insert on this connection, before Commit.
  claim.session = sqlite3_last_insert_rowid(m_db);
  if (!transaction.Commit()) return Failure("cannot claim a phone", transaction);
  // Set only after the commit succeeds, so claimed is never true for a session that was rolled
  // back.
  claim.claimed = true;
  return claim;
}

// Only an active session's step changes. An ended or unknown id matches no row and still returns
// Done.
Result<Done> SqliteHistoryStore::SetSessionStep(int64_t session, std::string_view step) {
  Statement update(m_db, "UPDATE sessions SET step = :step WHERE id = :id AND active");
  update.Bind(":step", step).Bind(":id", session);
  if (!update.Run()) return Failure("cannot record the session's step", update);
  return Done{};
}

// Ending a session twice, or an unknown one, changes nothing and still succeeds, because of the
// "AND active" filter; the contract test relies on this.
Result<Done> SqliteHistoryStore::ReleasePhone(int64_t session, std::string_view result,
                                              std::string_view error) {
  Statement update(m_db, std::string("UPDATE sessions SET active = 0, finished = ") + kNow +
                             ", result = :result, error = :error WHERE id = :id AND active");
  update.Bind(":result", result).Bind(":error", error).Bind(":id", session);
  if (!update.Run()) return Failure("cannot end the session", update);
  return Done{};
}

// An empty mac lists every session, through the ":mac = ''" test in the SQL. Rows come in id
// order.
Result<std::vector<Session>> SqliteHistoryStore::SessionsOf(std::string_view mac) {
  Statement select(m_db, std::string("SELECT ") + kSessionColumns +
                             " FROM sessions AS s JOIN benches AS b ON b.id = s.bench"
                             " WHERE :mac = '' OR s.mac = :mac ORDER BY s.id");
  select.Bind(":mac", mac);
  std::vector<Session> sessions;
  while (select.Step()) sessions.push_back(SessionFrom(select));
  if (!select.ok()) return Failure("cannot list the sessions", select);
  return sessions;
}

// age is the number of seconds since the last heartbeat, worked out from Unix seconds in SQL. It
// is clamped at 0, so a heartbeat ahead of the clock gives 0. For example, a heartbeat of
// 10:00:00Z read at 10:00:45Z gives 45.
Result<std::vector<BenchEntry>> SqliteHistoryStore::Benches() {
  Statement select(m_db,
                   "SELECT id, host, label, version, heartbeat, max(0, CAST(strftime('%s', 'now') "
                   "AS INTEGER) - CAST(strftime('%s', heartbeat) AS INTEGER)) AS age FROM "
                   "benches ORDER BY id");
  std::vector<BenchEntry> benches;
  while (select.Step()) {
    benches.push_back({select.Integer("id"), select.Text("host"), select.Text("label"),
                       select.Text("version"), select.Text("heartbeat"), select.Integer("age")});
  }
  if (!select.ok()) return Failure("cannot list the benches", select);
  return benches;
}

}  // namespace mivo::history
