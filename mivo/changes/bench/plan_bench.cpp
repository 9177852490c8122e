// Reading a plan file as apply does, against its size: the time per byte stays the same
// (the complexity printed is O(N)) for a plan of many changes and for a document whose one
// object holds many members, up to the plan size limit of 1 MiB.
#include <benchmark/benchmark.h>

#include <string>

#include "changes/change_plan.h"
#include "text/json_reader.h"

namespace {

using namespace mivo::changes;

// A plan of `count` phone book entries added.
std::string PlanOfEntries(int64_t count) {
  ChangePlan plan{
      "02:00:00:00:58:37", std::string(64, 'a'), "/tmp/f.txt", std::string(64, 'b'), {}};
  for (int64_t i = 0; i < count; ++i) {
    PhoneBookChange added;
    added.after.fields = {"Entry " + std::to_string(i), "100", "", "", ""};
    plan.changes.phoneBook.push_back(added);
  }
  return WritePlan(plan);
}

// One object of `count` members.
std::string ObjectOfMembers(int64_t count) {
  std::string text = "{";
  for (int64_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += "\"m" + std::to_string(i) + "\":0";
  }
  return text + "}";
}

void BM_ReadPlan(benchmark::State& state) {
  const std::string text = PlanOfEntries(state.range(0));
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(ReadPlan(text, error));
  }
  state.SetComplexityN(static_cast<int64_t>(text.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadPlan)->RangeMultiplier(4)->Range(64, 8192)->Complexity(benchmark::oN);

void BM_ParseWideObject(benchmark::State& state) {
  const std::string text = ObjectOfMembers(state.range(0));
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(mivo::text::ParseJson(text, error));
  }
  state.SetComplexityN(static_cast<int64_t>(text.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseWideObject)->RangeMultiplier(4)->Range(256, 65536)->Complexity(benchmark::oN);

}  // namespace
