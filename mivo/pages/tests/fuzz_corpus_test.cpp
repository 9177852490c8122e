/*
 * Runs the phone book CSV, filter rule and ring list fuzz entry functions over hand-written inputs
 * and over every file in the fuzz seed directory. Each call is expected to return 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pages/fuzz/fuzz_entries.h"
#include "temp_dir.h"

namespace mivo::pages {
namespace {

// Nasty inputs through the fuzz targets' entry functions: their invariants abort on a
// fault, and the sanitizer build catches reads and writes out of bounds.
std::vector<std::string> NastyInputs() {
  // Strings with zero bytes are built with an explicit length, because a plain literal would stop
  // at the first zero. For example, the eMail line is 35 characters plus one zero byte, 36 in all.
  std::vector<std::string> inputs = {
      "",
      ",,,,",
      "\r\n\r\n\n",
      "\"",
      "\"\"\"\"",
      "Name:,O-Num:1,H-Num:,C_Num:,eMail:,",
      "Name:a,O-Num:1,H-Num:,C_Num:,eMail:a,b,",
      "Name:a,O-Num:1,H-Num:,C_Num:,eMail:a,,b",
      "\"Name:a\"\",O-Num:1,H-Num:,C_Num:,eMail:",
      "\"Name:\"\"\",O-Num:1,H-Num:,C_Num:,\"eMail:,\"",
      "\xEF\xBB\xBF\xC3",
      "\xEF\xBB\xBF\xC2\xBF\xC3\xBF",
      std::string("Name:a,O-Num:1,H-Num:,C_Num:,eMail:\0", 36),
      "Name:a,O-Num:1,H-Num:,C_Num:,eMail:" + std::string(300, ','),
      std::string("\x01\xFF\x00\x7F\x80\xF5\xF0", 7),
      std::string("\x45\x05", 2) + std::string(100, '\xFF'),
      "Name,Name\n",
      "Mobile\n1\n\n2,3\n",
      "Email,Home\n,\n a , 5 \n",
      "\xEF\xBB\xBF\"Cell\",\"\"\n1,,,x\n",
      "Home,5\nName:a,O-Num:1,H-Num:,C_Num:,eMail:\n",
  };
  std::string many;
  // Builds 150 lines whose office numbers run from 0 to 149.
  for (int i = 0; i < 150; ++i)
    many += "Name:n,O-Num:" + std::to_string(i) + ",H-Num:,C_Num:,eMail:\n";
  inputs.push_back(many);
  std::string garbage;
  // 131 is odd, so each run of 256 indices yields every byte value once. i=0 gives 7 and i=1 gives
  // 138, and the 4096 bytes hold each value 16 times.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
  inputs.push_back(garbage);
  return inputs;
}

TEST(FuzzCorpus, NastyInputsKeepTheInvariants) {
  for (const std::string& input : NastyInputs()) {
    // The entry functions take bytes and a length, so the string's storage is passed with its zero
    // bytes intact.
    const auto* data = reinterpret_cast<const uint8_t*>(input.data());
    EXPECT_EQ(fuzz::FuzzPhoneBookCsv(data, input.size()), 0);
    EXPECT_EQ(fuzz::FuzzFilterRules(data, input.size()), 0);
    EXPECT_EQ(fuzz::FuzzRingList(data, input.size()), 0);
  }
}

TEST(FuzzCorpus, SeedFilesOfTheFuzzers) {
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(MIVO_PAGES_FUZZ_CORPUS)) {
    const std::string input = mivo::testing::ReadWholeFile(entry.path().string());
    const auto* data = reinterpret_cast<const uint8_t*>(input.data());
    EXPECT_EQ(fuzz::FuzzPhoneBookCsv(data, input.size()), 0);
    EXPECT_EQ(fuzz::FuzzFilterRules(data, input.size()), 0);
    EXPECT_EQ(fuzz::FuzzRingList(data, input.size()), 0);
    ++seen;
  }
  // At least two seed files must be read, so an empty directory fails the test.
  EXPECT_GE(seen, 2);
}

}  // namespace
}  // namespace mivo::pages
