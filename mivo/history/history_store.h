#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "changes/settings_digest.h"

namespace mivo::history {

// What went wrong in a store, as a sentence for the user. `busy`: a write found
// another process's write in progress and gave up after the store's write wait (see
// HistoryStore::SetWriteWait); nothing was written and the same call may be tried again.
struct StoreError {
  std::string message;
  bool busy = false;
};

// A value, or the error that kept the store from giving it.
template <typename T>
class Result {
 public:
  Result(T value) : m_value(std::move(value)) {}           // NOLINT: implicit, as a return value
  Result(StoreError error) : m_value(std::move(error)) {}  // NOLINT

  bool ok() const { return m_value.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& operator*() { return std::get<0>(m_value); }
  const T& operator*() const { return std::get<0>(m_value); }
  T* operator->() { return &std::get<0>(m_value); }
  const T* operator->() const { return &std::get<0>(m_value); }
  const std::string& error() const { return std::get<1>(m_value).message; }
  // True for a failure that is only another process's write in the way (see StoreError).
  bool busy() const { return !ok() && std::get<1>(m_value).busy; }

 private:
  std::variant<T, StoreError> m_value;
};

struct Done {};  // the value of a Result that has none

// Who did something, where and when: UTC time as "YYYY-MM-DDTHH:MM:SSZ", the OS user
// and the host name.
struct Stamp {
  std::string time;
  std::string user;
  std::string host;

  bool operator==(const Stamp&) const = default;
};

// The operations that make a revision.
inline constexpr std::string_view kOperationBackup = "backup";
inline constexpr std::string_view kOperationExport = "export";
inline constexpr std::string_view kOperationImport = "import";
inline constexpr std::string_view kOperationRollback = "rollback";
bool IsRevisionOperation(std::string_view operation);

// A revision to add: one phone's settings at one moment.
struct NewRevision {
  std::string mac;  // as NormalizeMac gives it
  Stamp stamp;
  std::string operation;  // one of the four above
  std::string result;     // "ok", or what went wrong
  // The settings as Save writes them: never a security value.
  std::string settingsText;
  // Every setting of the security list as a keyed digest (the store's DigestKey).
  changes::SecurityDigests security;
  std::string firmware;  // the phone's firmware version
  std::optional<int64_t> benchRun;
  std::string port;  // the bench port's label, for a revision a bench port made

  bool operator==(const NewRevision&) const = default;
};

// What the history lists of a revision.
struct RevisionInfo {
  std::string mac;
  int number = 0;  // 1, 2, ... per phone
  Stamp stamp;
  std::string operation;
  std::string result;
  std::string firmware;
  std::optional<int64_t> benchRun;
  std::string port;  // the bench port's label; empty when no bench port made it

  bool operator==(const RevisionInfo&) const = default;
};

struct Revision {
  RevisionInfo info;
  std::string settingsText;
  changes::SecurityDigests security;
};

// A phone known to the history: its number of revisions and its last revision.
struct PhoneInfo {
  std::string mac;
  int revisions = 0;
  RevisionInfo last;
};

// One row of the audit log: an operation on a phone (or on the utility, such as an
// admin password change, with an empty MAC). Names of changed settings, never values.
struct AuditEntry {
  int64_t id = 0;  // given by the store
  Stamp stamp;
  std::string mac;
  std::string operation;  // "login", "export", "import", "firmware", "factory-reset", ...
  std::string result;
  std::vector<std::string> changed;
  std::string port;  // the bench port's label, for a row a bench port wrote

  bool operator==(const AuditEntry&) const = default;
};

// Which audit rows to list; empty fields select everything.
struct AuditQuery {
  std::string mac;    // as NormalizeMac gives it
  std::string since;  // a time as in Stamp: rows from this time on
  int64_t last = 0;   // only the last `last` rows that match (still oldest first); 0: all
};

inline constexpr std::chrono::milliseconds kDefaultWriteWait{5000};

// One run of the bench that provisions phones one after another.
struct BenchRun {
  int64_t id = 0;
  std::string started;
  std::string ended;  // empty while it runs, or when it never ended

  bool operator==(const BenchRun&) const = default;
};

// One phone handled by a bench run: its row of the run's report.
struct BenchPhone {
  int64_t id = 0;   // given by the store
  int64_t run = 0;  // the bench run
  std::string mac;  // as NormalizeMac gives it
  std::string group;
  std::string time;    // when the phone's handling ended, as in Stamp
  std::string result;  // "provisioned", "unchanged", "already done", "not in inventory", "failed"
  std::string step;    // failed: the step that failed
  std::string error;   // failed: what went wrong
  int changed = 0;     // settings changed by the export
  std::string firmwareBefore;
  std::string firmwareAfter;
  std::string firmwareAction;  // "uploaded", "up to date", or empty without an image
  int64_t durationMs = 0;
  int revision = 0;  // the revision of what the phone held after the export; 0 when none
  // The keyed digest (DigestKey) of the file rendered for the phone; empty when none.
  std::string renderedDigest;
  std::string port;                   // the bench port's label; empty for a bench of one link
  std::vector<std::string> rejected;  // names of the settings the phone rejected

  bool operator==(const BenchPhone&) const = default;
};

// A bench PC as the site's store knows it: its host name and a label that tells two
// benches of one host apart (empty for the only one), and the program's version.
struct BenchIdentity {
  std::string host;
  std::string label;
  std::string version;
};

// A bench as the store last heard of it.
struct BenchEntry {
  int64_t id = 0;
  std::string host;
  std::string label;
  std::string version;
  std::string heartbeat;   // UTC as in Stamp
  int64_t ageSeconds = 0;  // since the heartbeat, by the store's clock
};

// A phone to claim for a session: its MAC, the bench (RegisterBench's id), the port it
// is on and the bench run.
struct ClaimRequest {
  std::string mac;  // as NormalizeMac gives it
  int64_t bench = 0;
  int port = 0;
  std::optional<int64_t> run;
};

// What ClaimPhone found.
struct Claim {
  bool claimed = false;
  int64_t session = 0;              // claimed: the new session
  std::optional<int64_t> tookOver;  // claimed: the stale session of a gone bench replaced
  // Not claimed: where the phone's active session is (bench host and label, port).
  std::string activeHost;
  std::string activeLabel;
  int activePort = 0;
};

// One session: a phone handled at a bench port, from its claim to its release.
struct Session {
  int64_t id = 0;
  std::string mac;
  int64_t bench = 0;
  std::string host;   // of the bench
  std::string label;  // of the bench
  int port = 0;
  std::optional<int64_t> run;
  std::string step;
  std::string started;   // UTC as in Stamp
  std::string finished;  // empty while active
  std::string result;
  std::string error;
  bool active = false;
  std::optional<int64_t> tookOver;
};

// Exactly one active session per phone across every bench that shares the store. A
// bench claims a phone when the phone has told its MAC, before anything else is sent;
// a phone claimed elsewhere is left alone. A session whose bench is gone (its process
// or connection ended) is stale and taken over by the next claim, which records it.
class SiteSessions {
 public:
  virtual ~SiteSessions() = default;

  // The id of this bench (host and label), registered on first use; its heartbeat now.
  virtual Result<int64_t> RegisterBench(const BenchIdentity& bench) = 0;
  // Marks the bench alive now.
  virtual Result<Done> Heartbeat(int64_t bench) = 0;
  // Claims the phone: Claim::claimed with the new session, or where it is active now.
  // An error for a MAC NormalizeMac would change, an unknown bench, or a store failure.
  virtual Result<Claim> ClaimPhone(const ClaimRequest& request) = 0;
  // The step the session is at ("plan", "export", ...), for whoever asks where a phone is.
  virtual Result<Done> SetSessionStep(int64_t session, std::string_view step) = 0;
  // Ends the session with its result and error; the phone may be claimed again at once.
  // Releasing a session that is no longer active changes nothing.
  virtual Result<Done> ReleasePhone(int64_t session, std::string_view result,
                                    std::string_view error) = 0;
  // The phone's sessions, oldest first (every phone's when `mac` is empty).
  virtual Result<std::vector<Session>> SessionsOf(std::string_view mac) = 0;
  // Every bench registered, by id.
  virtual Result<std::vector<BenchEntry>> Benches() = 0;
};

// The history of each phone's settings and the audit log. Every write is one
// transaction: it is there whole or not at all, also when the process is killed. A
// store is used from one thread; several processes may share one store.
class HistoryStore {
 public:
  virtual ~HistoryStore() = default;

  // How long a call may wait for another process's write to end before it fails with
  // Result::busy() (kDefaultWriteWait until set). A caller on an event loop that must not
  // stall (a phone's keep-alive runs on it) sets a short wait, even zero, and on busy()
  // tries the same call again from a timer: a busy call has changed nothing.
  virtual void SetWriteWait(std::chrono::milliseconds wait) = 0;

  // The site-wide sessions of phones, kept in the same store.
  virtual SiteSessions& Sessions() = 0;

  // Where the store is, for messages: the SQLite file's path, or the PostgreSQL database
  // as "the store DB on HOST:PORT as USER" (never a password).
  virtual const std::string& Location() const = 0;

  // The secret of this store's keyed digests (security settings of revisions, the
  // digest of a plan): made once with the store, the same for every process using it.
  virtual changes::DigestKey DigestKey() const = 0;

  // Adds a revision as the phone's next number; returns that number. Refuses a MAC that
  // NormalizeMac would change, an unknown operation, and a settings text that holds a
  // line of the security list.
  virtual Result<int> AddRevision(const NewRevision& revision) = 0;

  // Every phone with at least one revision, by MAC.
  virtual Result<std::vector<PhoneInfo>> Phones() = 0;
  // The phone's revisions, oldest first; empty for an unknown phone.
  virtual Result<std::vector<RevisionInfo>> Revisions(std::string_view mac) = 0;
  // One revision; nullopt when the phone has no revision of that number.
  virtual Result<std::optional<Revision>> FindRevision(std::string_view mac, int number) = 0;

  // Appends an audit row; returns its id. Refuses a MAC that is neither empty nor as
  // NormalizeMac gives it, and a changed setting's name that is empty or holds a blank.
  virtual Result<int64_t> AddAudit(const AuditEntry& entry) = 0;
  // Audit rows in the order they were added.
  virtual Result<std::vector<AuditEntry>> Audit(const AuditQuery& query) = 0;
  // The same rows handed to `row` one at a time as they are read, so that a log of any
  // length needs no more memory than a row; `row` returning false stops the reading (no
  // error). A row added meanwhile may be handed too. The backends read in pieces; this
  // fallback (for stores of tests) reads them all with Audit first.
  virtual Result<Done> ForEachAudit(const AuditQuery& query,
                                    const std::function<bool(const AuditEntry&)>& row);

  virtual Result<int64_t> StartBenchRun(std::string_view time) = 0;
  virtual Result<Done> EndBenchRun(int64_t id, std::string_view time) = 0;
  virtual Result<std::vector<BenchRun>> BenchRuns() = 0;
  // Appends a phone's row to its bench run; returns its id. Refuses a MAC that is neither
  // empty (a phone that told no MAC address) nor as NormalizeMac writes it, and a run that
  // does not exist.
  virtual Result<int64_t> AddBenchPhone(const BenchPhone& phone) = 0;
  // The rows of the runs `runs` (every run when empty) in the order they were added,
  // only those of `mac` when it is not empty.
  virtual Result<std::vector<BenchPhone>> BenchPhones(const std::vector<int64_t>& runs,
                                                      std::string_view mac) = 0;
};

// "02:00:00:00:58:37" for a MAC address of 12 hex digits, alone or in groups separated
// by ':', '-' or '.' (as phones and labels write them); nullopt for anything else.
std::optional<std::string> NormalizeMac(std::string_view text);

// A revision named as "MAC@N" (N from 1); nullopt when `text` is not of that form.
struct RevisionName {
  std::string mac;
  int number = 0;
};
std::optional<RevisionName> ParseRevisionName(std::string_view text);

// "YYYY-MM-DDTHH:MM:SSZ" for a time given as "YYYY-MM-DD", "YYYY-MM-DDTHH:MM",
// "YYYY-MM-DDTHH:MM:SS", with or without a final "Z" (UTC; "T" may be a blank);
// nullopt for anything else or an impossible date.
std::optional<std::string> NormalizeTime(std::string_view text);

// Now, the OS user (its login name, else its number) and the host name.
Stamp CurrentStamp();

}  // namespace mivo::history
