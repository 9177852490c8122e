// mivo-cli as administrators expect a Linux tool to behave in their scripts: the password
// from a file, the environment or standard input, and never on the process list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/phonesim_process.h"
#include "testsupport/temp_folder.h"

namespace {

using mivo::testsupport::ChildProcess;
using mivo::testsupport::PhonesimProcess;
using mivo::testsupport::ReadFile;
using mivo::testsupport::RunShell;
using mivo::testsupport::TempFolder;

const std::string kCli = MIVO_CLI_PROGRAM;
const std::string kPhonesim = PHONESIM_PROGRAM;
// The Admin password of a machine without a stored one.
constexpr const char* kAdminPassword = "tarbu";

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// A TFTP port of this test process: tests run side by side, each in its own process.
std::string TftpPort(int index) { return std::to_string(40000 + (::getpid() % 5000) * 4 + index); }

class ToolHabits : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return m_folder.Path(name); }
  std::string Write(const std::string& name, const std::string& text, mode_t mode = 0600) const {
    const std::string path = m_folder.Write(name, text);
    ::chmod(path.c_str(), mode);
    return path;
  }

  // `mivo-cli ARGUMENTS` by sh, with the assignments `environment` added to an environment
  // without MIVO_PASSWORD and NO_COLOR, standard input from `input`, and an Admin password
  // store that does not exist. `tag` names the files of its output.
  CliRun Cli(const std::string& arguments, const std::string& environment = "",
             const std::string& input = "/dev/null", const std::string& tag = "run") const {
    const std::string out = Path(tag + ".out");
    const std::string err = Path(tag + ".err");
    CliRun run;
    run.status = RunShell(Command(arguments, environment) + " <'" + input + "' >'" + out + "' 2>'" +
                          err + "'");
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
  }

  // The shell command of Cli; with `watchdog`, mivo-cli runs under timeout(1), else the
  // shell becomes mivo-cli itself.
  std::string Command(const std::string& arguments, const std::string& environment,
                      bool watchdog = true) const {
    return "exec env -u MIVO_PASSWORD -u NO_COLOR MIVO_ADMIN_STORE='" + Path("no-store") + "' " +
           environment + (watchdog ? " timeout 60 '" : " '") + kCli + "' " + arguments;
  }

  static std::string Endpoints(const PhonesimProcess& phone, int index) {
    return " --phone 127.0.0.1 --phone-port " + std::to_string(phone.Port()) + " --tftp-port " +
           TftpPort(index);
  }

  // phonesim for the index-th run of a test, sending to that run's TFTP port.
  static std::unique_ptr<PhonesimProcess> StartPhone(int index,
                                                     std::vector<std::string> options = {}) {
    options.insert(options.begin(), {"--tftp-port", TftpPort(index)});
    auto phone = std::make_unique<PhonesimProcess>(kPhonesim, options);
    EXPECT_NE(phone->Port(), 0) << phone->FirstLine();
    return phone;
  }

 private:
  TempFolder m_folder;
};

// The Admin password is checked against the store before anything is sent, so no phone
// is needed: status 5 says the password was wrong, status 4 (the refused connection to
// port 1 that follows) that it was right.
TEST_F(ToolHabits, PasswordComesFromTheFirstSourceGiven) {
  const std::string good = Write("good", std::string(kAdminPassword) + "\r\nsecond line\n");
  const std::string wrong = Write("wrong", "tarbu2\n");
  const std::string shared = Write("shared", std::string(kAdminPassword) + "\n", 0640);
  const std::string stdinGood = Write("stdin-good", std::string(kAdminPassword) + "\n");
  const std::string stdinEmpty = Write("stdin-empty", "");
  const std::string fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string nowhere = " --phone 127.0.0.1 --phone-port 1 --tftp-port 1";

  const struct {
    std::string arguments;
    std::string environment;
    std::string input;
    int status;
    const char* err;
  } cases[] = {
      {"info --password-file '" + good + "'", "", "/dev/null", 4, "refused"},
      {"info --password-file '" + wrong + "'", "", "/dev/null", 5, "Invalid password."},
      {"info", "MIVO_PASSWORD=tarbu", "/dev/null", 4, "refused"},
      {"info", "MIVO_PASSWORD=tarbu2", "/dev/null", 5, "Invalid password."},
      {"info", "", "/dev/null", 5, "Invalid password."},
      {"info --password -", "", stdinGood, 4, "refused"},
      {"info --password -", "", stdinEmpty, 3, "standard input ended before a password line"},
      // The options win over the environment.
      {"info --password tarbu", "MIVO_PASSWORD=tarbu2", "/dev/null", 4, "refused"},
      {"info --password-file '" + good + "'", "MIVO_PASSWORD=tarbu2", "/dev/null", 4, "refused"},
      {"info --password -", "MIVO_PASSWORD=tarbu2", stdinGood, 4, "refused"},
      // Files refused before anything else happens.
      {"info --password-file '" + shared + "'", "", "/dev/null", 3,
       "readable by others than its owner (mode 0640)"},
      {"info --password-file '" + fifo + "'", "", "/dev/null", 3, "not a regular file"},
      {"info --password-file '" + Path("missing") + "'", "", "/dev/null", 3,
       "No such file or directory"},
      {"factory-reset --password-file '" + shared + "'", "", "/dev/null", 3, "readable by others"},
      {"connect --password-file '" + shared + "'", "", "/dev/null", 3, "readable by others"},
      {"info --password tarbu --password-file '" + good + "'", "", "/dev/null", 2,
       "--password excludes --password-file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment + " " + c.arguments + " <" + c.input);
    const CliRun run = Cli(c.arguments + nowhere, c.environment, c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

// An export that runs for seconds (the phone's pauses), its command line read meanwhile:
// the password shows there only when given as --password X.
TEST_F(ToolHabits, PasswordIsNotOnTheCommandLineOfARunningExport) {
  const std::string password = "Pa55-cmdline";
  ASSERT_EQ(RunShell("'" + kCli + "' defaults -o '" + Path("cfg.txt") + "'"), 0);
  const std::string file = Write("password", password + "\n");
  const std::string input = Write("input", password + "\n");
  const struct {
    std::string options;
    std::string environment;
    std::string input;
    bool shown;
  } cases[] = {
      {"--password-file '" + file + "'", "", "/dev/null", false},
      {"", "MIVO_PASSWORD=" + password, "/dev/null", false},
      {"--password -", "", input, false},
      {"--password " + password, "", "/dev/null", true},
  };
  struct Running {
    std::unique_ptr<PhonesimProcess> phone;
    std::unique_ptr<ChildProcess> cli;
  };
  std::vector<Running> runs;
  for (const auto& c : cases) {
    const int index = static_cast<int>(runs.size());
    Running run;
    run.phone = StartPhone(index, {"--user-password", password});
    // exec: the shell becomes mivo-cli, so the child's pid is mivo-cli's.
    run.cli = std::make_unique<ChildProcess>(
        std::vector<std::string>{"sh", "-c",
                                 Command("export '" + Path("cfg.txt") + "' --yes --user user " +
                                             c.options + Endpoints(*run.phone, index),
                                         c.environment, false) +
                                     " <'" + c.input + "'"});
    runs.push_back(std::move(run));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].environment + " " + cases[i].options);
    const std::string proc = "/proc/" + std::to_string(runs[i].cli->pid()) + "/cmdline";
    // Once the command line starts with mivo-cli, the shell and env have gone; a command
    // line read after the exit would be empty, so this also proves mivo-cli was running.
    std::string cmdline;
    ASSERT_TRUE(mivo::testsupport::WaitUntil([&] {
      cmdline = ReadFile(proc);
      return cmdline.rfind(kCli + '\0', 0) == 0;
    })) << cmdline;
    EXPECT_NE(cmdline.find("export"), std::string::npos);
    EXPECT_EQ(cmdline.find(password) != std::string::npos, cases[i].shown) << cmdline;
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].environment + " " + cases[i].options);
    // The phone took the password: the export went through.
    EXPECT_EQ(runs[i].cli->Wait(), 0);
  }
}

}  // namespace
