// render, validate and the fleet form of plan, run as an administrator's script runs
// them, over files the test writes (and, for plan, a history the test fills through the
// store's own interface).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/temp_folder.h"

namespace mivo {
namespace {

using testsupport::ProgramRun;
using testsupport::ReadFile;

class FleetCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("MIVO_STATE_DIR", m_dir.Path("state").c_str(), 1);
    std::filesystem::create_directory(m_dir / "groups");
    Write("base.txt", "Prof1_Name=Office\r\nProf1_SSID=base-net\r\nProf1_TransmitPower=20\r\n");
    Write("groups/Lab.txt", "Prof1_TransmitPower=100\r\n");
  }
  void TearDown() override { unsetenv("MIVO_STATE_DIR"); }

  std::string Path(const std::string& name) const { return m_dir.Path(name); }
  std::string Write(const std::string& name, const std::string& text, mode_t mode = 0644) const {
    const std::string path = m_dir.Write(name, text);
    ::chmod(path.c_str(), mode);
    return path;
  }
  static mode_t Mode(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }

  // mivo-cli COMMAND with the fleet's options, then `extra`.
  ProgramRun Cli(const std::string& command, const std::vector<std::string>& extra = {},
                 bool secrets = false) const {
    std::vector<std::string> argv = {MIVO_CLI_PROGRAM, command,       "--inventory",
                                     Path("inv.csv"),  "--template",  Path("base.txt"),
                                     "--group-dir",    Path("groups")};
    if (secrets) argv.insert(argv.end(), {"--secrets", Path("fleet.secrets")});
    argv.insert(argv.end(), extra.begin(), extra.end());
    return testsupport::RunProgram(argv);
  }

 private:
  testsupport::TempFolder m_dir;
};

// Values of the security list in cells are secrets: the inventory that holds them must be
// its owner's only, and a file rendered from it is written for its owner only.
TEST_F(FleetCommandsTest, AnInventoryWithSecurityValuesIsTreatedAsASecretsFile) {
  Write("inv.csv", "MAC,Group,PhoneLockPW\r\n02:00:00:00:01:01,Lab,2468\r\n", 0644);
  for (const char* command : {"validate", "render"}) {
    SCOPED_TRACE(command);
    const ProgramRun refused =
        Cli(command, std::string(command) == "render" ? std::vector<std::string>{"020000000101"}
                                                      : std::vector<std::string>{});
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.err, "mivo-cli: inventory " + Path("inv.csv") +
                               ": it holds security settings (PhoneLockPW) and others than its "
                               "owner may read or write it (mode 0644); make it mode 0600, or "
                               "move them to the secrets file\n");
    EXPECT_EQ(refused.out, "");
  }
  ::chmod(Path("inv.csv").c_str(), 0600);
  EXPECT_EQ(Cli("validate").status, 0);
  // Written over an earlier file that others could read: the new one is the owner's only.
  const std::string out = Write("phone.txt", "old\r\n", 0644);
  const ProgramRun render = Cli("render", {"02:00:00:00:01:01", "-o", out});
  EXPECT_EQ(render.status, 0) << render.err;
  EXPECT_NE(ReadFile(out).find("PhoneLockPW=2468\r\n"), std::string::npos);
  EXPECT_EQ(Mode(out), 0600u);

  // Without security values the inventory may be shared, and so may the file.
  Write("inv.csv", "MAC,Group,PhoneLockPW,Prof1_SSID\r\n02:00:00:00:01:01,Lab,,lab\r\n", 0644);
  EXPECT_EQ(Cli("validate").status, 0);
  const std::string plain = Write("plain.txt", "old\r\n", 0644);
  EXPECT_EQ(Cli("render", {"02:00:00:00:01:01", "-o", plain}).status, 0);
  EXPECT_EQ(Mode(plain), 0644u);
}

// render MAC ends by that phone's file: another row's errors are counted, not its own.
TEST_F(FleetCommandsTest, RenderEndsByThePhonesOwnRowAndFile) {
  const std::string header = "MAC,Group,Prof1_TransmitPower\r\n";
  const std::string good = "02:00:00:00:01:01,Lab,\r\n";
  struct Case {
    const char* what;
    std::string inventory;
    int status;
    std::string err;
  };
  const std::string inv = Path("inv.csv");
  const Case cases[] = {
      {"a bad value in another row", header + good + "02:00:00:00:01:02,,500\r\n", 0,
       "mivo-cli: " + inv + ": 1 error in another row (validate lists them)\n"},
      {"a bad MAC in another row", header + good + "02:00,,5\r\n", 0,
       "mivo-cli: " + inv + ": 1 error in another row (validate lists them)\n"},
      {"another row's group template missing", header + good + "02:00:00:00:01:02,Desk,\r\n", 0,
       ""},
      {"a bad value in its own row", header + "02:00:00:00:01:01,Lab,500\r\n", 1,
       inv + ":2: column Prof1_TransmitPower: Setting value is not available.\n"},
      {"its MAC in two rows", header + good + "020000000101,,\r\n", 1,
       inv + ":3: MAC 02:00:00:00:01:01: also in row 2\n"},
      {"an unknown column", "MAC,Colour\r\n02:00:00:00:01:01,red\r\n", 1,
       inv + ":1: column Colour: unknown column (neither MAC, Group, PhoneBook, RingList nor a "
             "setting)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("inv.csv", c.inventory);
    const ProgramRun render = Cli("render", {"02:00:00:00:01:01"});
    EXPECT_EQ(render.status, c.status);
    EXPECT_EQ(render.err, c.err);
    EXPECT_EQ(render.out.empty(), c.status != 0) << render.out;
  }
}

// A secrets section for no phone is a typing error: validate and render say so, and a
// group's section reaches its phones whatever the case of its name.
TEST_F(FleetCommandsTest, SecretsSectionsMatchGroupsIgnoringCaseAndNoneIsLeftOver) {
  Write("inv.csv", "MAC,Group\r\n02:00:00:00:01:01,Lab\r\n");
  Write("fleet.secrets", "PhoneLockPW=1357\n[group lab]\nPhoneLockPW=2468\n", 0600);
  const ProgramRun lab = Cli("render", {"02:00:00:00:01:01"}, true);
  EXPECT_EQ(lab.status, 0) << lab.err;
  EXPECT_NE(lab.out.find("PhoneLockPW=2468\r\n"), std::string::npos) << lab.out;

  Write("fleet.secrets", "PhoneLockPW=1357\n[02:00:00:00:01:09]\nPhoneLockPW=2468\n", 0600);
  const std::string error = Path("fleet.secrets") +
                            ":2: section [02:00:00:00:01:09]: no phone of the inventory has this "
                            "MAC address\n";
  const ProgramRun validate = Cli("validate", {}, true);
  EXPECT_EQ(validate.status, 1);
  EXPECT_EQ(validate.err, error);
  const ProgramRun render = Cli("render", {"02:00:00:00:01:01"}, true);
  EXPECT_EQ(render.status, 1);
  EXPECT_EQ(render.err, error);
  EXPECT_EQ(render.out, "");
}

}  // namespace
}  // namespace mivo
