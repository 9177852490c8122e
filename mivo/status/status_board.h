#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "status/bench_observer.h"
#include "status/status_model.h"

namespace mivo::status {

// The clocks a board reads: a monotonic one for durations and the wall clock (UTC) for
// the times it shows. Tests give their own.
struct BoardClock {
  std::function<int64_t()> steadyMs;
  std::function<int64_t()> wallMs;  // milliseconds since the epoch
  static BoardClock System();
};

// A rendered document together with the number of the last change it holds.
struct BoardDocument {
  std::string json;
  int64_t seq = 0;
};

// The live state of a bench for its status page and API: one tile per port, the phones
// handled, the summary. Fed by the bench as a BenchObserver.
//
// Thread-safe: every method may be called from any thread (ports running in threads of
// their own, the status server in another); one mutex guards the state. Each change
// makes one event, numbered in order ("seq"), handed to the listeners while the lock is
// held, so listeners see the events in the order of the changes and never one older
// than a document rendered after it. A listener must therefore only queue the text
// (never call back into the board, never block).
//
// Events (JSON, "format": 1, "at": the change's wall-clock time in milliseconds):
//   {"type": "port", "seq", "at", "port": tile, "summary", ["phone": row, for a result]}
//   {"type": "port-removed", "seq", "at", "port": number, "summary"}
//   {"type": "snapshot", "seq", "at", "bench", "ports": [tiles], "summary",
//    "phones": [the last kRecentPhones rows]}  (also after OnRunStarted, SetBench and
//    SetInventory)
class StatusBoard final : public BenchObserver {
 public:
  static constexpr size_t kRecentPhones = 50;   // rows in a snapshot
  static constexpr size_t kKeptPhones = 10000;  // rows the API lists, the newest

  explicit StatusBoard(BoardClock clock = BoardClock::System());

  // BenchObserver. A port that was never added is added by its first call, labelled
  // "port N". Steps and progress that change nothing make no event.
  void OnRunStarted(int64_t run) override;
  void OnPortAdded(int port, std::string_view label) override;
  void OnPortRemoved(int port) override;
  void OnStep(int port, const PortPhone& phone, std::string_view step, int progress) override;
  void OnResult(int port, const PhoneResult& result) override;

  // The bench's name, and its run in the history (0 before it started).
  void SetBench(std::string name, int64_t run);
  // The MACs of the inventory (as NormalizeMac gives them), and those of them known done
  // before this run: "to do" counts the rest until each is done.
  void SetInventory(const std::vector<std::string>& macs, const std::vector<std::string>& done);

  using Listener = std::function<void(const std::string& event, int64_t seq)>;
  // Returns an id for RemoveListener. Once RemoveListener returned, the listener is never
  // called again.
  int AddListener(Listener listener);
  void RemoveListener(int id);

  // The snapshot event of the board as it is now.
  BoardDocument Snapshot() const;
  // {"format": 1, "type": "summary", "seq", "at", "summary"}: the figures that move with
  // time alone, for a periodic refresh.
  BoardDocument SummaryEvent() const;

  // Documents of the API, each {"format": 1, ...}:
  std::string BenchJson() const;                        // "bench", "summary"
  std::string PortsJson() const;                        // "ports": [tiles]
  std::optional<std::string> PortJson(int port) const;  // "port": tile; none for no such port
  std::string RunsJson() const;  // "runs": [{"id", "bench", "started", "summary"}]
  // "phones": [rows], the newest kKeptPhones, only those of `mac` when not empty.
  std::string PhonesJson(std::string_view mac) const;

  // The state, for tests and for callers that render it themselves.
  std::vector<Tile> Tiles() const;
  Summary CurrentSummary() const;

 private:
  Tile& TileOf(int port);  // adds it when missing
  Tile Rendered(const Tile& tile, int64_t now) const;
  Summary SummaryAt(int64_t now) const;
  void Emit(std::string event);
  std::string PortEvent(const Tile& tile, const PhoneRow* row);
  std::string SnapshotText(int64_t now) const;

  BoardClock m_clock;
  mutable std::mutex m_mutex;
  BenchInfo m_bench;
  std::map<int, Tile> m_tiles;
  std::map<int, int64_t> m_stepSince;  // steady ms when each port's step began
  std::deque<PhoneRow> m_phones;       // the newest kKeptPhones
  int64_t m_done = 0;
  int64_t m_failed = 0;
  int64_t m_skipped = 0;
  int64_t m_notInInventory = 0;
  std::vector<int64_t> m_doneDurations;
  std::optional<int64_t> m_medianMs;
  std::optional<int64_t> m_firstStepAt;
  std::set<std::string> m_inventory;
  std::set<std::string> m_inventoryDone;
  int64_t m_seq = 0;
  int m_nextListener = 1;
  std::map<int, Listener> m_listeners;
};

}  // namespace mivo::status
