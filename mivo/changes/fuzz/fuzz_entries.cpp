/*
 * A fuzz entry for ReadPlan. Any input must either yield a plan with `error` still empty, or fail
 * with a reason. A plan that is read must write out, read back equal, and write the same bytes
 * again. Require aborts on any breach.
 */
#include "changes/fuzz/fuzz_entries.h"

#include <cstdlib>
#include <string_view>

#include "changes/change_plan.h"

namespace mivo::changes::fuzz {
namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

void ReadPlanEntry(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<ChangePlan> plan = ReadPlan(text, error);
  // A plan must come with no error, and a refusal must always give one.
  Require(plan.has_value() == error.empty());
  if (!plan) return;
  const std::string written = WritePlan(*plan);
  const std::optional<ChangePlan> again = ReadPlan(written, error);
  Require(again.has_value() && *again == *plan);
  Require(WritePlan(*again) == written);
}

}  // namespace mivo::changes::fuzz
