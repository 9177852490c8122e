// Loading registry.reg: parse time against the number of keys (or values) in one
// key, from 5,000 past 40,000 to 160,000. The time per key ("per_item") stays
// nearly flat when loading grows linearly (it steps up once the tree outgrows the
// caches); a scan of the siblings for each name made it grow with the count.
#include <benchmark/benchmark.h>

#include <string>

#include "reg_text.h"

namespace {

// `count` subkeys of one key, each with a string and a number, as an installer's
// Enum or Class branch looks.
std::string ManyKeys(int64_t count) {
  std::string text = "REGEDIT4\n\n";
  for (int64_t i = 0; i < count; ++i) {
    text += "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\PCI\\Device" +
            std::to_string(i) + "]\n\"DeviceDesc\"=\"Wireless LAN card " + std::to_string(i) +
            "\"\n\"ConfigFlags\"=dword:00000000\n\n";
  }
  return text;
}

// One key holding `count` values.
std::string ManyValues(int64_t count) {
  std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trevo\\SharedDLLs]\n";
  for (int64_t i = 0; i < count; ++i) {
    text += "\"C:\\\\Windows\\\\System32\\\\file" + std::to_string(i) + ".dll\"=dword:00000001\n";
  }
  return text;
}

void Parse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    nexinst::RegTextError error;
    auto top = nexinst::ParseRegText(text, &error);
    if (!top) state.SkipWithError(error.reason.c_str());
    benchmark::DoNotOptimize(top);
  }
  state.SetComplexityN(state.range(0));
  state.counters["per_item"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LoadManyKeys(benchmark::State& state) { Parse(state, ManyKeys(state.range(0))); }
void BM_LoadManyValues(benchmark::State& state) { Parse(state, ManyValues(state.range(0))); }

// Writing the tree back, as every change does.
void BM_WriteManyKeys(benchmark::State& state) {
  auto top = nexinst::ParseRegText(ManyKeys(state.range(0)), nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(nexinst::WriteRegText(*top));
  state.SetComplexityN(state.range(0));
  state.counters["per_item"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_LoadManyKeys)
    ->RangeMultiplier(2)
    ->Range(5000, 160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_LoadManyValues)
    ->RangeMultiplier(2)
    ->Range(5000, 160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_WriteManyKeys)
    ->RangeMultiplier(2)
    ->Range(5000, 160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
