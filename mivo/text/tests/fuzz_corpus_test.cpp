#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text/fuzz/fuzz_entries.h"

namespace mivo::text {
namespace {

void RunEntries(const std::string& input) {
  const auto* data = reinterpret_cast<const uint8_t*>(input.data());
  fuzz::ParseJsonEntry(data, input.size());
  fuzz::ReadCsvEntry(data, input.size());
}

// Nasty inputs through the fuzz targets' entries: under the sanitizer build any read
// out of bounds fails the test, and a broken invariant aborts it.
TEST(FuzzCorpus, JsonAndCsvReadersSurviveNastyInputs) {
  const std::vector<std::string> inputs = {
      "",
      "{",
      "\"\\u",
      "\"\\ud800\\u",
      "[1e",
      "[\"\\u0000\\u001b\\u009b\\\"\\\\\"]",
      "{\"format\": 1e400}",
      std::string("{\"a\":\"\0\"}", 9),
      std::string(100000, '['),
      std::string(100000, '{'),
      ",\"",
      ";\"\"\"",
      ",a,\"b\"\"\nc\",=d\r\n\"\"x\r",
      ";\r\r\n\n\";\"\r",
      ",\"a\r\nb\",\"\"\"\",-1,+2,@3,\t4",
      std::string(",") + std::string(5000, '"'),
  };
  for (const std::string& input : inputs) RunEntries(input);
}

TEST(FuzzCorpus, SeedFilesOfTheFuzzers) {
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(MIVO_TEXT_FUZZ_CORPUS)) {
    std::ifstream file(entry.path(), std::ios::binary);
    RunEntries(std::string(std::istreambuf_iterator<char>(file), {}));
    ++seen;
  }
  EXPECT_GE(seen, 3);
}

}  // namespace
}  // namespace mivo::text
