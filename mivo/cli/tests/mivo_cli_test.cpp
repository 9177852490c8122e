// Runs the real mivo-cli program, as scripts do, and checks its output and status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/golden_file.h"
#include "testsupport/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using mivo::testsupport::ProgramRun;
using mivo::testsupport::ReadFile;
using mivo::testsupport::TempFolder;

// Each test gets a fresh fixture and so its own TempFolder; Path and WriteFile name files inside
// it, and Cli runs the program against them.
class MivoCliTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return m_dir.Path(name); }
  // Returns the full path that was written, which equals Path(name); tests pass it straight to Cli
  // and build expected messages from it.
  std::string WriteFile(const std::string& name, const std::string& text) const {
    return m_dir.Write(name, text);
  }

  // Runs mivo-cli; with `out` given, its standard output goes to that file (a device
  // such as /dev/full) instead of being captured.
  ProgramRun Cli(const std::vector<std::string>& args, const std::string& out = "") const {
    // Without a redirect, the arguments go to RunProgram as an argv vector with no shell in
    // between, so file names holding line ends or escape bytes reach the program unchanged.
    if (out.empty()) {
      std::vector<std::string> argv = {MIVO_CLI_PROGRAM};
      argv.insert(argv.end(), args.begin(), args.end());
      return mivo::testsupport::RunProgram(argv);
    }
    // The shell route single-quotes the program and every argument so spaces survive; the program
    // name is joined to the quotes at compile time because MIVO_CLI_PROGRAM is a string literal.
    std::string command = "'" MIVO_CLI_PROGRAM "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    // stderr is captured through a file in the test folder, and stdin comes from /dev/null so the
    // program can never wait on terminal input; run.out is not filled on this route.
    command += " >'" + out + "' 2>'" + Path("stderr") + "' </dev/null";
    ProgramRun run;
    run.status = mivo::testsupport::RunShell(command);
    run.err = mivo::testsupport::ReadFile(Path("stderr"));
    return run;
  }

 private:
  // Owned per fixture, so files written by one test are never seen by another.
  TempFolder m_dir;
};

// Read once, before any test runs: the exact `defaults` output, also used as an input known to
// have no bad lines.
const std::string kGolden = ReadFile(MIVO_SETTINGS_TEST_DATA "/new_document.txt");

TEST_F(MivoCliTest, DefaultsWritesTheNewDocument) {
  const ProgramRun run = Cli({"defaults"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kGolden);
  EXPECT_EQ(run.err, "");

  // With -o, stdout stays empty and the file receives the same bytes.
  const ProgramRun toFile = Cli({"defaults", "-o", Path("new.txt")});
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(ReadFile(Path("new.txt")), kGolden);

  // The missing parent folder is not created; the run fails with status 3 and quotes the path it
  // could not write.
  const ProgramRun nowhere = Cli({"defaults", "-o", Path("missing/new.txt")});
  EXPECT_EQ(nowhere.status, 3);
  EXPECT_NE(nowhere.err.find("Unable to write the Configuration File \"" + Path("missing/new.txt") +
                             "\" !"),
            std::string::npos)
      << nowhere.err;
}

TEST_F(MivoCliTest, CheckReportsEveryBadLineAndKeepsTheFile) {
  const std::string text =
      "# comment\r\nProf1_SSID=ok\r\nVDPTTL=\r\nNoSuch=1\r\n\r\njust words\r\nProf1_SSID=" +
      std::string(33, 'x') + "\r\nVDPTTL=999\r\nProf1_IPaddress=192.168.1.0\r\n";
  const std::string file = WriteFile("PhoneCNF.txt", text);
  const ProgramRun run = Cli({"check", file});
  EXPECT_EQ(run.status, 1);
  // Each bad line is reported as path:line: error code: message: line text, in file order,
  // followed by a count; the comment, the blank line and the good line print nothing.
  const std::string expected =
      file + ":3: error 202: Setting value is not available.: VDPTTL=\n" + file +
      ":4: error 201: Unknown setting parameter.: NoSuch=1\n" + file +
      ":6: error 203: No equal sign '=' between setting parameter and setting value.: just "
      "words\n" +
      file + ":7: error 1: String length is too long. (at most 32 characters): Prof1_SSID=" +
      std::string(33, 'x') + "\n" + file + ":8: error 2: Number is out of range.: VDPTTL=999\n" +
      file + ":9: error 3: Incorrect IP address format.: Prof1_IPaddress=192.168.1.0\n" + file +
      ": 6 bad lines\n";
  EXPECT_EQ(run.out, expected);
  // check only reads; the input keeps its bytes, including the CRLF line ends.
  EXPECT_EQ(ReadFile(file), text);

  const ProgramRun clean = Cli({"check", WriteFile("good.txt", kGolden)});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, Path("good.txt") + ": 0 bad lines\n");
}

TEST_F(MivoCliTest, CheckEscapesControlCharactersOfTheFileName) {
  // A file name holding a line end must not make a bad line look like two.
  const std::string file = WriteFile("two\nlines\t\x1b[31m.txt",
                                     "VDPTTL=999\r\nPhBook_Count=1\r\nPhBook_Name=a\r\n"
                                     "PhBook_EmailAddr=b\r\nPhBook_Name=c\r\n");
  // The expected form of the name: the line end and the tab become \n and \t, and ESC becomes \x1B
  // with upper-case hex.
  const std::string shown = Path("two\\nlines\\t\\x1B[31m.txt");
  const ProgramRun run = Cli({"check", file});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, shown + ":1: error 2: Number is out of range.: VDPTTL=999\n" + shown +
                         ": 1 bad line\n");
  EXPECT_EQ(run.err, "mivo-cli: " + shown +
                         ":5: phone book line beyond PhBook_Count; this line and the rest of the "
                         "file are not checked\n");
}

TEST_F(MivoCliTest, CheckEscapesTheBadLinesOfTheFile) {
  // A bad line's name and value come from the file: they cannot drive the terminal either.
  const std::string file = WriteFile("escapes.txt",
                                     "VDPTTL=9\x1b[2J\r\nNo\x1b]0;x\x07Such=1\r\n"
                                     "just \x9b"
                                     "1A\r\nProf1_SSID=" +
                                         std::string(33, '\xe9') + "\r\n");
  const ProgramRun run = Cli({"check", file});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.out, file + ":1: error 202: Setting value is not available.: VDPTTL=9\\x1B[2J\n" + file +
                   ":2: error 201: Unknown setting parameter.: No\\x1B]0;x\\x07Such=1\n" + file +
                   ":3: error 203: No equal sign '=' between setting parameter and setting value.: "
                   "just \\x9B1A\n" +
                   file +
                   ":4: error 1: String length is too long. (at most 32 characters): Prof1_SSID=" +
                   // The file's 8-bit letters in UTF-8.
                   [] {
                     // 33 copies of the two bytes C3 A9, 66 bytes in all, one copy for each 0xE9
                     // byte of the input; the length error still counts 33 characters against the
                     // limit of 32.
                     std::string letters;
                     for (int i = 0; i < 33; ++i) letters += "\xc3\xa9";
                     return letters;
                   }() +
                   "\n" + file + ": 4 bad lines\n");
}

TEST_F(MivoCliTest, ASecretsFilesRefusedLineIsShownEscaped) {
  const std::string secrets = WriteFile("fleet.secrets", "No\x1b]0;owned\x07Such=1\n");
  // ASSERT rather than EXPECT: if the mode cannot be set, the expectations below would not be
  // meaningful.
  ASSERT_EQ(::chmod(secrets.c_str(), 0600), 0);
  const std::string file = WriteFile("cfg.txt", "Prof1_Name=Office\r\n");
  // Refused before any phone is reached; the endpoint is loopback all the same.
  const ProgramRun run =
      Cli({"export", file, "--secrets", secrets, "--phone", "127.0.0.1", "--phone-port", "9"});
  EXPECT_EQ(run.status, 3);
  // The refusal names the secrets file and its line, escapes the setting name the same way check
  // does, and ends with "nothing sent".
  EXPECT_EQ(run.err, "mivo-cli: secrets file " + secrets +
                         ": line 1: No\\x1B]0;owned\\x07Such is no setting; nothing sent\n");
}

TEST_F(MivoCliTest, CheckSaysWhyWhenStandardOutputFails) {
  // Every write to /dev/full fails with ENOSPC, so check's one-line summary cannot be written and
  // the run must say so on stderr.
  const ProgramRun run = Cli({"check", WriteFile("good.txt", kGolden)}, "/dev/full");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "mivo-cli: cannot write to standard output\n");
}

TEST_F(MivoCliTest, UnreadableFilesGiveAMessageAndStatus3) {
  struct Case {
    std::string file;
    std::string message;
  };
  // 30720 bytes is 30 * 1024, exactly the buffer, and is refused; the zero-byte case gives the
  // length 15 explicitly, because a literal read up to its first zero would drop everything after
  // "VDP=Enable\r\n".
  const Case cases[] = {
      {Path("missing.txt"), "Unable to read the Configuration File !"},
      {WriteFile("big.txt", std::string(30720, '\n')),
       "Configuration file size exceeds the internal buffer (30KBytes) !"},
      {WriteFile("nul.txt", std::string("VDP=Enable\r\n\0\r\n", 15)), "contains a zero byte"},
  };
  for (const Case& c : cases) {
    for (const char* command : {"check", "normalize"}) {
      const ProgramRun run = Cli({command, c.file});
      EXPECT_EQ(run.status, 3) << command << " " << c.file;
      EXPECT_EQ(run.out, "") << command;
      // The message starts with the program name and the file path before the reason, for both
      // commands.
      EXPECT_NE(run.err.find("mivo-cli: " + c.file + ": "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
  }
  // One byte less than the buffer is still read.
  const ProgramRun fits = Cli({"check", WriteFile("fits.txt", std::string(30719, '\n'))});
  EXPECT_EQ(fits.status, 0) << fits.err;
}

// A FIFO (no writer will come) or a device is refused at once; a run that waited on it
// would be stopped after 20 s (status 124).
TEST_F(MivoCliTest, FilesThatAreNoRegularFilesAreRefusedAtOnce) {
  // The FIFO gets no writer, so a plain open for reading would block forever.
  ASSERT_EQ(mivo::testsupport::RunShell("mkfifo '" + Path("fifo.txt") + "'"), 0);
  for (const std::string& file : {Path("fifo.txt"), std::string("/dev/zero")}) {
    // The same refusal is needed in all three places that read a settings file: check, normalize
    // and the settings file of tftp-serve.
    for (const std::string& command :
         {"check '" + file + "'", "normalize '" + file + "'",
          "tftp-serve --port 0 --peer 127.0.0.1 --settings '" + file + "'"}) {
      SCOPED_TRACE(command);
      // timeout exits with 124 if the program hangs, which can never be mistaken for the expected
      // 3.
      const int status =
          mivo::testsupport::RunShell("timeout 20 '" MIVO_CLI_PROGRAM "' " + command + " >'" +
                                      Path("out") + "' 2>'" + Path("err") + "' </dev/null");
      EXPECT_EQ(status, 3);
      EXPECT_NE(ReadFile(Path("err")).find(file), std::string::npos) << ReadFile(Path("err"));
    }
  }
}

// A byte order mark, as editors on Windows write one, is no part of line 1.
TEST_F(MivoCliTest, ByteOrderMarkIsNoPartOfTheFirstLine) {
  // EF BB BF is the UTF-8 byte order mark; check must find no bad line, and normalize must drop
  // the mark from its output.
  const std::string file = WriteFile("bom.txt", "\xEF\xBB\xBF" + kGolden);
  const ProgramRun check = Cli({"check", file});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out, file + ": 0 bad lines\n");
  const ProgramRun normalize = Cli({"normalize", file});
  EXPECT_EQ(normalize.status, 0) << normalize.err;
  EXPECT_EQ(normalize.out, kGolden);
}

TEST_F(MivoCliTest, PhoneBookCountOutOfRangeIsABadLine) {
  std::string text = "PhBook_Count=9999\r\n";
  // 150 name and email pairs follow a count that is out of range.
  for (int record = 0; record < 150; ++record) text += "PhBook_Name=n\r\nPhBook_EmailAddr=e\r\n";
  const std::string file = WriteFile("book.txt", text);
  const ProgramRun check = Cli({"check", file});
  // Only the count line is reported; none of the 150 records is reported as lying beyond the
  // count.
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, file + ":1: error 2: Number is out of range.: PhBook_Count=9999\n" + file +
                           ": 1 bad line\n");
  const ProgramRun normalize = Cli({"normalize", file});
  EXPECT_EQ(normalize.status, 0);
  // normalize writes the count as 0, and as the last line of its output.
  EXPECT_TRUE(normalize.out.ends_with("\r\nPhBook_Count=0\r\n")) << normalize.out;
}

TEST_F(MivoCliTest, CheckSurvivesBinaryGarbage) {
  std::string garbage;
  for (int i = 0; i < 20000; ++i) garbage += static_cast<char>(1 + (i * 37 + i / 7) % 255);
  const ProgramRun run = Cli({"check", WriteFile("garbage.bin", garbage)});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("bad lines\n"), std::string::npos);
}

TEST_F(MivoCliTest, NormalizeWritesAsSaveAndReportsBadLines) {
  const std::string file = WriteFile(
      "in.txt", "# comment\r\nvdp = disable\r\nVDPTTL=abc\r\nprof1_ssid= Office Net \r\n");
  const ProgramRun run = Cli({"normalize", file});
  // Without --strict a bad line does not fail the run: it is reported on stderr, because stdout
  // carries the document.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, file + ":3: error 202: Setting value is not available.: VDPTTL=abc\n");
  // Names are written with their canonical case and the spaces around '=' and around the value are
  // trimmed; the leading \r\n makes each match a whole line.
  EXPECT_NE(run.out.find("\r\nVDP=Disable\r\n"), std::string::npos);
  EXPECT_NE(run.out.find("\r\nProf1_SSID=Office Net\r\n"), std::string::npos);
  // The bad VDPTTL=abc is replaced by 180, and the comment is dropped.
  EXPECT_NE(run.out.find("\r\nVDPTTL=180\r\n"), std::string::npos);
  EXPECT_EQ(run.out.find("comment"), std::string::npos);

  const ProgramRun toFile = Cli({"normalize", file, "-o", Path("out.txt")});
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.out, "");
  // -o writes the same bytes that stdout would have carried.
  EXPECT_EQ(ReadFile(Path("out.txt")), run.out);
  EXPECT_EQ(ReadFile(file).substr(0, 11), "# comment\r\n");  // input untouched
}

TEST_F(MivoCliTest, NormalizeSaysWhereThePhoneBookEndedTheLoad) {
  const std::string file =
      WriteFile("in.txt",
                "PhBook_Count=1\r\nPhBook_Name=Ann\r\nPhBook_EmailAddr=a\r\n\r\n"
                "PhBook_Name=Bob\r\nVDPTTL=5\r\n");
  const ProgramRun run = Cli({"normalize", file});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "mivo-cli: " + file +
                         ":5: phone book line beyond PhBook_Count; this line and the rest of the "
                         "file are not read\n");
  EXPECT_NE(run.out.find("\r\nPhBook_Name=Ann\r\n"), std::string::npos);
  EXPECT_EQ(run.out.find("Bob"), std::string::npos);
  EXPECT_NE(run.out.find("\r\nVDPTTL=180\r\n"), std::string::npos);
}

TEST_F(MivoCliTest, CheckStopsWhereTheExportCheckStops) {
  const std::string file =
      WriteFile("in.txt",
                "PhBook_Count=1\r\nPhBook_Name=Ann\r\nPhBook_EmailAddr=a\r\n\r\n"
                "PhBook_Name=Bob\r\nVDPTTL=x\r\n");
  const ProgramRun run = Cli({"check", file});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, file + ": 0 bad lines\n");
  EXPECT_EQ(run.err, "mivo-cli: " + file +
                         ":5: phone book line beyond PhBook_Count; this line and the rest of the "
                         "file are not checked\n");
}

TEST_F(MivoCliTest, StrictNormalizeStopsAndWritesNothing) {
  const std::string file = WriteFile("in.txt", "VDP=Disable\r\nVDPTTL=abc\r\nVDPTTL=5\r\n");
  const ProgramRun run = Cli({"normalize", "--strict", file, "-o", Path("out.txt")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(":2: error 202"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(Path("out.txt")));

  const ProgramRun clean = Cli({"normalize", "--strict", WriteFile("good.txt", kGolden)});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, kGolden);
}

TEST_F(MivoCliTest, HelpAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    // Must appear somewhere in stdout or stderr; an empty string is always found, so rows with ""
    // test only the status.
    const char* inOutput;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Subcommands:"},
      {{"defaults", "--help"}, 0, "Usage: mivo-cli defaults"},
      {{"check", "--help"}, 0, "Usage: mivo-cli check"},
      {{"normalize", "--help"}, 0, "--strict"},
      {{}, 2, "A subcommand is required"},
      {{"check"}, 2, "FILE is required"},
      {{"normalize", "a", "b"}, 2, ""},
      {{"defaults", "--bogus"}, 2, ""},
      {{"frobnicate"}, 2, ""},
      // Refused before anything listens or the store is opened.
      {{"status-server", "--listen", "10.9.8.7:8370"}, 2, "is no loopback address"},
      {{"status-server", "--listen", "nowhere:port"}, 2, "--listen"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Cli(c.args);
    // Usage errors use status 2, which sets them apart from 1 (bad lines) and 3 (files or output).
    EXPECT_EQ(run.status, c.status) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_NE((run.out + run.err).find(c.inOutput), std::string::npos) << run.out << run.err;
  }
}

// Every command of mivo-cli, in the order of its --help; scripts call them by these names.
const char* const kCommands[] = {
    "defaults", "check",    "normalize",     "diff",          "history", "show",
    "log",      "report",   "store",         "status-server", "connect", "tftp-serve",
    "import",   "firmware", "factory-reset", "info",          "plan",    "export",
    "apply",    "rollback", "render",        "validate",      "bench",
};

// The program's help fits a terminal: one short line per command; each command's own help
// still describes it in full.
TEST_F(MivoCliTest, HelpListsEveryCommandOnOneShortLine) {
  const ProgramRun help = Cli({"--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  std::vector<std::string> listed;
  std::map<std::string, std::string> summaries;
  bool inList = false;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    // Every line of the help is held to 100 characters, not only the lines of the list.
    EXPECT_LE(line.size(), 100U) << line;
    // The list runs from the "Subcommands:" line up to the next empty line; each line holds one
    // name, then its summary.
    if (line == "Subcommands:") {
      inList = true;
    } else if (inList && line.empty()) {
      inList = false;
    } else if (inList) {
      std::istringstream words(line);
      std::string name;
      words >> name;
      std::string summary;
      // std::ws skips the padding between the name and the summary.
      std::getline(words >> std::ws, summary);
      EXPECT_FALSE(summary.empty()) << line;
      listed.push_back(name);
      summaries[name] = summary;
    }
  }
  // Both the names and their order must match kCommands, so a new command has to be added in both
  // places.
  EXPECT_EQ(listed, std::vector<std::string>(std::begin(kCommands), std::end(kCommands)));

  for (const char* command : kCommands) {
    const ProgramRun own = Cli({command, "--help"});
    EXPECT_EQ(own.status, 0) << command << ": " << own.err;
    const std::string description = own.out.substr(0, own.out.find('\n'));
    EXPECT_GT(description.size(), summaries[command].size()) << command << ": " << description;
    // The leading \n keeps the usage line off the first line, and the trailing space requires
    // something after the command name.
    EXPECT_NE(own.out.find("\nUsage: mivo-cli " + std::string(command) + " "), std::string::npos)
        << command << ": " << own.out;
  }
}

// Standard output that cannot take what a command writes ends it with status 3 and one
// message, whichever command wrote.
TEST_F(MivoCliTest, FullStandardOutputIsReportedOnce) {
  const std::string file = WriteFile("good.txt", kGolden);
  // The cases cover a document, a diff and two help texts, so both subcommand output and help
  // output go through the failing stdout.
  const std::vector<std::vector<std::string>> cases = {
      {"defaults"}, {"normalize", file}, {"diff", file, WriteFile("other.txt", "VDP=Disable\r\n")},
      {"--help"},   {"check", "--help"},
  };
  for (const auto& args : cases) {
    const ProgramRun run = Cli(args, "/dev/full");
    EXPECT_EQ(run.status, 3) << args[0];
    // Exactly one message, not one per failed write.
    EXPECT_EQ(run.err, "mivo-cli: cannot write to standard output\n") << args[0];
  }
}

TEST_F(MivoCliTest, ExampleFileIsCleanAndNormalizes) {
  const std::string example = MIVO_EXAMPLES "/PhoneCNF.txt";
  const std::string before = ReadFile(example);
  const ProgramRun check = Cli({"check", example});
  EXPECT_EQ(check.status, 0) << check.out;
  const ProgramRun normalize = Cli({"normalize", example});
  EXPECT_EQ(normalize.status, 0) << normalize.err;
  EXPECT_EQ(normalize.err, "");
  // normalize's output of the shipped example is compared with the expected file
  // PhoneCNF.normalized.txt through GoldenText.
  EXPECT_EQ(normalize.out, mivo::testsupport::GoldenText(
                               MIVO_CLI_TEST_DATA "/PhoneCNF.normalized.txt", normalize.out));
  // Neither check nor normalize may modify the shipped example.
  EXPECT_EQ(ReadFile(example), before);
  // Normalizing is idempotent.
  const ProgramRun again = Cli({"normalize", WriteFile("once.txt", normalize.out)});
  EXPECT_EQ(again.out, normalize.out);
}

}  // namespace
