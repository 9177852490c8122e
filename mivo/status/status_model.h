#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "status/bench_observer.h"

namespace mivo::status {

// What a tile shows from across the room, by colour.
enum class TileState {
  kIdle,       // no phone yet
  kWorking,    // a phone is in a step
  kDone,       // the last phone was provisioned, unchanged or already done
  kFailed,     // the last phone failed
  kAttention,  // the last phone is not in the inventory
};
const char* TileStateName(TileState state);
// The state a result leaves its tile in.
TileState StateOfResult(const std::string& result);

// One phone handled, in the order handled.
struct PhoneRow {
  int port = 0;
  PhoneResult result;
  std::string time;  // when it was handled, UTC "YYYY-MM-DDTHH:MM:SSZ"
};

// One port of the bench.
struct Tile {
  int port = 0;
  std::string label;
  TileState state = TileState::kIdle;
  PortPhone phone;  // the phone in the step, or the last phone handled
  std::string step;
  int progress = -1;
  int64_t stepSeconds = 0;       // how long the phone has been in `step`
  std::optional<PhoneRow> last;  // the last phone handled on the port
};

// The figures of the whole bench.
struct Summary {
  int64_t done = 0;  // provisioned or unchanged
  int64_t failed = 0;
  int64_t skipped = 0;  // already done
  int64_t notInInventory = 0;
  int64_t elapsedSeconds = 0;            // since the first phone's first step
  std::optional<int64_t> phonesPerHour;  // phones done per hour; none before the first
  std::optional<int64_t> medianMs;       // median time of a phone done; none before the first
  int64_t inventory = 0;                 // phones in the inventory; 0 without one
  std::optional<int64_t> toDo;           // inventory phones not done yet
  std::optional<int64_t> etaSeconds;     // to do / phones per hour
};

// The bench as a whole.
struct BenchInfo {
  std::string name;
  int64_t run = 0;      // the bench run of the history; 0 before it started
  std::string started;  // UTC "YYYY-MM-DDTHH:MM:SSZ"
};

// Counts, durations and times in, figures out: elapsedMs since the first step, the
// times of the phones done, the size of the inventory and how many of it are done.
struct SummaryInput {
  int64_t done = 0;
  int64_t failed = 0;
  int64_t skipped = 0;
  int64_t notInInventory = 0;
  int64_t elapsedMs = 0;
  std::optional<int64_t> medianMs;
  int64_t inventory = 0;
  int64_t inventoryDone = 0;
};
Summary Summarize(const SummaryInput& input);

// The median of `values` (the mean of the two middle ones for an even count, rounded
// down); none for an empty list. Reorders `values`.
std::optional<int64_t> Median(std::vector<int64_t>& values);

// "YYYY-MM-DDTHH:MM:SSZ" of a time in milliseconds since the epoch.
std::string UtcTime(int64_t epochMs);

}  // namespace mivo::status
