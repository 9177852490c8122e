#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "changes/fuzz/fuzz_entries.h"

namespace mivo::changes {
namespace {

void RunEntries(const std::string& input) {
  const auto* data = reinterpret_cast<const uint8_t*>(input.data());
  fuzz::ReadPlanEntry(data, input.size());
}

// Nasty inputs through the fuzz targets' entries: under the sanitizer build any read
// out of bounds fails the test, and a broken invariant aborts it.
TEST(FuzzCorpus, PlanReaderSurvivesNastyInputs) {
  const std::vector<std::string> inputs = {
      "",
      "{",
      "\"\\u",
      "\"\\ud800\\u",
      "[1e",
      "{\"format\": 1}",
      "{\"format\": 1e400}",
      "{\"format\": 99999999999999999999999}",
      std::string("{\"a\":\"\0\"}", 9),
      std::string(100000, '['),
      std::string(100000, '{'),
      "{\"format\": 1, \"mac\": \"\", \"phone_digest\": \"" + std::string(64, '0') +
          "\", \"target\": {\"path\": \"\", \"sha256\": \"" + std::string(64, 'f') +
          "\"}, \"count\": 0, "
          "\"settings\": [], \"phone_book\": []}",
  };
  for (const std::string& input : inputs) RunEntries(input);
}

TEST(FuzzCorpus, SeedFilesOfTheFuzzers) {
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(MIVO_CHANGES_FUZZ_CORPUS)) {
    std::ifstream file(entry.path(), std::ios::binary);
    RunEntries(std::string(std::istreambuf_iterator<char>(file), {}));
    ++seen;
  }
  EXPECT_GE(seen, 1);
}

}  // namespace
}  // namespace mivo::changes
