/*
 * Checks the settings store and the state file it is saved to. Apply takes CRLF "Name=Value"
 * lines, applies those it accepts and returns the rest as written. ConfigurationText is the text
 * an import sends, StateText and LoadState round-trip every setting, and Reset brings back the
 * defaults. SaveStateFile and LoadStateFile write and read that state text, handle only regular
 * files up to kMaxStateFileSize, and write through a temporary file of their own.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "mivo_settings_store.h"
#include "state_file.h"

namespace phonesim {
namespace {

// Rejected here: an unknown name, an out-of-range VDPTTL, an empty value, a line with no '=', and
// a second phone-book name beyond PhBook_Count=1; the comment line is neither applied nor
// returned.
TEST(MivoSettingsStore, AcceptsGoodLinesAndReturnsTheRejectedOnes) {
  MivoSettingsStore store;
  const auto rejected = store.Apply(
      "# from the utility\r\n"
      "Prof1_SSID = Office Net \r\n"
      "Bogus=1\r\n"
      "VDPTTL=256\r\n"
      "VDPtransmitInterval=\r\n"
      "no equal sign\r\n"
      "prof2_datarate=auto\r\n"
      "Prof3_Authentication=AKM\r\n"
      "PhBook_Count=1\r\n"
      "PhBook_Name=Ann\r\nPhBook_OfficeNum=1\r\nPhBook_HomeNum=2\r\nPhBook_CellNum=3\r\n"
      "PhBook_EmailAddr=a@b\r\n"
      "PhBook_Name=Bob\r\n");
  EXPECT_EQ(rejected, (std::vector<std::string>{"Bogus=1", "VDPTTL=256", "VDPtransmitInterval=",
                                                "no equal sign", "PhBook_Name=Bob"}));
  // Spaces around the value are trimmed.
  EXPECT_EQ(store.Value("Prof1_SSID"), "Office Net");
  // The name matches regardless of case and comes back in the store's spelling, and the value is
  // stored as "Auto".
  EXPECT_EQ(store.Value("Prof2_DataRate"), "Auto");
  EXPECT_EQ(store.Value("Prof3_Authentication"), "AKM");
  EXPECT_EQ(store.Value("VDPTTL"), "180") << "a refused value leaves the old one";
  EXPECT_EQ(store.Value("PhBook_Name"), "Ann");
  // An unknown name reads as "".
  EXPECT_EQ(store.Value("NoSuchName"), "");

  const std::string text = store.ConfigurationText();
  // The configuration starts with the profile 1 rows.
  EXPECT_EQ(text.rfind("Prof1_Name=Profile1\r\nProf1_Modify=Enable\r\n", 0), 0u);
  EXPECT_NE(text.find("\r\nProf1_SSID=Office Net\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nPhBook_Count=1\r\nPhBook_Name=Ann\r\n"), std::string::npos);
  EXPECT_EQ(text.find("Bob"), std::string::npos);
}

TEST(MivoSettingsStore, StateKeepsEverySettingAndResetRestoresDefaults) {
  MivoSettingsStore store;
  const std::string defaults = store.StateText();
  // StateText carries security rows too.
  EXPECT_NE(defaults.find("Prof1_LEAPpassword="), std::string::npos) << "security rows too";
  store.Apply(
      "Prof4_WEPkey2=0123456789\r\nPhoneLockPW=1234\r\nPhBook_Count=2\r\n"
      "PhBook_Name=A\r\nPhBook_OfficeNum=\r\nPhBook_HomeNum=\r\nPhBook_CellNum=\r\n"
      "PhBook_EmailAddr=\r\nPhBook_Name=B\r\n");
  const std::string changed = store.StateText();
  ASSERT_NE(changed, defaults);

  MivoSettingsStore restored;
  std::string error;
  // A fresh store loaded from the text gives back the same text, character for character.
  ASSERT_TRUE(restored.LoadState(changed, error)) << error;
  EXPECT_EQ(restored.StateText(), changed);
  EXPECT_EQ(restored.Value("PhoneLockPW"), "1234");

  // One invalid line fails the load, and the error is that line.
  EXPECT_FALSE(restored.LoadState("VDPTTL=999\r\n", error));
  EXPECT_EQ(error, "VDPTTL=999");

  store.Reset();
  EXPECT_EQ(store.StateText(), defaults);
}

// Reads the whole file as bytes; a missing file gives "".
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A link planted where a fixed temporary name would be must not redirect the
// write: the state file is written through a file of its own making.
TEST(StateFile, SaveIgnoresALinkPlantedBesideTheFile) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the Xs in place, so pattern becomes the new directory's path.
  char pattern[] = "/tmp/phonesim-state-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const fs::path state = dir / "phone.txt";
  const fs::path victim = dir / "victim";
  std::ofstream(victim) << "untouched";
  // The link sits at the state path plus ".tmp".
  fs::create_symlink(victim, dir / "phone.txt.tmp");

  MivoSettingsStore store;
  store.Apply("Prof1_Name=Saved\r\n");
  std::string error;
  ASSERT_TRUE(SaveStateFile(state.string(), store, error)) << error;
  EXPECT_EQ(ReadAll(victim), "untouched");
  // symlink_status checks the path itself, so a link to a regular file would fail this.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(state)));
  EXPECT_TRUE(ReadAll(state) == store.StateText());
  // Saving again replaces the file and leaves no temporary file behind.
  ASSERT_TRUE(SaveStateFile(state.string(), store, error)) << error;
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++entries;
  // The second save leaves no temporary file behind.
  EXPECT_EQ(entries, 3u) << "phone.txt, the planted link and its target";
  fs::remove_all(dir);
}

// Only a regular file of at most 1 MiB is read as the state; devices that never end
// (/dev/zero, /dev/full) and FIFOs are refused at once, and nothing replaces them.
TEST(StateFile, ReadsAndWritesOnlyRegularFiles) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/phonesim-state-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // One byte over the limit.
  std::ofstream(dir / "large.txt") << std::string(kMaxStateFileSize + 1, '#');
  MivoSettingsStore store;
  std::string error;
  // Devices, a FIFO, a directory and an oversized file are all refused.
  for (const std::string& path :
       {std::string("/dev/zero"), std::string("/dev/full"), (dir / "fifo").string(), dir.string(),
        (dir / "large.txt").string()}) {
    error.clear();
    EXPECT_FALSE(LoadStateFile(path, store, error)) << path;
    EXPECT_NE(error.find("cannot read the state file " + path), std::string::npos) << error;
  }
  // A missing state file is not an error.
  EXPECT_TRUE(LoadStateFile((dir / "missing.txt").string(), store, error)) << error;

  store.Apply("Prof1_Name=Saved\r\n");
  for (const std::string& path : {std::string("/dev/full"), (dir / "fifo").string()}) {
    error.clear();
    EXPECT_FALSE(SaveStateFile(path, store, error)) << path;
    EXPECT_EQ(error, "cannot write the state file " + path + ": it is not a regular file");
  }
  // A refused save leaves the FIFO in place.
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  // A place where no file can be made is reported too.
  const std::string nowhere = (dir / "large.txt" / "state.txt").string();
  EXPECT_FALSE(SaveStateFile(nowhere, store, error));
  EXPECT_NE(error.find("cannot create a temporary file beside the state file " + nowhere),
            std::string::npos)
      << error;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace phonesim
