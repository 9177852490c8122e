// mivo-cli as administrators expect a Linux tool to behave in their scripts: the password
// from a file, the environment or standard input, and never on the process list; JSON that
// an independent reader (Qt's) takes; no progress bar where nobody watches a terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "settings/phone_settings.h"
#include "testsupport/child_process.h"
#include "testsupport/phonesim_process.h"
#include "testsupport/temp_folder.h"
#include "testsupport/udp_port.h"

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

// The TFTP port of the index-th run of this test process, reserved for it: tests run side
// by side.
std::string TftpPort(int index) {
  static std::mutex mutex;
  static std::map<int, std::string> ports;
  const std::lock_guard<std::mutex> lock(mutex);
  std::string& port = ports[index];
  if (port.empty()) port = std::to_string(mivo::testsupport::ReserveUdpPort());
  return port;
}

// `command` run by sh with its standard input, output and error on a new terminal; the
// status and everything written there.
CliRun RunOnTerminal(const std::string& command) {
  CliRun run;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) return run;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got > 0) {
      run.out.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program and its children have closed the terminal
    }
  }
  ::close(master);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

QJsonObject ParseJson(const std::string& text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                   << text;
  EXPECT_TRUE(document.isObject()) << text;
  EXPECT_EQ(document.object().value("format").toInt(), 1) << text;
  return document.object();
}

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
    return "exec env -u MIVO_PASSWORD -u NO_COLOR MIVO_ADMIN_STORE='" + Path("no-store") +
           "' MIVO_STATE_DIR='" + Path("state") + "' " + environment +
           (watchdog ? " timeout 60 '" : " '") + kCli + "' " + arguments;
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

TEST_F(ToolHabits, ImportAndInfoPrintJsonThatAReaderTakes) {
  // A phone whose texts hold Latin-1 characters, a quote and two phone book entries.
  ASSERT_EQ(RunShell("'" + kCli + "' defaults -o '" + Path("defaults.txt") + "'"), 0);
  std::string state = ReadFile(Path("defaults.txt"));
  const auto replace = [&state](const std::string& name, const std::string& value) {
    const std::size_t at = state.find(name + "=");
    ASSERT_NE(at, std::string::npos) << name;
    state.replace(at, state.find("\r\n", at) - at, name + "=" + value);
  };
  replace("Prof1_SSID", "B\xFCro");
  replace("NetworkProfileActive", "Prof1");
  replace("PhBook_Count", "2");
  state +=
      "PhBook_Name=M\xFCller\r\nPhBook_OfficeNum=101\r\nPhBook_HomeNum=\r\nPhBook_CellNum=0170\r\n"
      "PhBook_EmailAddr=m@example.org\r\nPhBook_Name=Desk \"A\"\r\nPhBook_OfficeNum=102\r\n"
      "PhBook_HomeNum=\r\nPhBook_CellNum=\r\nPhBook_EmailAddr=\r\n";
  const std::string importState = Write("import-state.txt", state);
  const std::string infoState = Write("info-state.txt", state);

  auto importPhone = StartPhone(0, {"--state", importState});
  auto infoPhone = StartPhone(1, {"--state", infoState});
  auto imported = std::async(std::launch::async, [&] {
    return Cli(
        "import --json -o '" + Path("back.txt") + "' --password tarbu" + Endpoints(*importPhone, 0),
        "", "/dev/null", "import");
  });
  auto info = std::async(std::launch::async, [&] {
    return Cli("info --json --password tarbu" + Endpoints(*infoPhone, 1), "", "/dev/null", "info");
  });

  const CliRun importRun = imported.get();
  ASSERT_EQ(importRun.status, 0) << importRun.err;
  const QJsonObject document = ParseJson(importRun.out);
  const QJsonObject settings = document.value("settings").toObject();
  EXPECT_EQ(settings.value("Prof1_SSID").toString(), QString::fromUtf8("B\xC3\xBCro"));
  // The settings are those of the file Save wrote: every line before the phone book.
  const std::string back = ReadFile(Path("back.txt"));
  int lines = 0;
  for (std::size_t at = 0; back.compare(at, 13, "PhBook_Count=") != 0; ++lines) {
    const std::size_t equals = back.find('=', at);
    const std::size_t end = back.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const QString name = QString::fromLatin1(back.substr(at, equals - at));
    EXPECT_EQ(settings.value(name).toString(),
              QString::fromLatin1(back.substr(equals + 1, end - equals - 1)))
        << name.toStdString();
    at = end + 2;
  }
  EXPECT_EQ(settings.size(), lines);
  for (const QString& name : settings.keys()) {
    EXPECT_FALSE(mivo::PhoneSettings::IsSecuritySetting(name.toStdString())) << name.toStdString();
  }
  const QJsonArray phoneBook = document.value("phone_book").toArray();
  ASSERT_EQ(phoneBook.size(), 2);
  EXPECT_EQ(phoneBook[0].toObject().value("name").toString(), QString::fromUtf8("M\xC3\xBCller"));
  EXPECT_EQ(phoneBook[0].toObject().value("cell_number").toString(), "0170");
  EXPECT_EQ(phoneBook[0].toObject().value("email_address").toString(), "m@example.org");
  EXPECT_EQ(phoneBook[1].toObject().value("name").toString(), "Desk \"A\"");
  EXPECT_EQ(phoneBook[1].toObject().value("office_number").toString(), "102");

  const CliRun infoRun = info.get();
  ASSERT_EQ(infoRun.status, 0) << infoRun.err;
  const QJsonObject fields = ParseJson(infoRun.out);
  EXPECT_EQ(fields.value("SSID").toString(), QString::fromUtf8("B\xC3\xBCro"));
  EXPECT_EQ(fields.value("MAC Address").toString(), "02:00:00:00:58:37");
  EXPECT_EQ(fields.value("Firmware Version").toString(), "P006.1.20");

  // Without a place for the settings there is nothing to do.
  const CliRun nowhere = Cli("import --password tarbu --phone 127.0.0.1 --phone-port 1");
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_NE(nowhere.err.find("give -o OUT, --json or both"), std::string::npos) << nowhere.err;
}

// The progress bar redraws a line of standard error: only on a terminal that can show
// it, and not when NO_COLOR asks for plain output.
TEST_F(ToolHabits, ProgressBarOnlyOnATerminalWithoutNoColor) {
  const struct {
    std::string environment;
    bool terminal;
    bool bar;
  } cases[] = {
      {"TERM=xterm", true, true},
      {"TERM=xterm NO_COLOR=1", true, false},
      {"TERM=dumb", true, false},
      {"TERM=xterm", false, false},
  };
  // Every phone starts before any terminal opens: a phone forked while another thread holds a
  // terminal's slave side open would inherit it and keep that terminal from ever ending.
  std::vector<std::unique_ptr<PhonesimProcess>> phones;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    phones.push_back(StartPhone(static_cast<int>(i)));
  std::vector<std::future<CliRun>> runs;
  for (const auto& c : cases) {
    const int index = static_cast<int>(runs.size());
    const std::string arguments = "import -o '" + Path("back" + std::to_string(index) + ".txt") +
                                  "' --password tarbu" +
                                  Endpoints(*phones[static_cast<std::size_t>(index)], index);
    runs.push_back(std::async(std::launch::async, [this, arguments, c, index] {
      if (c.terminal) return RunOnTerminal(Command(arguments, c.environment));
      CliRun run = Cli(arguments, c.environment, "/dev/null", "plain" + std::to_string(index));
      run.out += run.err;
      return run;
    }));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].environment + (cases[i].terminal ? " on a terminal" : " to files"));
    const CliRun run = runs[i].get();
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Import settings is finished."), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\r[") != std::string::npos, cases[i].bar) << run.out;
  }
}

}  // namespace
