/*
 * Tests RootHost against a fresh mkdtemp folder per test, removed in TearDown. Open passes a
 * wait_scale of 0, so pauses return at once. The tests cover case-insensitive path resolution and
 * the refusal of malformed machine files and of a WindowsDirectory outside the root. They also
 * check that registry changes are written to registry.reg, that file operations stay within the
 * root, that links planted at temporary names do not redirect writes, that pauses scaled to
 * nothing still move the clock, and that real child processes run. Tests that need a target
 * outside the root make a sibling "-outside" or "-victim" path and remove it themselves.
 */
#include "root_host.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace nexinst {
namespace {

namespace fs = std::filesystem;

class RootHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/nexinst-root-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
  }
  void TearDown() override { fs::remove_all(m_root); }

  // Makes any missing parent folders first, so tests can write nested paths like
  // Windows/inf/own.inf in one call.
  void Write(const std::string& relative, const std::string& text) {
    fs::create_directories((m_root / relative).parent_path());
    std::ofstream(m_root / relative) << text;
  }
  std::unique_ptr<RootHost> Open(std::string* error) {
    return RootHost::Open({m_root.string(), (m_root / "program/nexinst").string(), 0.0}, error);
  }

  fs::path m_root;
};

TEST_F(RootHostTest, ResolvesPathsIgnoringCaseAndBackslashes) {
  Write("Windows/inf/Oem1.PNF", "x");
  std::string root = m_root.string();
  // Backslashes become '/', and each existing component takes its on-disk case: WINDOWS becomes
  // Windows, INF becomes inf and oem1.pnf becomes Oem1.PNF.
  EXPECT_EQ(ResolvePathNoCase(root + "\\WINDOWS\\INF\\oem1.pnf"), root + "/Windows/inf/Oem1.PNF");
  // The existing parents take their disk case (INF becomes inf), while the missing file name is
  // kept as written.
  EXPECT_EQ(ResolvePathNoCase(root + "/Windows/INF/missing.inf"),
            root + "/Windows/inf/missing.inf");
}

TEST_F(RootHostTest, RefusesAMalformedRootAndChangesNothing) {
  struct Case {
    const char* file;
    const char* text;
    const char* error_part;
  };
  const Case cases[] = {
      {"registry.reg", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:1\n", "registry.reg:3:"},
      {"system.ini", "[System]\nFamily=OS/2\n", "Family"},
      {"system.ini", "[System]\nDefaultLangID=0x10000\n", "DefaultLangID"},
  };
  for (const Case& c : cases) {
    // Both files are removed first, so each case has only its own bad file in the root.
    fs::remove(m_root / "registry.reg");
    fs::remove(m_root / "system.ini");
    Write(c.file, c.text);
    std::string error;
    EXPECT_EQ(Open(&error), nullptr) << c.text;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  }
}

TEST_F(RootHostTest, StoresEveryRegistryChangeAndReadsSystemFacts) {
  // Lowercase section and key names show that they are matched ignoring case. Version=4.10 gives
  // minor 10. The relative WindowsDirectory "WIN\" is resolved against the root and loses its
  // trailing separator, giving <root>/WIN.
  Write("system.ini",
        "[system]\nfamily=9x\nversion=4.10\ndefaultlangid=0x0C0C\nWindowsDirectory=WIN\\\n");
  std::string error;
  std::unique_ptr<RootHost> host = Open(&error);
  ASSERT_TRUE(host) << error;
  EXPECT_EQ(host->System().family, WindowsFamily::k9x);
  EXPECT_EQ(host->System().minor, 10);
  EXPECT_EQ(host->System().default_lang_id, 0x0C0C);
  EXPECT_EQ(host->WindowsDirectory(), m_root.string() + "/WIN");
  ASSERT_TRUE(host->registry().CreateKey("SOFTWARE\\Trevo"));
  ASSERT_TRUE(
      host->registry().SetValue("SOFTWARE\\Trevo", "NetBand", RegValue::FixedString("12", 4)));
  // The change is already on disk with no explicit save, and FixedString("12", 4) is written as
  // hex(1):31,32,00,00.
  std::ifstream in(m_root / "registry.reg");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(
      text,
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trevo]\n\"NetBand\"=hex(1):31,32,00,00\n\n");
}

TEST_F(RootHostTest, RefusesAWindowsDirectoryOutsideTheRoot) {
  fs::create_directories(m_root / "Windows");
  const std::string root = m_root.string();
  // The refused forms are a plain "..", a ".." climbing out through backslashes, an absolute path
  // elsewhere, and an absolute path through the root's parent.
  const std::string outside[] = {"../outside", "Windows\\..\\..\\outside", "/etc",
                                 root + "/../outside"};
  for (const std::string& dir : outside) {
    Write("system.ini", "[System]\nWindowsDirectory=" + dir + "\n");
    std::string error;
    EXPECT_EQ(Open(&error), nullptr) << dir;
    EXPECT_NE(error.find("outside the root"), std::string::npos) << error;
  }
  // A ".." that comes back inside the root, and an absolute path inside it, are accepted.
  for (const std::string& dir : {std::string("Windows/../Windows"), root + "/Windows"}) {
    Write("system.ini", "[System]\nWindowsDirectory=" + dir + "\n");
    std::string error;
    EXPECT_NE(Open(&error), nullptr) << dir << ": " << error;
  }
}

// The root's own files are refused like malformed ones when a link leads them
// outside the root or they are no regular file; a link that stays inside is read.
TEST_F(RootHostTest, RefusesMachineFilesOutsideTheRootOrNotRegular) {
  const fs::path outside = m_root.string() + "-outside";
  fs::create_directories(outside);
  std::ofstream(outside / "registry.reg") << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Outside]\n";
  std::ofstream(outside / "any.ini") << "[System]\nFamily=NT\n";
  std::ofstream(m_root / "inside.reg") << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Inside]\n";
  fs::create_directories(m_root / "folder");
  mkfifo((m_root / "fifo").c_str(), 0600);
  struct Case {
    const char* file;
    fs::path target;
    const char* error_part;  // nullptr: opens
  };
  // The cases cover absolute and relative links outside the root, including /dev/zero, which is
  // refused as outside. A fifo and a folder inside the root are refused as not regular. A link to
  // inside.reg is read, and a dangling link to a missing file inside the root opens as if
  // registry.reg were missing.
  const Case cases[] = {
      {"registry.reg", outside / "registry.reg", "leads outside the root"},
      {"registry.reg", "../" + outside.filename().string() + "/registry.reg",
       "leads outside the root"},
      {"system.ini", outside / "any.ini", "leads outside the root"},
      {"services.ini", outside / "any.ini", "leads outside the root"},
      {"registry.reg", "/dev/zero", "leads outside the root"},
      {"registry.reg", m_root / "fifo", "not a regular file"},
      {"system.ini", m_root / "folder", "not a regular file"},
      {"registry.reg", "inside.reg", nullptr},
      {"registry.reg", m_root / "missing.reg", nullptr},
  };
  for (const Case& c : cases) {
    fs::remove(m_root / c.file);
    fs::create_symlink(c.target, m_root / c.file);
    std::string error;
    std::unique_ptr<RootHost> host = Open(&error);
    if (c.error_part) {
      EXPECT_EQ(host, nullptr) << c.file << " -> " << c.target;
      EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    } else {
      ASSERT_NE(host, nullptr) << c.target << ": " << error;
      // The Inside key exists only in the case whose link leads to inside.reg.
      EXPECT_EQ(host->registry().KeyExists("Inside"), c.target == "inside.reg");
    }
    fs::remove(m_root / c.file);
  }
  EXPECT_FALSE(fs::exists(m_root / "registry.reg"));
  fs::remove_all(outside);
}

// Paths that come from the registry or install.ini cannot reach files outside
// the root, through ".." or a link.
TEST_F(RootHostTest, FileOperationsStayInsideTheRoot) {
  const fs::path outside = m_root.string() + "-outside";
  fs::create_directories(outside);
  std::ofstream(outside / "victim.inf") << "[Version]\n";
  fs::create_directories(m_root / "Windows");
  fs::create_directory_symlink(outside, m_root / "Windows/linked");
  Write("Windows/inf/own.inf", "x");
  std::string error;
  std::unique_ptr<RootHost> host = Open(&error);
  ASSERT_TRUE(host) << error;
  const std::string root = m_root.string();
  // Three ways out: the root's parent through "..", an absolute path, and the Windows/linked
  // directory link, which lies inside the root but leads outside.
  for (const std::string& path :
       {root + "/../" + outside.filename().string() + "/victim.inf",
        outside.string() + "/victim.inf", root + "/Windows/linked/victim.inf"}) {
    EXPECT_FALSE(host->FileExists(path)) << path;
    EXPECT_FALSE(host->FileSize(path)) << path;
    EXPECT_FALSE(host->ReadFileStart(path, 10)) << path;
    // A refused path reads like a missing file, so the profile lookup gives an empty string.
    EXPECT_EQ(host->ReadProfileString(path, "Version", "x"), "") << path;
    EXPECT_FALSE(host->DeleteFile(path)) << path;
  }
  EXPECT_TRUE(host->ListFiles(root + "/Windows/linked", "inf").empty());
  EXPECT_TRUE(host->ListFiles(root + "/../" + outside.filename().string(), "inf").empty());
  // The outside file must survive every DeleteFile attempt above.
  EXPECT_TRUE(fs::exists(outside / "victim.inf"));
  // A ".." that stays inside the root is allowed, so this delete succeeds.
  EXPECT_TRUE(host->DeleteFile(root + "/Windows/../Windows/inf/own.inf"));
  fs::remove_all(outside);
}

// A link planted at a temporary name beside registry.reg or services.ini does
// not redirect the write.
TEST_F(RootHostTest, WritesThroughFilesOfItsOwnMaking) {
  const fs::path victim = m_root.string() + "-victim";
  std::ofstream(victim) << "untouched";
  // services.ini is given a WZCSVC entry so that SetServiceStartType has something to change and
  // rewrites that file too.
  Write("services.ini", "[ServiceManager]\nLocked=0\n[WZCSVC]\nState=4\nStartType=2\n");
  for (const char* name : {"registry.reg.tmp", "services.ini.tmp"}) {
    fs::create_symlink(victim, m_root / name);
  }
  std::string error;
  std::unique_ptr<RootHost> host = Open(&error);
  ASSERT_TRUE(host) << error;
  ASSERT_TRUE(host->registry().CreateKey("SOFTWARE\\Trevo"));
  ASSERT_TRUE(host->SetServiceStartType("WZCSVC", 3));
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "untouched");
  // symlink_status checks the names themselves, so both must now be regular files and not links.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_root / "registry.reg")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_root / "services.ini")));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(m_root)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // Only these four names may remain: the planted .tmp links are still listed, and no other file
  // is left behind.
  EXPECT_EQ(names, (std::vector<std::string>{"registry.reg", "registry.reg.tmp", "services.ini",
                                             "services.ini.tmp"}));
  fs::remove(victim);
}

TEST_F(RootHostTest, ScaledPausesStillAdvanceTheClock) {
  std::string error;
  std::unique_ptr<RootHost> host = Open(&error);
  ASSERT_TRUE(host);
  int64_t before = host->TickMs();
  host->Pause(50000);
  // With a wait_scale of 0 the 50-second pause passes almost at once, but TickMs still moves by at
  // least 50000. The 55000 bound allows up to 5 s of real time.
  EXPECT_GE(host->TickMs() - before, 50000);
  EXPECT_LT(host->TickMs() - before, 55000);
}

TEST_F(RootHostTest, RunsProgramsAndReportsTheirExitCodes) {
  std::string error;
  std::unique_ptr<RootHost> host = Open(&error);
  ASSERT_TRUE(host);
  std::optional<ProcessId> quick = host->Start("sh -c \"exit 7\"", /*hidden=*/true);
  ASSERT_TRUE(quick);
  EXPECT_TRUE(host->WaitForExit(*quick, 10000));
  EXPECT_EQ(host->ExitCode(*quick), 7u);

  std::optional<ProcessId> slow = host->Start("sleep 30", /*hidden=*/true);
  ASSERT_TRUE(slow);
  // A 20 ms wait on a 30-second sleep times out, and ExitCode reports kStillActive while the
  // process runs.
  EXPECT_FALSE(host->WaitForExit(*slow, 20));
  EXPECT_EQ(host->ExitCode(*slow), kStillActive);
  kill(*slow, SIGKILL);
  // After SIGKILL the wait succeeds, so the killed process is reaped.
  EXPECT_TRUE(host->WaitForExit(*slow, 10000));

  // An unknown program, a quoted path to a missing file and a blank command line each make Start
  // return nullopt, not a process id.
  EXPECT_FALSE(host->Start("no-such-program-here /x", true));
  EXPECT_FALSE(host->Start("\"" + m_root.string() + "/missing.exe\"", true));
  EXPECT_FALSE(host->Start("   ", true));
}

}  // namespace
}  // namespace nexinst
