// mivo-cli's batch commands against phonesim on loopback, through the real command
// channel and TFTP server, as an administrator's script runs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QUtf8StringView>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/tests/cli_phone.h"
#include "scripted_phone.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_folder.h"

namespace {

using mivo::testsupport::CliRun;
using mivo::testsupport::ReadFile;
using mivo::testsupport::RunShell;
using mivo::testsupport::TempFolder;
using mivo::testsupport::WriteFile;
using Phone = mivo::testsupport::CliPhone;

const std::string kCli = MIVO_CLI_PROGRAM;

// Every JSON text mivo-cli prints must be valid UTF-8 and parse as one JSON object.
QJsonObject ParsedJsonObject(const std::string& text) {
  const QByteArray bytes = QByteArray::fromStdString(text);
  EXPECT_TRUE(QUtf8StringView(bytes).isValidUtf8()) << text;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError)
      << error.errorString().toStdString() << " at " << error.offset << " in " << text;
  EXPECT_TRUE(document.isObject()) << text;
  return document.object();
}

class BatchCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunShell("'" + kCli + "' defaults -o '" + Path("cfg.txt") + "'"), 0);
  }
  std::string Path(const std::string& name) const { return (folder / name).string(); }
  // The defaults with some values changed: lines replaced by name, or added.
  std::string Edited(const std::vector<std::pair<std::string, std::string>>& values) const {
    return mivo::testsupport::Edited(ReadFile(Path("cfg.txt")), values);
  }

  TempFolder folder;
};

TEST_F(BatchCommands, ExportThenImportBringsTheValuesBack) {
  Phone phone(folder);
  ASSERT_TRUE(phone.Ready());
  const std::vector<std::pair<std::string, std::string>> values = {
      {"Prof1_Name", "Lab"},
      {"Prof1_SSID", "lab-net"},
      {"Prof1_DHCPclient", "Disable"},
      {"Prof1_IPaddress", "192.0.2.17"}};
  WriteFile(Path("edited.txt"), Edited(values));

  const CliRun exported = phone.Cli("export '" + Path("edited.txt") + "' --yes");
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.err.find("Upload succeeded !"), std::string::npos) << exported.err;

  const CliRun imported = phone.Cli("import -o '" + Path("back.txt") + "'");
  EXPECT_EQ(imported.status, 0) << imported.err;
  const std::string back = "\r\n" + ReadFile(Path("back.txt"));
  for (const auto& [name, value] : values) {
    EXPECT_NE(back.find("\r\n" + name + "=" + value + "\r\n"), std::string::npos) << name;
  }
  // The phone's status lines stay out of the file.
  EXPECT_EQ(back.find("CurUserProfile"), std::string::npos);

  const CliRun info = phone.Cli("info --json");
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("\"MAC Address\": \"02:00:00:00:58:37\""), std::string::npos);
  EXPECT_NE(info.out.find("\"IP Address\": \"192.0.2.17\""), std::string::npos) << info.out;
  EXPECT_EQ(ParsedJsonObject(info.out).value("SSID").toString(), "lab-net");
}

// The phone's texts are Latin-1 and may hold control characters: the JSON object holds
// them as characters (in UTF-8), the terminal gets them in UTF-8 with the control
// characters, C1 ones included, escaped.
TEST_F(BatchCommands, PhoneTextsAreValidJsonAndHarmlessOnATerminal) {
  Phone phone(folder,
              {"--hardware-info", "B\xfcro \x9b[2J \x1b[0m \"q\\", "--domain", "\xe9t\xe9"});
  ASSERT_TRUE(phone.Ready());
  const CliRun json = phone.Cli("info --json");
  EXPECT_EQ(json.status, 0) << json.err;
  const QJsonObject object = ParsedJsonObject(json.out);
  EXPECT_EQ(object.value("Hardware Info").toString(),
            QString::fromUtf8("B\u00fcro \u009b[2J \u001b[0m \"q\\"));
  EXPECT_EQ(object.value("Domain").toString(), QString::fromUtf8("\u00e9t\u00e9"));
  EXPECT_EQ(json.out.find('\x9b'), std::string::npos);
  EXPECT_EQ(json.out.find('\x1b'), std::string::npos);

  const CliRun text = phone.Cli("info");
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Hardware Info: B\xc3\xbcro \\x9B[2J \\x1B[0m \"q\\\n"),
            std::string::npos)
      << text.out;
}

// A control character of a phone's text is shown the same way wherever mivo-cli prints it:
// connect prints the firmware text as the phone answers it, history as an import stored it.
TEST_F(BatchCommands, ConnectAndHistoryEscapeEveryControlCharacterAlike) {
  std::string firmware = "P006";
  for (int c = 1; c < 0x20; ++c) {
    // The firmware text of the phone's answer is a run of characters other than white
    // space (tab to CR).
    if (c < '\t' || c > '\r') firmware += static_cast<char>(c);
  }
  for (int c = 0x7F; c < 0xA0; ++c) firmware += static_cast<char>(c);
  firmware += "\xFC";
  Phone phone(folder, {"--firmware-version", firmware});
  ASSERT_TRUE(phone.Ready());
  const CliRun connect = phone.Cli("connect");
  ASSERT_EQ(connect.status, 0) << connect.err;
  const std::string label = "Firmware version: ";
  const size_t at = connect.out.find(label);
  ASSERT_NE(at, std::string::npos) << connect.out;
  const std::string shown =
      connect.out.substr(at + label.size(), connect.out.find('\n', at) - at - label.size());
  EXPECT_EQ(shown.substr(0, 20), "P006\\x01\\x02\\x03\\x04");
  EXPECT_NE(shown.find("\\x08\\x0E"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\\x1F\\x7F\\x80"), std::string::npos) << shown;
  EXPECT_TRUE(shown.ends_with("\\x9F\xC3\xBC")) << shown;

  ASSERT_EQ(phone.Cli("import -o " + folder.Path("back.txt")).status, 0);
  const CliRun history = phone.Local("history 02:00:00:00:58:37");
  ASSERT_EQ(history.status, 0) << history.err;
  EXPECT_NE(history.out.find(shown), std::string::npos) << history.out;
  for (const CliRun* run : {&connect, &history}) {
    EXPECT_EQ(run->out.find_first_of(std::string("\x1B\x07\x9B", 3)), std::string::npos);
    EXPECT_TRUE(QUtf8StringView(QByteArray::fromStdString(run->out)).isValidUtf8());
  }
}

// A confirmation of 0 after a write that failed (too large for the buffer) or never came
// is no success: FILE keeps what it held, info prints nothing, both end with status 7.
TEST_F(BatchCommands, ImportThatReceivesNothingChangesNothing) {
  Phone failing(folder, {"--import-size", "30721", "--import-status", "0"});
  ASSERT_TRUE(failing.Ready());
  const mivo::cli::testing::ScriptedPhone silent("", 0, false);
  ASSERT_NE(silent.port(), 0);
  for (const bool fromPhonesim : {true, false}) {
    SCOPED_TRACE(fromPhonesim ? "write refused" : "no write");
    const auto run = [&](const std::string& arguments) {
      return fromPhonesim
                 ? failing.Cli(arguments)
                 : mivo::testsupport::RunCliAgainst(
                       folder, arguments, std::to_string(silent.port()), failing.tftpPort());
    };
    WriteFile(Path("back.txt"), "keep me\r\n");
    const CliRun imported = run("import -o '" + Path("back.txt") + "'");
    EXPECT_EQ(imported.status, 7) << imported.err;
    EXPECT_NE(imported.err.find("Have no Import Data!!"), std::string::npos) << imported.err;
    EXPECT_EQ(imported.err.find("Import settings is finished."), std::string::npos);
    EXPECT_EQ(ReadFile(Path("back.txt")), "keep me\r\n");

    if (!fromPhonesim) continue;
    const CliRun info = run("info --json");
    EXPECT_EQ(info.status, 7) << info.err;
    EXPECT_EQ(info.out, "");
    EXPECT_NE(info.err.find("Have no Import Data!!"), std::string::npos) << info.err;
  }
}

// A phone that sends values the check refuses and thousands of unknown lines: the file is
// written as the phone sent it, the refused lines are named, and after a few messages the
// unknown lines are listed one per line.
TEST_F(BatchCommands, ImportNamesWhatTheCheckWillRefuse) {
  std::string text = ReadFile(Path("cfg.txt"));
  text.replace(text.find("PhBook_Count=0"), 14, "PhBook_Count=200");
  for (int i = 1; i <= 2000; ++i) text += "Bogus" + std::to_string(i) + "=1\r\n";
  const std::uint16_t tftpPort = mivo::testsupport::ReserveUdpPort();
  const mivo::cli::testing::ScriptedPhone phone(text, tftpPort);
  ASSERT_NE(phone.port(), 0);
  const CliRun run =
      mivo::testsupport::RunCliAgainst(folder, "import -o '" + Path("back.txt") + "'",
                                       std::to_string(phone.port()), std::to_string(tftpPort));
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string back = ReadFile(Path("back.txt"));
  EXPECT_NE(back.find("\r\nPhBook_Count=200\r\n"), std::string::npos);
  EXPECT_NE(run.err.find(Path("back.txt") + ":"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(": error 2: Number is out of range.: PhBook_Count=200\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("1 setting written as the phone sent it"), std::string::npos) << run.err;
  std::size_t boxes = 0;
  for (std::size_t at = 0;
       (at = run.err.find("System will ignore this setting.", at)) != std::string::npos; ++at) {
    ++boxes;
  }
  EXPECT_EQ(boxes, 3u);
  EXPECT_NE(run.err.find("these settings are ignored:\n  Bogus4=1\n  Bogus5=1\n"),
            std::string::npos);
  EXPECT_NE(run.err.find("\n  Bogus2000=1\n"), std::string::npos);
}

// Lines past the phone book count are not checked by the export check, so they reach the
// phone, which rejects them.
TEST_F(BatchCommands, SettingsThePhoneRejectsAreListedWithError201) {
  Phone phone(folder);
  ASSERT_TRUE(phone.Ready());
  WriteFile(Path("unknown.txt"), "PhBook_Count=0\r\nPhBook_Name=x\r\nBogus1=1\r\nBogus2=2\r\n" +
                                     ReadFile(Path("cfg.txt")));
  // The phone holds every good line of the file already: --force sends it all the same.
  const CliRun run = phone.Cli("export '" + Path("unknown.txt") + "' --yes --force");
  EXPECT_EQ(run.status, 7);
  EXPECT_EQ(run.out, "PhBook_Name=x\nBogus1=1\nBogus2=2\n");
  EXPECT_NE(run.err.find("error 201 (Upload): Unknown setting parameter."), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("rejected 3 settings"), std::string::npos) << run.err;
}

TEST_F(BatchCommands, RefusalsBeforeAnythingIsSent) {
  Phone phone(folder);
  ASSERT_TRUE(phone.Ready());
  WriteFile(Path("bad.txt"), Edited({{"Prof1_IPaddress", "1.2.3"}}));
  // A path of exactly 127 characters.
  std::string longName = Path("");
  longName += std::string(127 - longName.size() - 4, 'x') + ".txt";
  ASSERT_EQ(longName.size(), 127u);
  WriteFile(longName, ReadFile(Path("cfg.txt")));
  ASSERT_EQ(RunShell("mkfifo '" + Path("p006_fifo.bin") + "' '" + Path("fifo.txt") + "'"), 0);
  WriteFile(Path("p006_empty.bin"), "");
  WriteFile(Path("id_rsa"), "PRIVATE KEY");
  WriteFile(Path("secret-tone.txt"), Edited({{"RingToneFile", Path("id_rsa")}}));
  WriteFile(Path("secret-image.txt"), Edited({{"NewFirmwareImageUpgrade", "Enable"},
                                              {"NewFirmwareImageFilename", Path("id_rsa")}}));

  const struct {
    std::string arguments;
    int status;
    const char* err;
  } cases[] = {
      {"export '" + Path("bad.txt") + "' --yes", 1, "error 3: Incorrect IP address format."},
      {"export '" + longName + "' --yes --force", 3,
       "Configuration filename and path is too long!"},
      {"export '" + Path("cfg.txt") + "' --force", 8, "PhoneBook is EMPTY!"},
      {"firmware '" + Path("p006.bin") + "' --yes", 3, "does not exist!"},
      {"factory-reset", 8, "needs to power down"},
      // Files that are no regular files are refused without waiting on them.
      {"firmware '" + Path("p006_fifo.bin") + "' --yes", 3, "does not exist!"},
      {"export '" + Path("fifo.txt") + "' --yes", 3, "Unable to read the Configuration File !"},
      {"firmware '" + Path("p006_empty.bin") + "' --yes", 3, "is empty!"},
      // Settings that came from elsewhere may name any file: only the user's own go.
      {"export '" + Path("secret-tone.txt") + "' --yes", 3, "is not in the ring list file"},
      {"export '" + Path("secret-image.txt") + "' --yes", 3,
       "The proper firmware image filename extension"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliRun run = phone.Cli(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  // A line break in a text of a request line would make a second request of the rest.
  const std::string injected = "\r\nREQ FactoryDefault";
  const struct {
    std::string arguments;
    std::string password;
    int status;
    const char* err;
  } injections[] = {
      {"info --user user", "pw" + injected, 2, "password can not contain control characters"},
      {"connect --user user", "pw" + injected, 2, "password can not contain control characters"},
      {"export '" + Path("cfg.txt" + injected) + "' --yes", "tarbu", 3,
       "Configuration filename and path can not contain control characters!"},
      {"firmware '" + Path("p006.bin" + injected) + "' --yes", "tarbu", 3,
       "Firmware image filename and path can not contain control characters!"},
  };
  for (const auto& c : injections) {
    SCOPED_TRACE(c.arguments);
    const CliRun run = phone.Cli(c.arguments, c.password);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  // A wrong Admin password is refused before connecting: no phone needed.
  const CliRun wrong = CliRun{
      RunShell("MIVO_ADMIN_STORE=/nonexistent '" + kCli +
               "' info --password wrong --phone 127.0.0.1 --phone-port 1 2>'" + Path("err") + "'"),
      "", ReadFile(Path("err"))};
  EXPECT_EQ(wrong.status, 5);
  EXPECT_NE(wrong.err.find("Invalid password."), std::string::npos) << wrong.err;

  // An admin store that holds no digest is said to be so, before connecting, and never
  // blamed on the password; a FIFO does not hold the command.
  std::filesystem::create_directories(Path("store-folder"));
  ASSERT_EQ(RunShell("mkfifo '" + Path("store-fifo") + "'"), 0);
  WriteFile(Path("store-empty"), "");
  const struct {
    std::string store;
    const char* err;
  } stores[] = {
      {Path("store-folder"), "Open Admin data error!"},
      {Path("store-fifo"), "Open Admin data error!"},
      {"/dev/null", "Open Admin data error!"},
      {Path("store-empty"), "Query Admin data error!"},
  };
  for (const auto& c : stores) {
    SCOPED_TRACE(c.store);
    const int status = RunShell("MIVO_ADMIN_STORE='" + c.store + "' timeout 20 '" + kCli +
                                "' info --password tarbu --phone 127.0.0.1 --phone-port 1 2>'" +
                                Path("err") + "'");
    const std::string err = ReadFile(Path("err"));
    EXPECT_EQ(status, 3) << err;
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
    EXPECT_EQ(err.find("Invalid password."), std::string::npos) << err;
  }
}

// The phone's failures, each with its own text; a success the TFTP server saw fail is
// the failure it was, and a login refusal is told as the Login window tells it.
TEST_F(BatchCommands, PhoneStatusesMapToTheirErrors) {
  const struct {
    std::vector<std::string> phone;
    std::string command;
    const char* err;
    int status = 7;
  } cases[] = {
      {{"--upload-read", Path("not-offered.key"), "--upload-status", "0"},
       "export",
       "error 302 (Upload)"},
      {{"--login-status", "3"}, "import", "Unknown Login Error !", 5},
      {{"--login-status", "2"}, "import", "error 901 (Login): Invalid password.", 5},
      {{"--upload-status", "2"}, "export", "error 300 (Upload)"},
      {{"--upload-status", "15"}, "export", "error 306 (Upload)"},
      {{"--upload-status", "4"}, "export", "Unknown Upload Error !"},
      {{"--import-status", "2"}, "import", "error 303 (Import): Connection is busy"},
      {{"--import-status", "7"}, "import", "Unknown Import Error !"},
      {{"--fwupgrade-status", "12"}, "firmware", "Unknown Upload Firmware Image Error !"},
  };
  WriteFile(Path("p006.bin"), std::string(3000, 'f'));
  // Each case has a phone of its own; they run side by side, as the phone's pauses take
  // the time.
  std::vector<std::function<void()>> runs;
  for (const auto& c : cases) {
    runs.emplace_back([&] {
      SCOPED_TRACE(c.err);
      Phone phone(folder, c.phone);
      ASSERT_TRUE(phone.Ready());
      const std::string arguments =
          c.command == "export"   ? "export '" + Path("cfg.txt") + "' --yes --force"
          : c.command == "import" ? "import -o '" + Path("back-" + c.phone[1] + ".txt") + "'"
                                  : "firmware '" + Path("p006.bin") + "' --yes";
      const CliRun run = phone.Cli(arguments);
      EXPECT_EQ(run.status, c.status);
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("Upload succeeded !"), std::string::npos) << run.err;
    });
  }
  mivo::testsupport::RunSideBySide(runs);
}

TEST_F(BatchCommands, FirmwareUploadSucceedsAlsoInBootCodeMode) {
  // Capitals in the name: the phone is sent the path in small letters and still gets
  // the file.
  WriteFile(Path("P006Image.BIN"), std::string(5000, 'i'));
  for (const bool bootCode : {false, true}) {
    SCOPED_TRACE(bootCode ? "boot code mode" : "logged in");
    Phone phone(folder,
                bootCode ? std::vector<std::string>{"--boot-code"} : std::vector<std::string>{});
    ASSERT_TRUE(phone.Ready());
    const CliRun run = phone.Cli("firmware '" + Path("P006Image.BIN") + "' --yes");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Upload succeeded !"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("[ Boot Code Mode ]") != std::string::npos, bootCode) << run.err;
    if (bootCode) {
      // Nothing but the firmware upload in boot code mode.
      EXPECT_EQ(phone.Cli("info").status, 6);
    }
  }
}

TEST_F(BatchCommands, ConnectionLostDuringAnUploadIsNoSuccess) {
  WriteFile(Path("p006.bin"), std::string(50000, 'i'));
  for (const char* command : {"fwupgrade", "upload"}) {
    SCOPED_TRACE(command);
    Phone phone(folder, {"--close-at", std::string(command) + ":transfer"});
    ASSERT_TRUE(phone.Ready());
    const CliRun run = phone.Cli(std::string(command) == "fwupgrade"
                                     ? "firmware '" + Path("p006.bin") + "' --yes"
                                     : "export '" + Path("cfg.txt") + "' --yes --force");
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_EQ(run.err.find("Upload succeeded !"), std::string::npos) << run.err;
  }
}

// The phone answers a factory reset by closing the connection as it powers down: the
// expected end, told as such, no lost connection.
TEST_F(BatchCommands, FactoryResetEndsWithThePhonePoweringDown) {
  Phone phone(folder);
  ASSERT_TRUE(phone.Ready());
  const CliRun run = phone.Cli("factory-reset --yes");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("is resetting with factory default values and powering down"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("305"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("lost"), std::string::npos) << run.err;
}

// A phone that closes the connection right after a confirmation: the channel is still
// inside that reply's read event, in the keep-alive pause the confirmation started. The
// command ends without a crash; what the phone confirmed before it closed stands (a phone
// reboots after its firmware was written), a login alone is a link lost.
TEST_F(BatchCommands, APhoneClosingRightAfterItsConfirmationIsNoCrash) {
  WriteFile(Path("p006.bin"), std::string(3000, 'i'));
  const struct {
    const char* close;
    std::string arguments;
    int status;
  } cases[] = {
      {"login:reply", "connect", 4},
      {"login:reply", "info", 4},
      {"import:reply", "import -o '" + Path("back.txt") + "'", 0},
      {"upload:reply", "export '" + Path("cfg.txt") + "' --yes --force", 4},
      {"fwupgrade:reply", "firmware '" + Path("p006.bin") + "' --yes", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.close) + " " + c.arguments);
    Phone phone(folder, {"--close-at", c.close});
    ASSERT_TRUE(phone.Ready());
    const CliRun run = phone.Cli(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 4) {
      EXPECT_NE(run.err.find("305"), std::string::npos) << run.err;
    }
  }
  EXPECT_NE(ReadFile(Path("back.txt")).find("Prof1_Name="), std::string::npos);
}

// A phone that does the transfer and answers the keep-alive but never confirms: the wait
// is told once the phone is late and given up at the limit, with status 4.
TEST_F(BatchCommands, AConfirmationThatNeverComesIsGivenUp) {
  Phone phone(folder, {"--withhold-reply", "upload"});
  ASSERT_TRUE(phone.Ready());
  const CliRun run = phone.Cli("export '" + Path("cfg.txt") + "' --yes --force --answer-timeout 6");
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.err.find("mivo-cli: 6 s at most: waiting for the phone's export confirmation..."),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("No response from phone! The export was not confirmed within 6 "
                         "seconds."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("Upload succeeded !"), std::string::npos) << run.err;
}

// The TFTP server gives the phone only the files this export named to it.
TEST_F(BatchCommands, ExportServesOnlyTheFilesItsSettingsName) {
  WriteFile(Path("ring.wav"), std::string(2000, 'r'));
  WriteFile(Path("secret.key"), "do not read");
  WriteFile(Path("ringlist.xml"),
            "<VeltoIPPhoneRingList><Ring><DisplayName>Bell</DisplayName><FileName>ring.wav"
            "</FileName></Ring></VeltoIPPhoneRingList>");
  WriteFile(Path("ring.txt"), Edited({{"LocalRingListFilename", Path("ringlist.xml")},
                                      {"RingToneFile", Path("ring.wav")}}));
  {
    Phone phone(folder);
    ASSERT_TRUE(phone.Ready());
    const CliRun named = phone.Cli("export '" + Path("ring.txt") + "' --yes");
    EXPECT_EQ(named.status, 0) << named.err;
  }
  for (const std::string& other : {Path("secret.key"), Path("ring.wav")}) {
    SCOPED_TRACE(other);
    // The phone reads `other` as well; the ring tone file counts only while its own export
    // names it, so with the defaults it is refused too.
    Phone phone(folder, {"--upload-read", other});
    ASSERT_TRUE(phone.Ready());
    const CliRun run = phone.Cli("export '" + Path("cfg.txt") + "' --yes --force");
    EXPECT_EQ(run.status, 7);
    EXPECT_NE(run.err.find("the file was not offered to the phone"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("error 302 (Upload)"), std::string::npos) << run.err;
  }
}

}  // namespace
