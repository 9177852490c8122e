#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch_session.h"
#include "cli/bench_console.h"
#include "cli/shared_history_store.h"
#include "fleet/bench_identities.h"
#include "fleet/bench_limit.h"
#include "fleet/bench_ports.h"
#include "fleet/bench_report.h"
#include "fleet/fleet_render.h"
#include "fleet/inventory.h"
#include "fleet/report_file.h"
#include "history/history_store.h"
#include "status/bench_observer.h"

namespace mivo::cli {

// A bench run as the command line asks for it.
struct BenchSetup {
  BatchOptions batch;
  const fleet::Inventory* inventory = nullptr;
  const fleet::FleetTemplates* templates = nullptr;
  std::string report;                      // the report file (.csv or .json); empty for none
  std::string firmwareImage;               // empty: no firmware upload
  std::string firmwareVersion;             // the image's version
  int maxPhones = 0;                       // 0: until SIGINT or SIGTERM
  bool force = false;                      // export also phones that hold their file already
  std::optional<fleet::BenchLimit> limit;  // --limit; none: every phone of the inventory
  std::vector<fleet::PortSpec> ports;      // --port
  bool autoPorts = false;                  // --ports auto
  std::vector<std::string> inputs;         // every file the run reads (the report is none)
  std::string benchLabel;  // tells benches of one host apart in a shared store (--bench-label)
  // Told the run, each port, each phone's steps with their progress, and each result (the
  // status page, the result hooks); null for nobody. Called from every port's thread: it
  // must be thread-safe (the status board and the hooks are).
  status::BenchObserver* observer = nullptr;

  bool HasPorts() const { return autoPorts || !ports.empty(); }
};

// What the ports of a bench share: the history (one store, one lock), the run, the
// report, the counts, the MACs each port holds, and the console. Every method may be
// called from any port's thread; none waits for a phone.
class BenchHub {
 public:
  BenchHub(const BenchSetup& setup, history::HistoryStore& store, BenchConsole& console);

  // Before any port runs: locks and reads the report (refusing one that is an input of the
  // run, no regular file, another bench's, or no report), starts the run in the history
  // and writes the report. False after a message, with the exit status in Status().
  bool Begin();
  // After every port has ended: ends the run in the history and says the counts.
  void End();
  // kExitOk, or the status the run ends with.
  int Status() const;

  const BenchSetup& setup() const { return m_setup; }
  history::HistoryStore& store() { return m_shared; }
  int64_t runId() const { return m_runId; }
  fleet::PortClaims& claims() { return m_claims; }
  BenchConsole& console() { return m_console; }

  // A phone claimed for the site: no other port of any bench that shares the store works
  // on it until it is released.
  struct SiteClaim {
    bool claimed = false;
    int64_t session = 0;  // claimed: its session
    std::string heldAt;   // not claimed: "bench HOST[ LABEL], port N" where it is active
    std::string error;    // the store failed: nothing is claimed
  };
  SiteClaim ClaimSite(const std::string& mac, int port);
  void SessionStep(int64_t session, const std::string& step);
  void ReleaseSite(int64_t session, const std::string& result, const std::string& error);
  // Marks this bench alive in the store (every few seconds while it runs).
  void Heartbeat();

  // The file `row` gets.
  fleet::RenderedPhone Render(const fleet::InventoryRow& row) const;
  // The store's digest of the settings a phone's file gives (security values keyed as the
  // store keeps them): what a bench row records, so that the same settings give the same
  // digest however the file's text was laid out.
  std::string Digest(const PhoneSettings& settings);
  // True when the history shows the phone's last revision as a bench's verified export of
  // the file whose digest is `digest`.
  bool DoneBefore(const std::string& mac, const std::string& digest);

  // A phone's report row: kept in the history, written into the report, counted, and
  // said with `rejected` (the settings the phone rejected, for the operator). A MAC with
  // an earlier row in this run is said to be so in the row's error. Ends the run once
  // --max-phones rows were written.
  void AddRow(history::BenchPhone row, const std::string& rejected = {});
  // An audit row of a visit that ran no guarded export (which keeps its own).
  void Audit(const std::string& mac, const std::string& operation, const std::string& result,
             const std::string& port);
  // A row or revision the history did not keep: the run ends with kExitHistory.
  void HistoryFailed(const std::string& error);
  // The login refused: every phone refuses it, the run ends with kExitLoginRefused.
  void LoginRefused();

  bool Stopping() const { return m_stop.load(); }
  // Ends the run after every port's current step; calls the stop callback once.
  void Stop();
  void SetOnStop(std::function<void()> onStop) { m_onStop = std::move(onStop); }

 private:
  bool WriteReport();

  const BenchSetup& m_setup;
  SharedHistoryStore m_shared;
  BenchConsole& m_console;
  fleet::PortClaims m_claims;
  std::function<void()> m_onStop;
  std::atomic<bool> m_stop{false};

  mutable std::mutex m_mutex;  // what follows
  std::unique_ptr<fleet::ReportFile> m_report;
  std::optional<fleet::ReportFormat> m_format;
  std::vector<int64_t> m_runs;
  std::vector<history::BenchPhone> m_rows;  // of the report: earlier runs' first
  int64_t m_runId = 0;
  int64_t m_benchId = 0;
  int m_handled = 0;
  fleet::RunCounts m_counts;
  int m_status = 0;
};

}  // namespace mivo::cli
