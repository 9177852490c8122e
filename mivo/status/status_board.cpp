/*
 * Keeps the live state of one bench behind a single mutex: a tile per port, result counters, a
 * bounded deque of phone rows and the inventory sets. A change takes the lock, updates the state,
 * raises m_seq and renders a JSON event that Emit hands to every listener before the lock is
 * released, so events reach listeners in seq order. Step ages are stored as steady-clock start
 * times in m_stepSince and turned into seconds only when a tile is rendered, so stored tiles never
 * go stale. The summary is rebuilt from the counters at each render, and the API getters read the
 * same state under the same lock.
 */
#include "status/status_board.h"

#include <algorithm>
#include <chrono>

#include "status/status_json.h"

namespace mivo::status {
namespace {

using text::JsonWriter;

// Only these two results count as done and feed the median; "already done" is not done here, yet
// it still marks an inventory MAC done in OnResult and SetInventory.
bool IsDone(const std::string& result) { return result == "provisioned" || result == "unchanged"; }

// Callers raise m_seq before calling this when the document is a new event, so the written seq is
// the event's own number.
void Head(JsonWriter& json, std::string_view type, int64_t seq, int64_t at) {
  json.Member("format", 1);
  json.Member("type", type);
  json.Member("seq", seq);
  json.Member("at", at);
}

}  // namespace

// Durations use the steady clock so a wall-clock jump cannot make a step age or elapsed time
// negative; only shown times use the system clock.
BoardClock BoardClock::System() {
  return BoardClock{[] {
                      return std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                          .count();
                    },
                    [] {
                      return std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                          .count();
                    }};
}

// The bench's start time is the wall time at which the board was built.
StatusBoard::StatusBoard(BoardClock clock) : m_clock(std::move(clock)) {
  m_bench.started = UtcTime(m_clock.wallMs());
}

// try_emplace leaves an existing tile untouched; only a new one gets its port and the default
// label, e.g. port 3 becomes "port 3".
Tile& StatusBoard::TileOf(int port) {
  auto [at, added] = m_tiles.try_emplace(port);
  if (added) {
    at->second.port = port;
    at->second.label = "port " + std::to_string(port);
  }
  return at->second;
}

void StatusBoard::OnPortAdded(int port, std::string_view label) {
  std::lock_guard lock(m_mutex);
  Tile& tile = TileOf(port);
  // An empty label keeps the tile's current label, the default one for a new tile; an event is
  // sent even when the tile already existed.
  if (!label.empty()) tile.label = label;
  Emit(PortEvent(tile, nullptr));
}

void StatusBoard::OnPortRemoved(int port) {
  std::lock_guard lock(m_mutex);
  // A port that is not on the board makes no event and leaves seq unchanged; its step start is
  // dropped too, so a port added again shows a step age of 0.
  if (m_tiles.erase(port) == 0) return;
  m_stepSince.erase(port);
  ++m_seq;
  const int64_t now = m_clock.steadyMs();
  std::string event;
  JsonWriter json(event);
  json.BeginObject();
  Head(json, "port-removed", m_seq, m_clock.wallMs());
  json.Member("port", port);
  json.Key("summary");
  WriteSummary(json, SummaryAt(now));
  json.EndObject();
  Emit(std::move(event));
}

void StatusBoard::OnStep(int port, const PortPhone& phone, std::string_view step, int progress) {
  std::lock_guard lock(m_mutex);
  const int64_t now = m_clock.steadyMs();
  // The first step or result starts the elapsed time that the summary reports.
  if (!m_firstStepAt) m_firstStepAt = now;
  Tile& tile = TileOf(port);
  // Negative progress becomes -1 and anything over 100 becomes 100, e.g. -5 gives -1 and 130 gives
  // 100.
  progress = progress < 0 ? -1 : std::min(progress, 100);
  // A step counts as new when the tile was not working, the step name changed or another phone is
  // on the port; only then does the step timer restart, so progress updates keep the step's age.
  const bool newStep =
      tile.state != TileState::kWorking || tile.step != step || tile.phone.mac != phone.mac;
  if (!newStep && tile.progress == progress && tile.phone.group == phone.group &&
      tile.phone.firmware == phone.firmware) {
    // A repeat of the same step, progress, group and firmware makes no event and does not raise
    // seq.
    return;
  }
  // The median is taken over every done duration since the board was built.
  if (newStep) m_stepSince[port] = now;
  tile.state = TileState::kWorking;
  tile.phone = phone;
  tile.step = step;
  tile.progress = progress;
  Emit(PortEvent(tile, nullptr));
}

void StatusBoard::OnResult(int port, const PhoneResult& result) {
  std::lock_guard lock(m_mutex);
  const int64_t now = m_clock.steadyMs();
  if (!m_firstStepAt) m_firstStepAt = now;
  Tile& tile = TileOf(port);
  PhoneRow row{port, result, UtcTime(m_clock.wallMs())};
  if (IsDone(result.result)) {
    ++m_done;
    m_doneDurations.push_back(result.durationMs);
    std::vector<int64_t> durations = m_doneDurations;
    m_medianMs = Median(durations);
  } else if (result.result == "failed") {
    ++m_failed;
  } else if (result.result == "not in inventory") {
    ++m_notInInventory;
  } else {
    // Every other result string, "already done" among them, is counted as skipped.
    ++m_skipped;
  }
  if ((IsDone(result.result) || result.result == "already done") &&
      m_inventory.count(result.mac) > 0) {
    m_inventoryDone.insert(result.mac);
  }
  tile.state = StateOfResult(result.result);
  tile.phone.mac = result.mac;
  tile.phone.group = result.group;
  // An empty firmware in the result keeps the firmware seen during the steps.
  if (!result.firmware.empty()) tile.phone.firmware = result.firmware;
  tile.step.clear();
  tile.progress = -1;
  tile.last = row;
  // The timer restarts at the result, so the tile then shows how long ago the phone finished.
  m_stepSince[port] = now;
  m_phones.push_back(row);
  // Past kKeptPhones (10000) rows the oldest is dropped, which also bounds what SetInventory can
  // re-scan.
  if (m_phones.size() > kKeptPhones) m_phones.pop_front();
  // row lives on the stack; PortEvent only reads it while writing the event.
  Emit(PortEvent(tile, &row));
}

void StatusBoard::OnRunStarted(int64_t run) {
  std::lock_guard lock(m_mutex);
  // Starting a run does not reset the counters or the phone rows; it only records the run and
  // sends a full snapshot.
  m_bench.run = run;
  ++m_seq;
  Emit(SnapshotText(m_clock.steadyMs()));
}

void StatusBoard::SetBench(std::string name, int64_t run) {
  std::lock_guard lock(m_mutex);
  m_bench.name = std::move(name);
  m_bench.run = run;
  ++m_seq;
  Emit(SnapshotText(m_clock.steadyMs()));
}

void StatusBoard::SetInventory(const std::vector<std::string>& macs,
                               const std::vector<std::string>& done) {
  std::lock_guard lock(m_mutex);
  // The inventory is replaced, and the done list is filtered to MACs that are in it.
  m_inventory = std::set<std::string>(macs.begin(), macs.end());
  m_inventoryDone.clear();
  for (const std::string& mac : done) {
    if (m_inventory.count(mac) > 0) m_inventoryDone.insert(mac);
  }
  // Phones already done in this run count too.
  for (const PhoneRow& row : m_phones) {
    if ((IsDone(row.result.result) || row.result.result == "already done") &&
        m_inventory.count(row.result.mac) > 0) {
      m_inventoryDone.insert(row.result.mac);
    }
  }
  ++m_seq;
  Emit(SnapshotText(m_clock.steadyMs()));
}

int StatusBoard::AddListener(Listener listener) {
  std::lock_guard lock(m_mutex);
  // Ids start at 1 and are never reused, so removing one listener cannot remove a later one.
  const int id = m_nextListener++;
  m_listeners.emplace(id, std::move(listener));
  return id;
}

void StatusBoard::RemoveListener(int id) {
  std::lock_guard lock(m_mutex);
  m_listeners.erase(id);
}

void StatusBoard::Emit(std::string event) {
  // Every caller holds m_mutex here, and m_seq is already the number of the event being sent.
  for (auto& [id, listener] : m_listeners) listener(event, m_seq);
}

Tile StatusBoard::Rendered(const Tile& tile, int64_t now) const {
  Tile shown = tile;
  const auto since = m_stepSince.find(tile.port);
  // Whole seconds, rounded down: 2999 ms gives 2; a port with no recorded start shows 0.
  shown.stepSeconds = since != m_stepSince.end() ? (now - since->second) / 1000 : 0;
  return shown;
}

Summary StatusBoard::SummaryAt(int64_t now) const {
  SummaryInput input;
  input.done = m_done;
  input.failed = m_failed;
  input.skipped = m_skipped;
  input.notInInventory = m_notInInventory;
  // Elapsed stays 0 until the first step or result sets m_firstStepAt.
  input.elapsedMs = m_firstStepAt ? now - *m_firstStepAt : 0;
  input.medianMs = m_medianMs;
  input.inventory = static_cast<int64_t>(m_inventory.size());
  input.inventoryDone = static_cast<int64_t>(m_inventoryDone.size());
  return Summarize(input);
}

std::string StatusBoard::PortEvent(const Tile& tile, const PhoneRow* row) {
  // PortEvent raises seq itself, so its callers must not.
  ++m_seq;
  const int64_t now = m_clock.steadyMs();
  std::string event;
  JsonWriter json(event);
  json.BeginObject();
  Head(json, "port", m_seq, m_clock.wallMs());
  json.Key("port");
  WriteTile(json, Rendered(tile, now));
  json.Key("summary");
  WriteSummary(json, SummaryAt(now));
  if (row != nullptr) {
    json.Key("phone");
    WritePhoneRow(json, *row);
  }
  json.EndObject();
  return event;
}

std::string StatusBoard::SnapshotText(int64_t now) const {
  std::string event;
  JsonWriter json(event);
  json.BeginObject();
  Head(json, "snapshot", m_seq, m_clock.wallMs());
  json.Key("bench");
  WriteBench(json, m_bench);
  json.Key("ports");
  json.BeginArray();
  for (const auto& [port, tile] : m_tiles) WriteTile(json, Rendered(tile, now));
  json.EndArray();
  json.Key("summary");
  WriteSummary(json, SummaryAt(now));
  json.Key("phones");
  json.BeginArray();
  // Only the newest kRecentPhones rows go into a snapshot, e.g. with 120 rows it writes rows 70 to
  // 119.
  const size_t first = m_phones.size() > kRecentPhones ? m_phones.size() - kRecentPhones : 0;
  for (size_t i = first; i < m_phones.size(); ++i) WritePhoneRow(json, m_phones[i]);
  json.EndArray();
  json.EndObject();
  return event;
}

BoardDocument StatusBoard::Snapshot() const {
  std::lock_guard lock(m_mutex);
  // The seq is read under the same lock as the text, so it is the number of the last change the
  // text contains.
  return {SnapshotText(m_clock.steadyMs()), m_seq};
}

BoardDocument StatusBoard::SummaryEvent() const {
  std::lock_guard lock(m_mutex);
  std::string event;
  JsonWriter json(event);
  json.BeginObject();
  // A summary event does not raise seq; it carries the number of the latest change, since only the
  // clock moved.
  Head(json, "summary", m_seq, m_clock.wallMs());
  json.Key("summary");
  WriteSummary(json, SummaryAt(m_clock.steadyMs()));
  json.EndObject();
  return {std::move(event), m_seq};
}

std::string StatusBoard::BenchJson() const {
  std::lock_guard lock(m_mutex);
  std::string text;
  JsonWriter json(text);
  json.BeginObject();
  json.Member("format", 1);
  json.Key("bench");
  WriteBench(json, m_bench);
  json.Key("summary");
  WriteSummary(json, SummaryAt(m_clock.steadyMs()));
  json.EndObject();
  return text;
}

std::string StatusBoard::PortsJson() const {
  std::lock_guard lock(m_mutex);
  const int64_t now = m_clock.steadyMs();
  std::string text;
  JsonWriter json(text);
  json.BeginObject();
  json.Member("format", 1);
  json.Key("ports");
  json.BeginArray();
  for (const auto& [port, tile] : m_tiles) WriteTile(json, Rendered(tile, now));
  json.EndArray();
  json.EndObject();
  return text;
}

std::optional<std::string> StatusBoard::PortJson(int port) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_tiles.find(port);
  if (found == m_tiles.end()) return std::nullopt;
  std::string text;
  JsonWriter json(text);
  json.BeginObject();
  json.Member("format", 1);
  json.Key("port");
  WriteTile(json, Rendered(found->second, m_clock.steadyMs()));
  json.EndObject();
  return text;
}

std::string StatusBoard::RunsJson() const {
  std::lock_guard lock(m_mutex);
  std::string text;
  JsonWriter json(text);
  json.BeginObject();
  json.Member("format", 1);
  json.Key("runs");
  json.BeginArray();
  // The list holds one run, the bench's current one.
  json.BeginObject();
  json.Member("id", m_bench.run);
  json.Member("bench", m_bench.name);
  json.Member("started", m_bench.started);
  json.Key("summary");
  WriteSummary(json, SummaryAt(m_clock.steadyMs()));
  json.EndObject();
  json.EndArray();
  json.EndObject();
  return text;
}

std::string StatusBoard::PhonesJson(std::string_view mac) const {
  std::lock_guard lock(m_mutex);
  std::string text;
  JsonWriter json(text);
  json.BeginObject();
  json.Member("format", 1);
  json.Key("phones");
  json.BeginArray();
  for (const PhoneRow& row : m_phones) {
    // An empty mac lists every kept row; otherwise the match is exact, so mac must be written the
    // same way as the stored MACs.
    if (mac.empty() || row.result.mac == mac) WritePhoneRow(json, row);
  }
  json.EndArray();
  json.EndObject();
  return text;
}

std::vector<Tile> StatusBoard::Tiles() const {
  std::lock_guard lock(m_mutex);
  std::vector<Tile> tiles;
  const int64_t now = m_clock.steadyMs();
  // The tiles are copies with their step age filled in at this moment.
  for (const auto& [port, tile] : m_tiles) tiles.push_back(Rendered(tile, now));
  return tiles;
}

Summary StatusBoard::CurrentSummary() const {
  std::lock_guard lock(m_mutex);
  return SummaryAt(m_clock.steadyMs());
}

}  // namespace mivo::status
