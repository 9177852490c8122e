// mivo-cli diff, history, show and log, run as scripts run them, over a history store
// that the test fills through the store's own interface.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <string>
#include <vector>

#include "changes/testing/settings_builder.h"
#include "history/revision_record.h"
#include "history/sqlite_history_store.h"
#include "history/sqlite_schema.h"
#include "settings/config_file.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_folder.h"

namespace mivo {
namespace {

using testsupport::ProgramRun;
using testsupport::ReadFile;

// Both MACs differ only in their last byte; after FillHistory, kMac has two revisions and
// kOtherMac has one.
constexpr const char* kMac = "02:00:00:00:58:37";
constexpr const char* kOtherMac = "02:00:00:00:58:38";

// Failures are EXPECTs, not ASSERTs, so the object is returned even when parsing fails. A bad
// document then shows up as empty lookups in the caller rather than aborting the test.
QJsonObject ParseJson(const std::string& text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                   << text;
  EXPECT_TRUE(document.isObject());
  EXPECT_EQ(document.object().value("format").toInt(), 1);
  return document.object();
}

// Keeps the array's order. An entry without a "name" key gives an empty string, because a missing
// QJsonObject key converts to an empty QString.
std::vector<std::string> Names(const QJsonArray& settings) {
  std::vector<std::string> names;
  for (const QJsonValue& setting : settings) {
    names.push_back(setting.toObject().value("name").toString().toStdString());
  }
  return names;
}

// Points every child mivo-cli and the test's own store at one history file under the temp folder.
// SetUp only names the state directory and does not create it, so a test can check that a command
// left it absent.
class HistoryCommandsTest : public ::testing::Test {
 protected:
  // Set before any child is started, so each RunProgram child inherits it; TearDown removes it
  // again.
  void SetUp() override { setenv("MIVO_STATE_DIR", StateDir().c_str(), 1); }
  void TearDown() override { unsetenv("MIVO_STATE_DIR"); }

  std::string StateDir() const { return m_dir.Path("state"); }
  std::string Path(const std::string& name) const { return m_dir.Path(name); }
  std::string Write(const std::string& name, const std::string& text) const {
    return m_dir.Write(name, text);
  }

  // Unlike the fleet fixture, nothing is added: the arguments follow the program path exactly as
  // given.
  ProgramRun Cli(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {MIVO_CLI_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::RunProgram(argv);
  }

  // The store the commands use, opened by the test.
  history::SqliteHistoryStore& Store() {
    // Opened lazily and then kept, so DigestKey, AddRevision and FindRevision all use one store.
    // The state directory is made first because Open is given a path inside it. Tests reset
    // m_store when a child or a raw sqlite3 handle must have the file alone.
    if (!m_store) {
      std::filesystem::create_directories(StateDir());
      auto opened = history::SqliteHistoryStore::Open(StateDir() + "/history.sqlite");
      EXPECT_TRUE(opened) << opened.error();
      m_store = std::move(*opened);
    }
    return *m_store;
  }

  // Builds the revision from settings text with the store's own digest key, as the bench does. The
  // fixed firmware is what history --json reports, and benchRun is left unset.
  void AddRevision(const char* mac, std::string_view lines, const char* operation,
                   const char* time) {
    history::NewRevision revision =
        history::MakeRevision(mac, changes::Settings(lines), Store().DigestKey());
    revision.stamp = {time, "admin", "bench-pc"};
    revision.operation = operation;
    revision.result = "ok";
    revision.firmware = "P006.1.20";
    ASSERT_TRUE(Store().AddRevision(revision));
  }

  // Revision 1: the secured phone; revision 2: after an export of a saved file that changed
  // the SSID and emptied the key; and one revision of another phone.
  void FillHistory() {
    // Revision numbers count per phone: kMac gets 1 here, kOtherMac gets its own 1, and the third
    // call becomes kMac@2 even though it is the third revision added.
    AddRevision(kMac, changes::kSecuredPhone, "backup", "2024-05-01T10:00:00Z");
    AddRevision(kOtherMac, "", "import", "2024-05-01T11:00:00Z");
    // The three appended lines are the source of the three changes that diff of @1 and @2 reports:
    // SSID, Authentication and the emptied ASCII key.
    AddRevision(
        kMac,
        std::string(changes::kSecuredPhone) +
            "Prof1_SSID=Caf\xE9\r\nProf1_Authentication=Open\r\nProf1_KeyASCIIpassword=\r\n",
        "export", "2024-05-02T09:30:00Z");
  }

  testsupport::TempFolder m_dir;
  std::unique_ptr<history::SqliteHistoryStore> m_store;
};

TEST_F(HistoryCommandsTest, DiffOfTwoFilesAsTextAndJson) {
  // B carries an out-of-range VDPTTL on its third line. That line is reported on stderr and
  // skipped, so it adds no change.
  const std::string a = Write("a.txt",
                              "Prof1_SSID=velto\r\nSpeedDial_Num2=\r\nPhBook_Count=1\r\n"
                              "PhBook_Name=Ann\r\nPhBook_OfficeNum=100\r\n"
                              "PhBook_EmailAddr=\r\n");
  const std::string b = Write("b.txt",
                              "Prof1_SSID=Caf\xE9\r\nSpeedDial_Num2=123\r\nVDPTTL=999\r\n"
                              "PhBook_Count=1\r\nPhBook_Name=Bob\r\n"
                              "PhBook_OfficeNum=200\r\nPhBook_EmailAddr=\r\n");
  const ProgramRun text = Cli({"diff", a, b});
  EXPECT_EQ(text.status, 0) << text.err;
  // The count 4 is 2 settings (SSID, SpeedDial_Num2) plus 2 phone book entries (Ann removed, Bob
  // added). The empty PhBook_EmailAddr on both sides is not listed, and changes are grouped under
  // their tab names.
  EXPECT_EQ(text.out,
            "Network Profile\n"
            "  Profile 1 / SSID (Prof1_SSID): \"velto\" -> \"Caf\xC3\xA9\"\n"
            "Phone Book\n"
            "  removed \"Ann\": Office Number \"100\"\n"
            "  added \"Bob\": Office Number \"200\"\n"
            "Speed Dial\n"
            "  2 (SpeedDial_Num2): \"\" -> \"123\"\n"
            "4 changes\n");
  // The bad line of B is reported as normalize reports it, and skipped.
  EXPECT_EQ(text.err, b + ":3: error 2: Number is out of range.: VDPTTL=999\n");

  // The skipped bad line does not change the status: it stays 0 in JSON form as well.
  const ProgramRun json = Cli({"diff", "--json", a, b});
  EXPECT_EQ(json.status, 0);
  const QJsonObject document = ParseJson(json.out);
  EXPECT_EQ(document.value("from").toString().toStdString(), a);
  EXPECT_EQ(document.value("count").toInt(), 4);
  const QJsonArray settings = document.value("settings").toArray();
  // Phone book changes are kept out of "settings", which therefore names only two of the four
  // counted changes.
  EXPECT_EQ(Names(settings), (std::vector<std::string>{"Prof1_SSID", "SpeedDial_Num2"}));
  EXPECT_EQ(settings[0].toObject().value("new").toString(), QString::fromUtf8("Caf\xC3\xA9"));
  EXPECT_EQ(settings[1].toObject().value("tab").toString(), "Speed Dial");
  const QJsonArray book = document.value("phone_book").toArray();
  ASSERT_EQ(book.size(), 2);
  EXPECT_EQ(book[0].toObject().value("change").toString(), "removed");
  EXPECT_EQ(book[0].toObject().value("old").toObject().value("office_number").toString(), "100");

  // A file diffed against itself still prints the total line, with 0, and ends with status 0.
  const ProgramRun same = Cli({"diff", a, a});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "0 changes\n");
  EXPECT_EQ(ParseJson(Cli({"diff", "--json", a, a}).out).value("count").toInt(), 0);

  // A file that cannot be read ends with 3. None of these file-only diffs opens the store, so the
  // state directory that SetUp named must still not exist.
  const ProgramRun missing = Cli({"diff", a, Path("missing.txt")});
  EXPECT_EQ(missing.status, 3);
  EXPECT_NE(missing.err.find("Unable to read the Configuration File !"), std::string::npos);
  // Files alone never touch the history.
  EXPECT_FALSE(std::filesystem::exists(StateDir()));
}

TEST_F(HistoryCommandsTest, HistoryListsPhonesAndRevisions) {
  FillHistory();
  // Each phone appears once, with its revision count and the time, operation and result of its
  // latest revision, in padded columns.
  const ProgramRun phones = Cli({"history"});
  EXPECT_EQ(phones.status, 0) << phones.err;
  EXPECT_EQ(phones.out,
            "MAC                REVISIONS  LAST (UTC)            OPERATION  RESULT\n"
            "02:00:00:00:58:37  2          2024-05-02T09:30:00Z  export     ok\n"
            "02:00:00:00:58:38  1          2024-05-01T11:00:00Z  import     ok\n");
  const QJsonArray phoneList = ParseJson(Cli({"history", "--json"}).out).value("phones").toArray();
  ASSERT_EQ(phoneList.size(), 2);
  EXPECT_EQ(phoneList[0].toObject().value("mac").toString(), kMac);
  EXPECT_EQ(phoneList[0].toObject().value("revisions").toInt(), 2);
  // The number 2 is kMac's own count, not the store's overall count of 3.
  EXPECT_EQ(phoneList[0].toObject().value("last").toObject().value("number").toInt(), 2);

  // The MAC as a label writes it.
  const ProgramRun revisions = Cli({"history", "02-00-00-00-58-37", "--json"});
  // The dashed label form is normalised: "mac" comes back in colon form.
  EXPECT_EQ(revisions.status, 0) << revisions.err;
  const QJsonObject document = ParseJson(revisions.out);
  EXPECT_EQ(document.value("mac").toString(), kMac);
  const QJsonArray list = document.value("revisions").toArray();
  ASSERT_EQ(list.size(), 2);
  const QJsonObject second = list[1].toObject();
  EXPECT_EQ(second.value("number").toInt(), 2);
  EXPECT_EQ(second.value("operation").toString(), "export");
  EXPECT_EQ(second.value("time").toString(), "2024-05-02T09:30:00Z");
  EXPECT_EQ(second.value("user").toString(), "admin");
  EXPECT_EQ(second.value("firmware").toString(), "P006.1.20");
  // Null because AddRevision never sets benchRun, unlike a revision written by a bench pass.
  EXPECT_TRUE(second.value("bench_run").isNull());
  const ProgramRun table = Cli({"history", kMac});
  EXPECT_NE(table.out.find("2  2024-05-02T09:30:00Z  export     ok"), std::string::npos)
      << table.out;

  // A well-formed MAC with no revisions is not an error: status 0, empty stdout, a note on stderr.
  // A malformed MAC is a usage error with status 2.
  const ProgramRun unknown = Cli({"history", "02:00:00:00:00:01"});
  EXPECT_EQ(unknown.status, 0);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "mivo-cli: the history holds no revision of 02:00:00:00:00:01\n");
  EXPECT_EQ(Cli({"history", "not-a-mac"}).status, 2);
}

TEST_F(HistoryCommandsTest, ShowAndDiffRevisionsWithoutEverShowingASecret) {
  FillHistory();
  // show prints the stored settingsText unchanged. Its SSID keeps the raw \xE9 byte, whereas diff
  // printed that value as the two bytes \xC3\xA9.
  const ProgramRun shown = Cli({"show", std::string(kMac) + "@2"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, (*Store().FindRevision(kMac, 2))->settingsText);
  EXPECT_NE(shown.out.find("\r\nProf1_SSID=Caf\xE9\r\n"), std::string::npos);  // as Save writes
  EXPECT_EQ(Cli({"show", std::string(kMac) + "@1", "-o", Path("one.txt")}).status, 0);
  EXPECT_EQ(ReadFile(Path("one.txt")), (*Store().FindRevision(kMac, 1))->settingsText);
  // A missing revision of a known phone ends with 3. An operand that is not of the MAC@N form ends
  // with 2.
  const ProgramRun missing = Cli({"show", std::string(kMac) + "@3"});
  EXPECT_EQ(missing.status, 3);
  EXPECT_NE(missing.err.find("02:00:00:00:58:37@3: no such revision"), std::string::npos);
  EXPECT_EQ(Cli({"show", "PhoneCNF.txt"}).status, 2);

  const std::string first = std::string(kMac) + "@1";
  const std::string second = std::string(kMac) + "@2";
  const ProgramRun text = Cli({"diff", first, second});
  EXPECT_EQ(text.status, 0) << text.err;
  // rfind from position 0 tests that the output starts with the security warning, before any
  // per-setting line.
  EXPECT_EQ(text.out.rfind("Lowers security:\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("Profile 1 / WPA Pre-shared Key ASCII Password "
                          "(Prof1_KeyASCIIpassword): changes (security setting, value not shown)"),
            std::string::npos)
      << text.out;
  // The three changes listed in FillHistory's comment; the key's value is replaced by a fixed
  // phrase.
  EXPECT_TRUE(text.out.ends_with("\n3 changes\n")) << text.out;
  const QJsonObject json = ParseJson(Cli({"diff", "--json", first, second}).out);
  EXPECT_TRUE(json.value("lowers_security").toBool());
  const QJsonArray settings = json.value("settings").toArray();
  EXPECT_EQ(Names(settings), (std::vector<std::string>{"Prof1_SSID", "Prof1_Authentication",
                                                       "Prof1_KeyASCIIpassword"}));
  // Authentication is a security setting, so its JSON entry carries neither old nor new value.
  EXPECT_FALSE(settings[1].toObject().contains("old"));
  EXPECT_FALSE(settings[1].toObject().contains("new"));

  // The phone's revision against the file Save made of it: the file names no security
  // setting, so exporting it would leave the profile Open.
  const std::string saved = Path("saved.txt");
  ASSERT_EQ(Cli({"show", first, "-o", saved}).status, 0);
  const ProgramRun againstFile = Cli({"diff", first, saved});
  EXPECT_NE(againstFile.out.find("Profile 1 becomes Open"), std::string::npos) << againstFile.out;
  // None of the three outputs, including the raw show of @2, may contain these two strings.
  for (const ProgramRun& run : {shown, text, againstFile}) {
    EXPECT_EQ(run.out.find("correct horse"), std::string::npos);
    EXPECT_EQ(run.out.find("0123456789"), std::string::npos);
  }
}

TEST_F(HistoryCommandsTest, LogSelectsByPhoneAndTime) {
  // Added in time order: a refused login of kMac, an export of kOtherMac that changed two
  // settings, and a plan of kMac.
  const history::AuditEntry entries[] = {
      {0, {"2024-05-01T09:00:00Z", "root", "pc1"}, kMac, "login", "refused", {}, ""},
      {0,
       {"2024-05-02T10:00:00Z", "admin", "pc1"},
       kOtherMac,
       "export",
       "ok",
       {"Prof1_SSID", "VDP"},
       ""},
      {0, {"2024-05-03T10:00:00Z", "admin", "pc2"}, kMac, "plan", "ok", {}, ""},
  };
  for (const history::AuditEntry& entry : entries) ASSERT_TRUE(Store().AddAudit(entry));
  const ProgramRun all = Cli({"log"});
  EXPECT_EQ(all.status, 0) << all.err;
  // An empty changed list prints as "-" and a non-empty one is joined with commas. RESULT is
  // padded to the width of "refused".
  EXPECT_EQ(all.out,
            "TIME (UTC)            MAC                OPERATION  RESULT   USER   HOST  CHANGED\n"
            "2024-05-01T09:00:00Z  02:00:00:00:58:37  login      refused  root   pc1   -\n"
            "2024-05-02T10:00:00Z  02:00:00:00:58:38  export     ok       admin  pc1   "
            "Prof1_SSID,VDP\n"
            "2024-05-03T10:00:00Z  02:00:00:00:58:37  plan       ok       admin  pc2   -\n");
  // Filters combine: kMac has a login on 05-01 and a plan on 05-03, so a date-only --since of
  // 2024-05-02 leaves just the plan.
  const QJsonArray selected =
      ParseJson(Cli({"log", "--json", "--mac", "02:00:00:00:58:37", "--since", "2024-05-02"}).out)
          .value("entries")
          .toArray();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0].toObject().value("operation").toString(), "plan");
  // The bound is inclusive: --since 2024-05-02T10:00 still keeps the export stamped exactly
  // 2024-05-02T10:00:00Z as the first entry.
  const QJsonArray changed = ParseJson(Cli({"log", "--json", "--since", "2024-05-02T10:00"}).out)
                                 .value("entries")
                                 .toArray()[0]
                                 .toObject()
                                 .value("changed")
                                 .toArray();
  EXPECT_EQ(changed, (QJsonArray{"Prof1_SSID", "VDP"}));
  // Free text for a time and a truncated MAC are both rejected with status 2.
  EXPECT_EQ(Cli({"log", "--since", "last week"}).status, 2);
  EXPECT_EQ(Cli({"log", "--mac", "02:00"}).status, 2);

  // The last rows only, still oldest first; the columns as wide as those rows need.
  const ProgramRun last = Cli({"log", "--limit", "2"});
  EXPECT_EQ(last.status, 0) << last.err;
  // With the refused row dropped, the widest RESULT is "ok", so that column shrinks to its
  // heading, which is one space narrower than in the full log.
  EXPECT_EQ(last.out,
            "TIME (UTC)            MAC                OPERATION  RESULT  USER   HOST  CHANGED\n"
            "2024-05-02T10:00:00Z  02:00:00:00:58:38  export     ok      admin  pc1   "
            "Prof1_SSID,VDP\n"
            "2024-05-03T10:00:00Z  02:00:00:00:58:37  plan       ok      admin  pc2   -\n");
  // The limit is applied after the --mac filter: kMac's single latest entry is the plan, not
  // kOtherMac's later-listed export.
  const QJsonArray lastOfPhone =
      ParseJson(Cli({"log", "--json", "--limit", "1", "--mac", "02:00:00:00:58:37"}).out)
          .value("entries")
          .toArray();
  ASSERT_EQ(lastOfPhone.size(), 1);
  EXPECT_EQ(lastOfPhone[0].toObject().value("operation").toString(), "plan");
  // A limit of zero is a usage error (status 2), not an empty listing.
  EXPECT_EQ(Cli({"log", "--limit", "0"}).status, 2);
}

TEST_F(HistoryCommandsTest, AStoreItCannotUseEndsEveryStoreCommandWithStatus9) {
  FillHistory();
  // The store handle is closed first so the raw sqlite3 connection can rewrite the header alone.
  m_store.reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((StateDir() + "/history.sqlite").c_str(), &db), SQLITE_OK);
  // One more than this build's schema version, so every command must refuse the file rather than
  // read it.
  const std::string newer = std::to_string(history::kSchemaVersion + 1);
  ASSERT_EQ(sqlite3_exec(db, ("PRAGMA user_version = " + newer).c_str(), nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  // Even diff with one revision operand ends with 9 before it reads the other file (x.txt does not
  // exist). Every case must leave stdout empty.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"history"},
                                             {"show", std::string(kMac) + "@1"},
                                             {"log"},
                                             {"diff", std::string(kMac) + "@1", "x.txt"}}) {
    const ProgramRun run = Cli(args);
    EXPECT_EQ(run.status, 9) << args[0];
    EXPECT_NE(run.err.find("has schema version " + newer + ", newer than this program knows"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
  }
  // --help never opens the store, so it still succeeds on the unusable file.
  for (const char* command : {"diff", "history", "show", "log"}) {
    const ProgramRun help = Cli({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_NE(help.out.find("Exit status: 0 done"), std::string::npos) << command;
  }
}

// mivo-cli answers diff, history and show on this user's history file itself, with what
// the whole program would answer, and hands every other command line to the whole
// program: a copy of it without the whole program beside it still answers those, and
// says for the others that it cannot run it.
TEST_F(HistoryCommandsTest, TheHistorysQuestionsAreAnsweredAsTheWholeProgramAnswersThem) {
  FillHistory();
  // Closed so the child programs read the file with no connection held by the test.
  m_store.reset();
  const std::string file = Write("a.txt", "Prof1_SSID=net\r\n");
  const std::string first = std::string(kMac) + "@1";
  // The list includes failing cases (a bad MAC, a missing revision, a missing operand, an unknown
  // option, help), so stderr and status are compared for those too.
  const std::vector<std::vector<std::string>> questions = {
      {"history"},
      {"history", kMac, "--json"},
      {"history", "nonsense"},
      {"show", first},
      {"show", std::string(kMac) + "@9"},
      {"diff", first, std::string(kMac) + "@2"},
      {"diff", file, first, "--json"},
      {"diff", first},
      {"show", "--help"},
      {"diff", "--bogus", first, first},
  };
  // A copy of mivo-cli placed in a folder with no whole program beside it.
  const std::string front = Path("alone/mivo-cli");
  std::filesystem::create_directories(Path("alone"));
  std::filesystem::copy_file(MIVO_CLI_PROGRAM, front);
  for (const std::vector<std::string>& args : questions) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    std::vector<std::string> whole = {MIVO_CLI_WHOLE_PROGRAM};
    whole.insert(whole.end(), args.begin(), args.end());
    const ProgramRun expected = testsupport::RunProgram(whole);
    const ProgramRun answered = Cli(args);
    EXPECT_EQ(answered.status, expected.status);
    EXPECT_EQ(answered.out, expected.out);
    EXPECT_EQ(answered.err, expected.err);
    std::vector<std::string> alone = {front};
    alone.insert(alone.end(), args.begin(), args.end());
    // For the lone copy only stdout is compared with the whole program's answer.
    EXPECT_EQ(testsupport::RunProgram(alone).out, expected.out);
  }

  // --version, log and any --store option, written either as a separate argument or with =, must
  // be handed on. The lone copy therefore fails with 127 and names the path it tried in alone/.
  const std::vector<std::vector<std::string>> others = {
      {"--version"},
      {"log"},
      {"history", "--store", "service=mivo"},
      {"show", "--store=service=mivo", first},
  };
  for (const std::vector<std::string>& args : others) {
    std::vector<std::string> alone = {front};
    alone.insert(alone.end(), args.begin(), args.end());
    const ProgramRun run = testsupport::RunProgram(alone);
    EXPECT_EQ(run.status, 127) << args[0];
    EXPECT_NE(run.err.find("mivo-cli: cannot run " + Path("alone/")), std::string::npos) << run.err;
  }
  // A store chosen through the environment is handed on just as --store is. The variable is
  // removed right after so later runs in this test are not affected.
  setenv("MIVO_STORE", "service=mivo", 1);
  EXPECT_EQ(testsupport::RunProgram({front, "history"}).status, 127);
  unsetenv("MIVO_STORE");
}

}  // namespace
}  // namespace mivo
