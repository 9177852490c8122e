/*
 * Spells out the report's words for each bench result and each failed step, and sorts each result
 * into done, failed or skipped for a run's counts. The kResults table holds each result with its
 * word, and ResultText and ResultFromText both search it. StepText and KindOf map their enums by
 * switch.
 */
#include "fleet/bench_result.h"

#include <array>
#include <utility>

namespace mivo::fleet {
namespace {

// Each result appears once with its word; the count of 7 matches the enumerators.
constexpr std::array<std::pair<BenchResult, std::string_view>, 7> kResults = {{
    {BenchResult::kProvisioned, "provisioned"},
    {BenchResult::kUnchanged, "unchanged"},
    {BenchResult::kAlreadyDone, "already done"},
    {BenchResult::kNotInInventory, "not in inventory"},
    {BenchResult::kNotInRun, "not in this run"},
    {BenchResult::kRefused, "refused"},
    {BenchResult::kFailed, "failed"},
}};

}  // namespace

ResultKind KindOf(BenchResult result) {
  switch (result) {
    case BenchResult::kProvisioned:
    case BenchResult::kUnchanged:
      return ResultKind::kDone;
    case BenchResult::kFailed:
      return ResultKind::kFailed;
    case BenchResult::kAlreadyDone:
    case BenchResult::kNotInInventory:
    case BenchResult::kNotInRun:
    case BenchResult::kRefused:
      // kAlreadyDone, kNotInInventory, kNotInRun and kRefused fall through to be counted as
      // skipped.
      break;
  }
  return ResultKind::kSkipped;
}

std::string_view ResultText(BenchResult result) {
  for (const auto& [value, text] : kResults) {
    if (value == result) return text;
  }
  // Empty for a value that the table does not hold.
  return {};
}

std::optional<BenchResult> ResultFromText(std::string_view text) {
  for (const auto& [value, word] : kResults) {
    // The match is exact and case-sensitive: "Provisioned" gives nullopt.
    if (word == text) return value;
  }
  return std::nullopt;
}

std::string_view StepText(BenchStep step) {
  switch (step) {
    case BenchStep::kNone:
      return "";
    case BenchStep::kIdentity:
      return "identity";
    case BenchStep::kFirmware:
      return "firmware";
    case BenchStep::kRestart:
      return "restart";
    case BenchStep::kRender:
      return "render";
    case BenchStep::kPlan:
      return "plan";
    case BenchStep::kBackup:
      return "backup";
    case BenchStep::kExport:
      return "export";
    case BenchStep::kReadBack:
      return "read-back";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

}  // namespace mivo::fleet
