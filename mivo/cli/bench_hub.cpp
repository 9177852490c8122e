/*
 * Holds what all the ports of a bench share: the history store, the report file, the counts and
 * the exit status. Begin must run once before any port starts; it checks and opens the report,
 * loads its earlier rows, registers the bench, and starts a run whose id is added to the report's
 * run list. End closes that run. Between the two, ports call ClaimSite, SessionStep, ReleaseSite,
 * Audit and AddRow, and AddRow counts each phone, rewrites the whole report and stops the bench at
 * the phone limit. A store failure after Begin is printed and leaves kExitHistory as the status
 * without stopping the run.
 */
#include "cli/bench_hub.h"

#include <algorithm>
#include <set>

#include "changes/settings_digest.h"
#include "cli/exit_codes.h"
#include "fleet/bench_plan.h"
#include "fleet/bench_result.h"
#include "text/eight_bit.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

// What a bench registers itself with in the store.
constexpr char kVersion[] = VELTO_VERSION;

}  // namespace

BenchHub::BenchHub(const BenchSetup& setup, history::HistoryStore& store, BenchConsole& console)
    : m_setup(setup), m_shared(store), m_console(console) {}

int BenchHub::Status() const {
  const std::lock_guard lock(m_mutex);
  return m_status;
}

bool BenchHub::Begin() {
  const std::string& path = m_setup.report;
  const std::string shown = text::EscapeForTerminal(path);
  if (!path.empty()) {
    m_format = fleet::ReportFormatOf(path);
    // Checked before opening, so a report path that names one of the run's inputs is never opened
    // or replaced.
    if (const std::optional<std::string> input = fleet::SameFileAs(path, m_setup.inputs)) {
      m_console.Say("the report " + shown + " is " + text::EscapeForTerminal(*input) +
                    ", which the run reads; give the report another name");
      m_status = kExitFile;
      return false;
    }
    std::string text;
    std::string error;
    m_report = fleet::ReportFile::Open(path, text, error);
    if (!m_report) {
      m_console.Say("cannot use " + shown + " as the report: " + error);
      m_status = kExitFile;
      return false;
    }
    const fleet::ReportRead read = fleet::ReadReport(*m_format, text);
    // A file that does not parse as a bench report is left untouched rather than overwritten.
    if (!read.problem.empty()) {
      m_console.Say(shown + " is no report of a bench (" + read.problem +
                    "); it is left as it is: give another --report");
      m_status = kExitFile;
      return false;
    }
    m_runs = read.runs;
    // Earlier rows are carried over because WriteReport rebuilds the whole file from m_runs and
    // m_rows. Every run id listed must still be in the store, or its rows could not be reloaded
    // and the rewrite would drop them: runs 3 and 7 with only 3 known gives "(7; …".
    if (!m_runs.empty()) {
      const auto earlier = m_shared.BenchPhones(m_runs, "");
      const auto known = m_shared.BenchRuns();
      if (!earlier || !known) {
        m_console.Error(text::EscapeForTerminal(!earlier ? earlier.error() : known.error()));
        m_status = kExitHistory;
        return false;
      }
      std::string missing;
      for (const int64_t run : m_runs) {
        if (std::none_of(known->begin(), known->end(),
                         [run](const history::BenchRun& held) { return held.id == run; })) {
          missing += (missing.empty() ? "" : ", ") + std::to_string(run);
        }
      }
      if (!missing.empty()) {
        m_console.Say(shown + " names bench runs the history does not hold (" + missing +
                      "; another MIVO_STATE_DIR?): their rows would be lost; give another "
                      "--report");
        m_status = kExitFile;
        return false;
      }
      m_rows = *earlier;
    }
  }
  const history::Stamp stamp = history::CurrentStamp();
  // The bench is registered only once the report is accepted, so a refused report leaves no bench
  // or run in the store.
  const auto bench = m_shared.Sessions().RegisterBench({stamp.host, m_setup.benchLabel, kVersion});
  if (!bench) {
    m_console.Error(text::EscapeForTerminal(bench.error()));
    m_status = kExitHistory;
    return false;
  }
  m_benchId = *bench;
  const auto run = m_shared.StartBenchRun(history::CurrentStamp().time);
  if (!run) {
    m_console.Error(text::EscapeForTerminal(run.error()));
    m_status = kExitHistory;
    return false;
  }
  m_runId = *run;
  m_runs.push_back(m_runId);
  if (m_setup.observer != nullptr) m_setup.observer->OnRunStarted(m_runId);
  // The new run's id is written to the report at once, before any phone, so even a run that
  // handles no phone is listed.
  if (!WriteReport()) {
    m_status = kExitFile;
    return false;
  }
  return true;
}

void BenchHub::End() {
  // Runs outside m_mutex because HistoryFailed takes that lock itself.
  if (const auto ended = m_shared.EndBenchRun(m_runId, history::CurrentStamp().time); !ended) {
    HistoryFailed(ended.error());
  }
  const std::lock_guard lock(m_mutex);
  m_console.Say("run " + std::to_string(m_runId) + " ended: " + fleet::CountsText(m_counts));
  // An earlier history or file status is kept; only an otherwise clean run becomes
  // kExitBenchFailures.
  if (m_status == kExitOk && m_counts.failed > 0) m_status = kExitBenchFailures;
}

BenchHub::SiteClaim BenchHub::ClaimSite(const std::string& mac, int port) {
  SiteClaim result;
  const auto claim = m_shared.Sessions().ClaimPhone({mac, m_benchId, port, m_runId});
  if (!claim) {
    result.error = claim.error();
    return result;
  }
  result.claimed = claim->claimed;
  result.session = claim->session;
  // When another session holds the MAC, heldAt names it, for example "bench HOST LABEL, port 2",
  // leaving the label out when it is empty.
  if (!claim->claimed) {
    result.heldAt = "bench " + claim->activeHost +
                    (claim->activeLabel.empty() ? "" : " " + claim->activeLabel) + ", port " +
                    std::to_string(claim->activePort);
  }
  return result;
}

void BenchHub::SessionStep(int64_t session, const std::string& step) {
  // A zero session is ignored, so callers can pass one they never got a claim for.
  if (session == 0) return;
  if (const auto set = m_shared.Sessions().SetSessionStep(session, step); !set) {
    HistoryFailed(set.error());
  }
}

void BenchHub::ReleaseSite(int64_t session, const std::string& result, const std::string& error) {
  if (session == 0) return;
  if (const auto released = m_shared.Sessions().ReleasePhone(session, result, error); !released) {
    HistoryFailed(released.error());
  }
}

void BenchHub::Heartbeat() {
  if (const auto alive = m_shared.Sessions().Heartbeat(m_benchId); !alive) {
    HistoryFailed(alive.error());
  }
}

fleet::RenderedPhone BenchHub::Render(const fleet::InventoryRow& row) const {
  return fleet::RenderPhone(*m_setup.inventory, row, *m_setup.templates);
}

std::string BenchHub::Digest(const PhoneSettings& settings) {
  return changes::SettingsDigest(settings, m_shared.DigestKey());
}

// A failed store read counts as not done, so the phone is compared and exported rather than
// skipped. The last revision number (0 when there is none) lets AlreadyDone tell whether the phone
// changed since the bench exported to it.
bool BenchHub::DoneBefore(const std::string& mac, const std::string& digest) {
  const auto revisions = m_shared.Revisions(mac);
  const auto rows = m_shared.BenchPhones({}, mac);
  if (!revisions || !rows) return false;
  const int last = revisions->empty() ? 0 : revisions->back().number;
  return fleet::AlreadyDone(*rows, last, digest);
}

void BenchHub::AddRow(history::BenchPhone row, const std::string& rejected) {
  row.run = m_runId;
  row.time = history::CurrentStamp().time;
  // A MAC already handled in this run gets a note appended to its error, naming the first port
  // when that is known; a row with no MAC is not checked.
  if (!row.mac.empty()) {
    if (const std::optional<std::string> first = m_claims.Handled(row.mac, row.port)) {
      const std::string note =
          "seen before in this run" + (first->empty() ? std::string() : " at port " + *first);
      row.error = row.error.empty() ? note : row.error + "; " + note;
    }
  }
  // The store write happens outside the lock; if it fails, the failure is noted and the phone is
  // still counted and reported.
  if (const auto added = m_shared.AddBenchPhone(row); !added) HistoryFailed(added.error());
  const std::optional<fleet::BenchResult> result = fleet::ResultFromText(row.result);
  // A result text that ResultFromText does not recognise is counted as failed.
  const fleet::ResultKind kind = result ? fleet::KindOf(*result) : fleet::ResultKind::kFailed;
  std::string line = row.mac.empty() ? std::string("the phone") : row.mac;
  if (!row.group.empty()) line += " (" + text::EscapeForTerminal(row.group) + ")";
  line += ": " + row.result;
  if (result == fleet::BenchResult::kProvisioned) {
    line += ", " + std::to_string(row.changed) + " settings changed";
  }
  if (!row.step.empty()) {
    line += " at " + row.step + ": " + text::EscapeForTerminal(text::Utf8OrLatin1(row.error));
  } else if (!row.error.empty()) {
    line += "; " + text::EscapeForTerminal(text::Utf8OrLatin1(row.error));
  }
  if (!rejected.empty())
    line += "; rejected: " + text::EscapeForTerminal(text::Utf8OrLatin1(rejected));
  bool stop = false;
  {
    const std::lock_guard lock(m_mutex);
    ++m_handled;
    switch (kind) {
      case fleet::ResultKind::kDone:
        ++m_counts.done;
        break;
      case fleet::ResultKind::kFailed:
        ++m_counts.failed;
        break;
      case fleet::ResultKind::kSkipped:
        ++m_counts.skipped;
        break;
    }
    line += " (" + std::to_string(row.durationMs) + " ms); " + fleet::CountsText(m_counts) +
            "; unplug it and plug in the next phone";
    m_console.SetCounts(m_counts);
    m_console.SetLast(row.port, row.result + (row.mac.empty() ? "" : " " + row.mac));
    m_console.Note(row.port, line);
    m_rows.push_back(std::move(row));
    if (!WriteReport()) m_status = kExitFile;
    stop = m_setup.maxPhones > 0 && m_handled >= m_setup.maxPhones;
  }
  // The limit is checked under the lock but Stop is called after the lock is released, since it
  // runs m_onStop. With --max-phones 5, the fifth row stops the bench.
  if (stop) Stop();
}

void BenchHub::Audit(const std::string& mac, const std::string& operation,
                     const std::string& result, const std::string& port) {
  history::AuditEntry entry;
  entry.port = port;
  entry.stamp = history::CurrentStamp();
  entry.mac = mac;
  entry.operation = operation;
  entry.result = result;
  if (const auto added = m_shared.AddAudit(entry); !added) HistoryFailed(added.error());
}

void BenchHub::HistoryFailed(const std::string& error) {
  m_console.Error(text::EscapeForTerminal(error));
  const std::lock_guard lock(m_mutex);
  m_status = kExitHistory;
}

void BenchHub::LoginRefused() {
  {
    const std::lock_guard lock(m_mutex);
    m_status = kExitLoginRefused;
  }
  Stop();
}

void BenchHub::Stop() {
  // Only the first call, from any port, runs m_onStop; later calls return at once.
  if (m_stop.exchange(true)) return;
  if (m_onStop) m_onStop();
}

// Under m_mutex, or before the ports run.
bool BenchHub::WriteReport() {
  if (!m_report) return true;
  std::string error;
  // The whole report is rebuilt from every run and row and replaces the file's content; a failure
  // is printed, and the caller sets kExitFile.
  if (m_report->Replace(fleet::WriteReport(*m_format, m_runs, m_rows), error)) return true;
  m_console.Error("cannot write " + text::EscapeForTerminal(m_setup.report) + ": " + error);
  return false;
}

}  // namespace mivo::cli
