/*
 * Feeds hand-made edge-case inputs and every file in the fuzzers' seed folder through the two fuzz
 * entry functions, one for a single line and one for loading a whole text. Each input goes to both
 * entries, and each must return 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/fuzz/fuzz_entries.h"
#include "testsupport/temp_folder.h"

namespace mivo {
namespace {

// Nasty inputs run through the fuzz targets' entry functions; under the sanitizer
// build any read or write out of bounds fails the test, and a broken invariant of an
// entry aborts it.
std::vector<std::string> NastyInputs() {
  // Cases cover empty and separator-only text and embedded NULs. They also cover lines past the
  // 256-character cut, phone-book counts past the record limit or past any integer, malformed
  // addresses and list values, and bare security row names.
  std::vector<std::string> inputs = {
      "",
      "=",
      "#",
      "\r\r\r\n\n\n",
      std::string("\0\0\0", 3),
      std::string("VDPTTL=5\r\n\0Prof1_SSID=x\r\n", 25),
      "Prof1_SSID=" + std::string(300, 'x'),
      "Prof1_SSID=" + std::string(300, 'x') + "\r\nVDP=Enable\r\n",
      "PhBook_Count=9999\r\n",
      "PhBook_Count=99999999999999999999999\r\nPhBook_Name=a\r\n",
      "Prof1_IPaddress=....\r\nProf1_IPaddress=1.2.3.99999999999999999999\r\n",
      "Prof1_IPaddress=" + std::string(250, '.') + "\r\n",
      "NewFirmwareImageFilename=" + std::string(230, 'p') + "\r\n",
      // Too long for the slot; the cut ends in a blank.
      "Prof1_SSID=" + std::string(63, 'a') + " bbbb\r\nSpeedDial_Num1=" + std::string(63, '1') +
          "\t2\r\n",
      "Prof1_Modify=\r\nProf1_DataRate=/\r\nProf1_DataRate=5.5/11\r\n",
      std::string(256, '=') + "\r\n" + std::string(257, '#'),
      "WEPkey1=x\r\nAuthentication=LEAP\r\nSSID1=a\r\nSSIDType2=Any\r\n",
  };
  std::string garbage;
  // A fixed formula gives the same 4096 bytes on every run, so a failure can be repeated.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
  inputs.push_back(garbage);
  std::string manyRecords = "PhBook_Count=9999\r\n";
  // 120 complete records run past the hundred the phone book holds.
  for (int i = 0; i < 120; ++i) {
    manyRecords += "PhBook_Name=n\r\nPhBook_OfficeNum=1\r\nPhBook_HomeNum=2\r\n";
    manyRecords += "PhBook_CellNum=3\r\nPhBook_EmailAddr=e\r\n";
  }
  inputs.push_back(manyRecords);
  // The large inputs are 30719 bytes of repeated empty number lines padded with 'A', 30720 bytes
  // of one character with no line break, and 40000 line breaks with no text.
  std::string full;
  while (full.size() < 30719) full += "VDPTTL=\r\n";
  full.resize(30719, 'A');
  inputs.push_back(full);
  inputs.push_back(std::string(30720, 'B'));
  inputs.push_back(std::string(40000, '\n'));
  return inputs;
}

TEST(FuzzCorpus, ParserAndLoaderSurviveNastyInputs) {
  for (const std::string& input : NastyInputs()) {
    const auto* data = reinterpret_cast<const uint8_t*>(input.data());
    EXPECT_EQ(fuzz::FuzzConfigLine(data, input.size()), 0);
    EXPECT_EQ(fuzz::FuzzConfigLoad(data, input.size()), 0);
  }
}

TEST(FuzzCorpus, SeedFilesOfTheFuzzers) {
  int seen = 0;
  // The seed folder comes from a build definition; requiring at least two files keeps an empty
  // folder from passing unnoticed.
  for (const auto& entry : std::filesystem::directory_iterator(MIVO_SETTINGS_FUZZ_CORPUS)) {
    const std::string input = testsupport::ReadFile(entry.path().string());
    const auto* data = reinterpret_cast<const uint8_t*>(input.data());
    EXPECT_EQ(fuzz::FuzzConfigLine(data, input.size()), 0);
    EXPECT_EQ(fuzz::FuzzConfigLoad(data, input.size()), 0);
    ++seen;
  }
  EXPECT_GE(seen, 2);
}

}  // namespace
}  // namespace mivo
