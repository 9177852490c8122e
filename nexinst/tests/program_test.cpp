// The nexinst program run as the setup scripts run it, for what only the whole
// process shows: its exit status when the root is missing, malformed or cannot
// be written.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;
  std::string output;  // stdout and stderr
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/nexinst-program-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_work = pattern;
    m_root = m_work / "root";
    fs::create_directories(m_root / "program");
    std::error_code error;
    fs::create_hard_link(NEXINST_PROGRAM, m_root / "program/nexinst", error);
    if (error) fs::copy_file(NEXINST_PROGRAM, m_root / "program/nexinst");
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(m_work, error);
  }

  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(m_root / relative, std::ios::binary) << text;
  }
  std::string Read(const std::string& relative) {
    std::ifstream in(m_root / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs nexinst with `root` as NEXINST_ROOT; `limits` are shell commands run
  // first (ulimit, trap).
  ProgramRun Nexinst(const std::string& root, const std::string& arguments,
                     const std::string& limits = "") {
    const std::string command =
        "sh -c '" + limits + " NEXINST_ROOT=\"" + root + "\" NEXINST_WAIT_SCALE=0 exec \"" +
        (m_root / "program/nexinst").string() + "\" " + arguments + "' 2>&1 </dev/null";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return run;
  }

  fs::path m_work, m_root;
};

const char* const kOptions[] = {"-SetHarbekKey", "-RemoveINF",        "-Orvik.Ta",
                                "-LaunchApp x",  "-clearChkBoxZCSVC", ""};

TEST_F(ProgramTest, AMissingOrUnreadableRootGives255ForEveryOption) {
  std::ofstream(m_work / "a-file") << "not a folder";
  for (const fs::path& root : {m_work / "missing", m_work / "a-file"}) {
    for (const char* option : kOptions) {
      const ProgramRun run = Nexinst(root.string(), option);
      EXPECT_EQ(run.status, 255) << root << " " << option << ": " << run.output;
      EXPECT_NE(run.output.find(root.string()), std::string::npos) << run.output;
    }
  }
}

TEST_F(ProgramTest, ARegistryNestedTooDeeplyIsRefusedWithItsLine) {
  std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE";
  for (int level = 0; level < 50000; ++level) text += "\\k";
  Write("registry.reg", text + "]\n");
  const ProgramRun run = Nexinst(m_root.string(), "-SetHarbekKey");
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.output.find("registry.reg:3: key nested deeper than 512 levels"), std::string::npos)
      << run.output.substr(0, 500);
}

// Writing is made impossible with a file size limit of 0 (which holds for the
// superuser too); the registry stays as it was and no temporary file is left.
TEST_F(ProgramTest, ALostRegistryWriteFailsTheRun) {
  const std::string before = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"v\"=\"1\"\n\n";
  Write("registry.reg", before);
  const ProgramRun run = Nexinst(m_root.string(), "-SetHarbekKey", "trap \"\" XFSZ; ulimit -f 0;");
  EXPECT_EQ(run.status, 255) << run.output;
  EXPECT_NE(run.output.find("cannot write " + (m_root / "registry.reg").string()),
            std::string::npos)
      << run.output;
  EXPECT_EQ(Read("registry.reg"), before);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(m_root)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left.size(), 2u) << "program/ and registry.reg only; first: " << left[0];
}

}  // namespace
