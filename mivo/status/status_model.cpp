/*
 * Plain computations behind the status model: naming tile states, mapping a result text to a tile
 * state, deriving the summary's rate and estimates, taking a median and formatting UTC stamps. The
 * functions share no state.
 */
#include "status/status_model.h"

#include <algorithm>
#include <ctime>

namespace mivo::status {

const char* TileStateName(TileState state) {
  switch (state) {
    case TileState::kIdle:
      return "idle";
    case TileState::kWorking:
      return "working";
    case TileState::kDone:
      return "done";
    case TileState::kFailed:
      return "failed";
    case TileState::kAttention:
      return "attention";
  }
  return "idle";
}

TileState StateOfResult(const std::string& result) {
  if (result == "failed") return TileState::kFailed;
  if (result == "not in inventory") return TileState::kAttention;
  // Any other text, such as "provisioned", "unchanged" or "already done", leaves the tile done.
  return TileState::kDone;
}

Summary Summarize(const SummaryInput& input) {
  Summary summary;
  summary.done = input.done;
  summary.failed = input.failed;
  summary.skipped = input.skipped;
  summary.notInInventory = input.notInInventory;
  summary.elapsedSeconds = input.elapsedMs / 1000;
  summary.medianMs = input.medianMs;
  summary.inventory = input.inventory;
  // The rate over the whole time worked, so that several ports in parallel count as
  // what they are: more phones per hour.
  const int64_t elapsedMs = std::max<int64_t>(input.elapsedMs, 1);
  if (input.done > 0) {
    // Rounds to nearest: 3 done in 600000 ms gives (10800000 + 300000) / 600000 = 18. Because of
    // the clamp above, 1 done at 0 ms gives 3600000.
    summary.phonesPerHour = (input.done * 3'600'000 + elapsedMs / 2) / elapsedMs;
  }
  if (input.inventory > 0) {
    summary.toDo = std::max<int64_t>(input.inventory - input.inventoryDone, 0);
    if (input.done > 0) summary.etaSeconds = *summary.toDo * elapsedMs / input.done / 1000;
  }
  return summary;
}

std::optional<int64_t> Median(std::vector<int64_t>& values) {
  if (values.empty()) return std::nullopt;
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                   values.end());
  const int64_t upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  // After nth_element nothing before middle exceeds values[middle], so the lower middle is their
  // maximum. For {8, 2, 4, 6} that gives 4 and 6, and the result is 5.
  const int64_t lower =
      *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
  return lower + (upper - lower) / 2;
}

std::string UtcTime(int64_t epochMs) {
  const std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace mivo::status
