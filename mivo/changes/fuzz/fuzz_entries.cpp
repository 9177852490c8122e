#include "changes/fuzz/fuzz_entries.h"

#include <cstdlib>
#include <string_view>

#include "changes/change_plan.h"
#include "changes/json_reader.h"
#include "changes/latin1.h"

namespace mivo::changes::fuzz {
namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckStrings(const JsonValue& value) {
  Require(value.type != JsonValue::Type::kString || IsValidUtf8(value.text));
  for (const JsonValue& item : value.items) CheckStrings(item);
  for (const auto& [name, member] : value.members) {
    Require(IsValidUtf8(name));
    CheckStrings(member);
  }
}

}  // namespace

void ReadPlanEntry(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<ChangePlan> plan = ReadPlan(text, error);
  Require(plan.has_value() == error.empty());
  if (!plan) return;
  const std::string written = WritePlan(*plan);
  const std::optional<ChangePlan> again = ReadPlan(written, error);
  Require(again.has_value() && *again == *plan);
  Require(WritePlan(*again) == written);
}

void ParseJsonEntry(const uint8_t* data, size_t size) {
  std::string error;
  const std::optional<JsonValue> value =
      ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (value) CheckStrings(*value);
}

}  // namespace mivo::changes::fuzz
