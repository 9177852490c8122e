// mivo-cli plan, export, apply and rollback against phonesim on loopback: what reaches the
// phone (its -v log and its state file), what the history keeps, and the exit statuses.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "changes/testing/settings_builder.h"
#include "cli/tests/cli_phone.h"
#include "history/revision_record.h"
#include "history/sqlite_history_store.h"
#include "settings/config_file.h"
#include "testsupport/child_process.h"
#include "testsupport/wait_until.h"

namespace mivo {
namespace {

using testsupport::CliPhone;
using testsupport::CliRun;
using testsupport::ReadFile;
using testsupport::RunSideBySide;
using testsupport::TempFolder;

// The MAC that each phone started here reports unless it is given --mac; plans carry it, history
// and rollback commands name it, and apply's refusal for another phone quotes it.
constexpr const char* kMac = "02:00:00:00:58:37";

// A phone on WPA (AKM) with an ASCII key on profile 1, WEP on profile 2, a phone book of two
// entries and one speed dial.
const std::string kSecured = std::string(changes::kSecuredPhone) + "SpeedDial_Num2=123\r\n";
// The key kSecured gives profile 1; exports and rollbacks get it back through secrets files, and
// the tests then search outputs, logs and history bytes to check that it is absent.
constexpr const char* kKey = "correct horse";
// Profile 2's WEP key in kSecured, searched for in the history the same way as kKey.
constexpr const char* kWepKey = "0123456789";

// Every JSON output of mivo-cli goes through here. A parse error or a "format" other than 1 fails
// the test without stopping it, and text that does not parse yields an empty object, so later
// lookups find nothing.
QJsonObject ParseJson(const std::string& text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
  EXPECT_EQ(document.object().value("format").toInt(), 1) << text;
  return document.object();
}

// QJsonValue::toString gives an empty string for a missing or non-string value, so a lookup of an
// absent key only makes the comparison fail.
std::string Text(const QJsonValue& value) { return value.toString().toStdString(); }

// Counts any upload request phonesim logged, whether the phone then took it, rejected it or never
// answered it; tests that must send nothing expect false.
bool Uploaded(CliPhone& phone) { return phone.Log().find("<- REQ upload") != std::string::npos; }

// The state file phonesim keeps for these settings: every setting, security ones included.
std::string StateText(const PhoneSettings& settings) {
  // Each row appends its own line through FormatLine, so the text is what a phone holding these
  // settings leaves in its state file, and it can be compared byte for byte after Stop.
  std::string text;
  for (int row = 0; row < settings.RowCount(); ++row) settings.FormatLine(row, text);
  return text;
}

// Everything the history keeps on disk, as bytes.
std::string HistoryBytes(const TempFolder& folder) {
  // Appends every file in the `state` folder, the SQLite database and anything else kept there, so
  // one substring search for a secret covers all of the history's storage.
  std::string bytes;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "state")) {
    bytes += ReadFile(entry.path());
  }
  return bytes;
}

// A fixture with static helpers only; each test makes its own TempFolder, so phones and histories
// running side by side share files only where a test passes the same folder.
class SafeCommands : public ::testing::Test {
 protected:
  // The defaults as Save writes them, with some values changed.
  static std::string Saved(const std::vector<std::pair<std::string, std::string>>& values) {
    // The defaults written out, then the listed keys set to new values by Edited; like any saved
    // file, it names no security setting.
    PhoneSettings settings;
    return testsupport::Edited(WriteToText(settings), values);
  }
  // What Save writes of the secured phone: no security setting in it.
  static std::string SavedSecured() {
    // kSecured parsed and written back out; comparing it with the phone's state shows which
    // security values the guard has to get from somewhere else.
    PhoneSettings secured = changes::Settings(kSecured);
    return WriteToText(secured);
  }
  // A phone whose state file (`state` in the folder) holds `lines` on top of the defaults;
  // mivo-cli keeps its history in the folder.
  static std::unique_ptr<CliPhone> PhoneWith(const TempFolder& folder, const std::string& lines,
                                             std::vector<std::string> options = {},
                                             const std::string& state = "phone.state") {
    // The state file is written before phonesim starts so that it loads these lines. `options` is
    // a copy, so adding --state leaves the caller's vector alone; a phone that never gets ready
    // fails the test but still returns.
    folder.Write(state, lines);
    options.insert(options.end(), {"--state", folder.Path(state)});
    auto phone = std::make_unique<CliPhone>(folder, options);
    EXPECT_TRUE(phone->Ready());
    return phone;
  }
  // Single quotes keep a path one word inside the command strings given to Cli and Local.
  static std::string Quoted(const std::string& path) { return "'" + path + "'"; }
  // mivo-cli ARGUMENTS against `phone`, started for the test to act on while it runs; its
  // standard error captured.
  static std::unique_ptr<testsupport::ChildProcess> StartCli(const TempFolder& folder,
                                                             const CliPhone& phone,
                                                             std::vector<std::string> arguments) {
    // mivo-cli runs through env with an admin store path nothing creates and its history in
    // `state` in the folder, the same folder HistoryBytes reads and the locking test opens.
    std::vector<std::string> argv = {"env", "MIVO_ADMIN_STORE=" + folder.Path("no-store"),
                                     "MIVO_STATE_DIR=" + folder.Path("state"), MIVO_CLI_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The phone's endpoint words go last, after the command's own arguments.
    for (const std::string& word : phone.Endpoint()) argv.push_back(word);
    return std::make_unique<testsupport::ChildProcess>(argv, true);
  }
};

// One plan shows every kind of edit once, with its old and new value (never a security
// value), and nothing but the import reaches the phone; a second plan is the same bytes.
TEST_F(SafeCommands, PlanShowsEachEditOnceAndSendsNothing) {
  TempFolder folder;
  auto phone = PhoneWith(folder, kSecured);
  // Read before any command, so the end of the test can show that neither plan changed what
  // phonesim holds.
  const std::string stateBefore = ReadFile(folder.Path("phone.state"));
  // The appended security lines give profile 1 a key other than kKey and repeat profile 2's own
  // values, so only profile 1's key should show up as a security change.
  const std::string file = folder.Write(
      "edited.txt", testsupport::Edited(SavedSecured(), {{"DispWelcomeMsg", "HELLO"},
                                                         {"SpeedDial_Num2", "456"},
                                                         {"PhBook_Count", "2"},
                                                         {"PhBook_OfficeNum", "101"}}) +
                        // Bob leaves, Cid comes, Ann's office number changes (above); profile 1
                        // gets a new key, profile 2 keeps its security settings.
                        "Prof1_Authentication=AKM\r\nProf1_KeyASCIIpassword=new key\r\n"
                        "Prof2_Authentication=SharedKey\r\nProf2_WEPkey1=0123456789\r\n"
                        "Prof2_WEPkey1_EncryptionBit=64\r\n");
  // The second record of the saved file is Bob's: make it Cid's.
  std::string text = ReadFile(file);
  // "PhBook_Name=Bob" is 15 characters, so only the name line is replaced and the rest of Bob's
  // record stays; the plan must still report Bob removed and Cid added, not a rename.
  text.replace(text.find("PhBook_Name=Bob"), 15, "PhBook_Name=Cid");
  folder.Write("edited.txt", text);

  // One plan as JSON and one as text, both written with --out; the comparisons below need the two
  // files to hold the same bytes, so the file does not depend on --json.
  const CliRun json =
      phone->Cli("plan " + Quoted(file) + " --json --out " + Quoted(folder.Path("plan1.json")));
  ASSERT_EQ(json.status, 0) << json.err;
  const CliRun plain =
      phone->Cli("plan " + Quoted(file) + " --out " + Quoted(folder.Path("plan2.json")));
  ASSERT_EQ(plain.status, 0) << plain.err;

  const QJsonObject plan = ParseJson(json.out);
  // What --json prints on stdout is exactly what --out wrote.
  EXPECT_EQ(json.out, ReadFile(folder.Path("plan1.json")));
  EXPECT_EQ(ReadFile(folder.Path("plan1.json")), ReadFile(folder.Path("plan2.json")));
  EXPECT_EQ(Text(plan.value("mac")), kMac);
  // Only the digest's length, 64 characters, is checked; its value depends on the phone's
  // settings.
  EXPECT_EQ(Text(plan.value("phone_digest")).size(), 64u);
  // The settings in the order the plan lists them. A security change carries no values at all, so
  // its before and after stay empty and are never compared.
  const struct {
    const char* name;
    bool security;
    const char* before;
    const char* after;
  } expected[] = {
      {"Prof1_KeyASCIIpassword", true, "", ""},
      {"DispWelcomeMsg", false, "VELTO", "HELLO"},
      {"SpeedDial_Num2", false, "123", "456"},
  };
  const QJsonArray settings = plan.value("settings").toArray();
  // Three settings: profile 1's key, the welcome message and speed dial 2. Profile 2's lines match
  // the phone and add nothing.
  ASSERT_EQ(settings.size(), std::size(expected)) << json.out;
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    const QJsonObject change = settings[static_cast<int>(i)].toObject();
    EXPECT_EQ(Text(change.value("name")), expected[i].name);
    EXPECT_EQ(change.value("security").toBool(), expected[i].security);
    // The "old" key is missing from a security change altogether, not merely left empty.
    EXPECT_EQ(change.contains("old"), !expected[i].security);
    if (!expected[i].security) {
      EXPECT_EQ(Text(change.value("old")), expected[i].before);
      EXPECT_EQ(Text(change.value("new")), expected[i].after);
    }
  }
  const QJsonArray book = plan.value("phone_book").toArray();
  // Ann changed, Bob removed, Cid added, in that order.
  ASSERT_EQ(book.size(), 3) << json.out;
  const QJsonObject ann = book[0].toObject();
  EXPECT_EQ(Text(ann.value("change")), "changed");
  EXPECT_EQ(Text(ann.value("old").toObject().value("office_number")), "100");
  EXPECT_EQ(Text(ann.value("new").toObject().value("office_number")), "101");
  EXPECT_EQ(Text(book[1].toObject().value("change")), "removed");
  EXPECT_EQ(Text(book[1].toObject().value("old").toObject().value("name")), "Bob");
  EXPECT_EQ(Text(book[2].toObject().value("change")), "added");
  EXPECT_EQ(Text(book[2].toObject().value("new").toObject().value("name")), "Cid");

  // The text form names a setting by its label and then its key, old value to new.
  EXPECT_NE(plain.out.find("  Welcome Message (DispWelcomeMsg): \"VELTO\" -> \"HELLO\"\n"),
            std::string::npos)
      << plain.out;
  // 3 settings plus 3 phone book changes make the 6 counted on the last line.
  EXPECT_TRUE(plain.out.ends_with("\n6 changes\n")) << plain.out;
  // Neither the new key nor the key the phone holds appears in either output.
  for (const CliRun& run : {json, plain}) {
    EXPECT_EQ(run.out.find("new key"), std::string::npos);
    EXPECT_EQ(run.out.find(kKey), std::string::npos);
  }
  const std::string log = phone->Log();
  // A plan reads the phone's settings through an import request but uploads nothing, and after
  // Stop the state file is still the bytes read at the start.
  EXPECT_NE(log.find("<- REQ import"), std::string::npos);
  EXPECT_FALSE(Uploaded(*phone)) << log;
  phone->Stop();
  EXPECT_EQ(ReadFile(folder.Path("phone.state")), stateBefore);
}

// A phone that holds the file already gets nothing, from plan or export.
TEST_F(SafeCommands, NothingToChangeSendsNothing) {
  TempFolder folder;
  // The phone and the file hold the same settings, so there is nothing to send.
  const std::string saved = Saved({{"DispWelcomeMsg", "HELLO"}, {"Prof2_SSID", "lab"}});
  auto phone = PhoneWith(folder, saved);
  const std::string file = folder.Write("same.txt", saved);

  const CliRun plan = phone->Cli("plan " + Quoted(file));
  EXPECT_EQ(plan.status, 0) << plan.err;
  // With nothing to change, plan prints only the count.
  EXPECT_EQ(plan.out, "0 changes\n");
  // export with --yes still exits 0 and says on stderr that the phone already holds the file,
  // without any upload.
  const CliRun exported = phone->Cli("export " + Quoted(file) + " --yes");
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.err.find("0 changes: the phone holds"), std::string::npos) << exported.err;
  EXPECT_FALSE(Uploaded(*phone));
  // Local runs without the phone. The audit log holds one row for the plan and one for the export,
  // whose result is "0 changes".
  const CliRun log = phone->Local("log --json");
  const QJsonArray entries = ParseJson(log.out).value("entries").toArray();
  ASSERT_EQ(entries.size(), 2) << log.out;
  EXPECT_EQ(Text(entries[0].toObject().value("operation")), "plan");
  EXPECT_EQ(Text(entries[1].toObject().value("result")), "0 changes");
}

// The backup is kept before the upload, and the read-back finds what the phone did not
// take as it was sent.
TEST_F(SafeCommands, BackupBeforeTheUploadAndReadBackOfEveryValueSent) {
  // Three phones side by side, each in its own folder, all sent the same one-setting file.
  const std::string edited = Saved({{"DispWelcomeMsg", "HELLO"}});
  RunSideBySide({
      [&] {
        SCOPED_TRACE("a phone that keeps another value");
        TempFolder folder;
        // phonesim keeps DispGreetingMsg as "Altered" after the upload, a setting the file never
        // changed; the read-back has to catch it.
        auto phone = PhoneWith(folder, "", {"--alter-on-upload", "DispGreetingMsg=Altered"});
        const CliRun run =
            phone->Cli("export " + Quoted(folder.Write("f.txt", edited)) + " --yes --json");
        // 10 is the status the help names for a read-back that differs.
        EXPECT_EQ(run.status, 10) << run.err;
        const QJsonObject report = ParseJson(run.out);
        EXPECT_EQ(Text(report.value("result")), "read-back differs");
        // The backup is revision 1, kept before the upload; the export is revision 2 and carries
        // the read-back's result.
        EXPECT_EQ(report.value("backup_revision").toInt(), 1);
        EXPECT_EQ(report.value("revision").toInt(), 2);
        const QJsonObject readBack = report.value("read_back").toObject();
        EXPECT_FALSE(readBack.value("verified").toBool());
        const QJsonArray differences =
            readBack.value("differences").toObject().value("settings").toArray();
        // Only the altered setting differs; its old value is the file's default and its new one
        // what the phone kept.
        ASSERT_EQ(differences.size(), 1) << run.out;
        EXPECT_EQ(Text(differences[0].toObject().value("name")), "DispGreetingMsg");
        EXPECT_EQ(Text(differences[0].toObject().value("old")), "Velto Systems");
        EXPECT_EQ(Text(differences[0].toObject().value("new")), "Altered");
        const QJsonArray revisions =
            ParseJson(phone->Local(std::string("history --json ") + kMac).out)
                .value("revisions")
                .toArray();
        ASSERT_EQ(revisions.size(), 2);
        EXPECT_EQ(Text(revisions[0].toObject().value("operation")), "backup");
        EXPECT_EQ(Text(revisions[1].toObject().value("result")), "read-back differs");
      },
      [&] {
        SCOPED_TRACE("a phone that rejects a good setting");
        TempFolder folder;
        // phonesim refuses DispWelcomeMsg on upload, although the value is valid.
        auto phone = PhoneWith(folder, "", {"--reject-on-upload", "DispWelcomeMsg"});
        const CliRun run = phone->Cli("export " + Quoted(folder.Write("f.txt", edited)) + " --yes");
        EXPECT_EQ(run.status, 10) << run.err;
        // stdout shows the value sent, then the difference the read-back found; the phone's own
        // error goes to stderr.
        EXPECT_EQ(run.out,
                  "DispWelcomeMsg=HELLO\n"
                  "The phone does not hold what was sent:\n"
                  "  Welcome Message (DispWelcomeMsg): rejected by the phone \"HELLO\"\n"
                  "1 difference\n");
        EXPECT_NE(run.err.find("error 201 (Upload)"), std::string::npos) << run.err;
      },
      [&] {
        SCOPED_TRACE("the link drops at the upload request");
        TempFolder folder;
        // phonesim drops the link when the upload request arrives, after the backup was kept.
        auto phone = PhoneWith(folder, "", {"--close-at", "upload:request"});
        const CliRun run = phone->Cli("export " + Quoted(folder.Write("f.txt", edited)) + " --yes");
        // Exit status 4. The history keeps only the backup and no export revision, and the single
        // audit row records the lost link.
        EXPECT_EQ(run.status, 4) << run.err;
        const QJsonArray revisions =
            ParseJson(phone->Local(std::string("history --json ") + kMac).out)
                .value("revisions")
                .toArray();
        ASSERT_EQ(revisions.size(), 1);
        EXPECT_EQ(Text(revisions[0].toObject().value("operation")), "backup");
        const QJsonArray audit =
            ParseJson(phone->Local("log --json").out).value("entries").toArray();
        ASSERT_EQ(audit.size(), 1);
        EXPECT_EQ(Text(audit[0].toObject().value("result")), "link lost");
      },
  });
}

// A saved file names no security setting: exporting it to a secured phone is refused,
// unless the settings come from a secrets file or the user allows the defaults.
TEST_F(SafeCommands, SecurityGuardRefusesToLeaveProfilesOpen) {
  // The saved file names no security setting; `secrets` gives both profiles' values.
  const std::string saved = SavedSecured();
  const std::string secrets = std::string("# the keys of the lab\r\nProf1_Authentication=AKM\r\n") +
                              "Prof1_KeyASCIIpassword=" + kKey +
                              "\r\nProf2_Authentication=SharedKey\r\n" +
                              "Prof2_WEPkey1=" + kWepKey + "\r\nProf2_WEPkey1_EncryptionBit=64\r\n";
  RunSideBySide({
      [&] {
        SCOPED_TRACE("refused");
        TempFolder folder;
        // Without secrets, exporting to a secured phone stops at status 12 and nothing is
        // uploaded.
        auto phone = PhoneWith(folder, kSecured);
        const std::string file = folder.Write("saved.txt", saved);
        const CliRun run = phone->Cli("export " + Quoted(file) + " --yes");
        EXPECT_EQ(run.status, 12) << run.err;
        EXPECT_NE(run.err.find("refused: the security settings of profiles 1 and 2 would be sent "
                               "as the defaults (Open, no keys)"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(Uploaded(*phone));
        // A secrets file others may read is refused before anything is sent.
        const std::string open = folder.Write("open-secrets.txt", secrets);
        ::chmod(open.c_str(), 0644);
        const CliRun readable = phone->Cli("export " + Quoted(file) + " --yes --secrets " + open);
        EXPECT_EQ(readable.status, 3);
        EXPECT_NE(readable.err.find("others than its owner may read or write it (mode 0644)"),
                  std::string::npos)
            << readable.err;
        EXPECT_EQ(readable.err.find(kKey), std::string::npos);
        // find equals rfind only when the log holds one connection or none, so the two exports
        // together reached the phone at most once.
        EXPECT_EQ(phone->Log().find("connection from"), phone->Log().rfind("connection from"));
      },
      [&] {
        SCOPED_TRACE("--secrets");
        TempFolder folder;
        // With DispWelcomeMsg=OLD on the phone, finding the saved file's VELTO afterwards shows
        // the file was sent.
        auto phone = PhoneWith(folder, kSecured + "DispWelcomeMsg=OLD\r\n");
        const std::string path = folder.Write("secrets.txt", secrets);
        ::chmod(path.c_str(), 0600);
        const CliRun run = phone->Cli("export " + Quoted(folder.Write("saved.txt", saved)) +
                                      " --yes --secrets " + Quoted(path));
        EXPECT_EQ(run.status, 0) << run.err;
        phone->Stop();
        const std::string state = ReadFile(folder.Path("phone.state"));
        // The keys from the secrets file reached the phone, yet the history bytes hold neither of
        // them.
        EXPECT_NE(state.find(std::string("Prof1_KeyASCIIpassword=") + kKey), std::string::npos);
        EXPECT_NE(state.find("Prof2_Authentication=SharedKey"), std::string::npos);
        EXPECT_NE(state.find("DispWelcomeMsg=VELTO"), std::string::npos);
        EXPECT_EQ(HistoryBytes(folder).find(kKey), std::string::npos);
        EXPECT_EQ(HistoryBytes(folder).find(kWepKey), std::string::npos);
      },
      [&] {
        SCOPED_TRACE("the phone lock password");
        TempFolder folder;
        // keys.txt gives only the profiles' values, so the lock password would be left at its
        // default and the export is refused; all.txt also gives the password.
        auto phone = PhoneWith(folder, kSecured + "PhoneLockPW=1357\r\nDispWelcomeMsg=OLD\r\n");
        const std::string keys = folder.Write("keys.txt", secrets);  // the profiles' only
        const std::string all = folder.Write("all.txt", secrets + "PhoneLockPW=1357\r\n");
        ::chmod(keys.c_str(), 0600);
        ::chmod(all.c_str(), 0600);
        const std::string file = Quoted(folder.Write("saved.txt", saved));
        const CliRun refused = phone->Cli("export " + file + " --yes --secrets " + Quoted(keys));
        EXPECT_EQ(refused.status, 12) << refused.err;
        EXPECT_NE(refused.err.find("refused: the phone lock password would be sent as the "
                                   "default (none)"),
                  std::string::npos)
            << refused.err;
        // Stderr lists what the refused export would lower before naming the refusal's cause.
        EXPECT_NE(refused.err.find("Lowers security:\n  The phone lock password becomes empty"),
                  std::string::npos)
            << refused.err;
        EXPECT_FALSE(Uploaded(*phone));
        const CliRun run = phone->Cli("export " + file + " --yes --secrets " + Quoted(all));
        EXPECT_EQ(run.status, 0) << run.err;
        phone->Stop();
        const std::string state = ReadFile(folder.Path("phone.state"));
        EXPECT_NE(state.find("PhoneLockPW=1357\r\n"), std::string::npos);
        EXPECT_NE(state.find("DispWelcomeMsg=VELTO"), std::string::npos);
        // The lock password reached the phone but not the history.
        EXPECT_EQ(HistoryBytes(folder).find("1357"), std::string::npos);
      },
      [&] {
        // --allow-open-security sends the defaults for both profiles; the JSON report marks the
        // change as lowering security, and profile 1 ends up Open.
        SCOPED_TRACE("--allow-open-security");
        TempFolder folder;
        auto phone = PhoneWith(folder, kSecured);
        const CliRun run = phone->Cli("export " + Quoted(folder.Write("saved.txt", saved)) +
                                      " --yes --allow-open-security --json");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(
            ParseJson(run.out).value("changes").toObject().value("lowers_security").toBool());
        phone->Stop();
        EXPECT_NE(ReadFile(folder.Path("phone.state")).find("Prof1_Authentication=Open"),
                  std::string::npos);
        // The keys the phone held went into the backup revision as digests only.
        EXPECT_EQ(HistoryBytes(folder).find(kKey), std::string::npos);
        EXPECT_EQ(HistoryBytes(folder).find(kWepKey), std::string::npos);
      },
  });
}

// apply exports exactly what was planned, or nothing.
TEST_F(SafeCommands, ApplyRefusesWhatDriftedSinceThePlan) {
  TempFolder folder;
  // The plan is made against `base`, then applied by three phones in the branches below.
  const std::string base = Saved({{"Prof2_SSID", "lab"}});
  auto phone = PhoneWith(folder, base);
  const std::string file = folder.Write("f.txt", Saved({{"Prof2_SSID", "office"}}));
  const std::string plan = Quoted(folder.Path("plan.json"));
  ASSERT_EQ(phone->Cli("plan " + Quoted(file) + " --out " + plan).status, 0);

  RunSideBySide({
      [&] {
        SCOPED_TRACE("the phone's settings changed");
        // The same folder, so the same history, but another state file and so a second phone; its
        // extra VDPTTL line makes its settings differ from the planned ones.
        auto changed = PhoneWith(folder, base + "VDPTTL=200\r\n", {}, "changed.state");
        const CliRun run = changed->Cli("apply " + plan + " --yes");
        EXPECT_EQ(run.status, 11) << run.err;
        EXPECT_NE(run.err.find("the phone's settings changed since the plan was made"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(Uploaded(*changed));
      },
      [&] {
        SCOPED_TRACE("another phone");
        // The same settings on a phone with another MAC; apply names both MACs and sends nothing.
        auto another = PhoneWith(folder, base, {"--mac", "02:00:00:00:58:99"}, "another.state");
        const CliRun run = another->Cli("apply " + plan + " --yes");
        EXPECT_EQ(run.status, 11) << run.err;
        EXPECT_NE(run.err.find("this is the phone 02:00:00:00:58:99, not 02:00:00:00:58:37"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(Uploaded(*another));
      },
      [&] {
        SCOPED_TRACE("unchanged");
        // Only the phone the plan was made against, unchanged, takes the upload.
        const CliRun run = phone->Cli("apply " + plan + " --yes");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Uploaded(*phone));
      },
  });
  // The plan was made for the file as it was.
  folder.Write("f.txt", Saved({{"Prof2_SSID", "elsewhere"}}));
  // After f.txt is rewritten, the same plan is refused with status 11, since the file no longer
  // matches what was planned.
  const CliRun edited = phone->Cli("apply " + plan + " --yes");
  EXPECT_EQ(edited.status, 11);
  EXPECT_NE(edited.err.find("changed since the plan was made; nothing was sent"), std::string::npos)
      << edited.err;
}

// rollback brings back the revision, security settings included where the history can
// tell them (the defaults, what the phone holds) or a secrets file gives them.
TEST_F(SafeCommands, RollbackBringsThePhoneBackToARevision) {
  const PhoneSettings revisionSettings = changes::Settings(kSecured);
  // After a rollback to revision 1, the phone must hold exactly kSecured's settings, security
  // values included.
  const std::string expectedState = StateText(revisionSettings);
  // Revision 1 of the phone, as a backup would have kept it.
  const auto seed = [&](const TempFolder& folder, const std::string& lines = kSecured) {
    // The store opens a file inside `state`, so the folder must exist first.
    std::filesystem::create_directories(folder.path() / "state");
    auto store = history::SqliteHistoryStore::Open(folder.Path("state/history.sqlite"));
    ASSERT_TRUE(store) << store.error();
    // Built with the store's own digest key, as a revision mivo-cli adds itself, and stamped now
    // as a backup with result "ok".
    history::NewRevision revision =
        history::MakeRevision(kMac, changes::Settings(lines), (*store)->DigestKey());
    revision.stamp = history::CurrentStamp();
    revision.operation = "backup";
    revision.result = "ok";
    ASSERT_TRUE((*store)->AddRevision(revision));
  };
  // The branches add --secrets or --allow-open-security to this command.
  const std::string rollback = std::string("rollback ") + kMac + " --to 1 --yes";
  RunSideBySide({
      [&] {
        SCOPED_TRACE("plain settings changed since");
        TempFolder folder;
        seed(folder);
        // Two plain settings differ from the revision, and both are counted and sent back.
        auto phone = PhoneWith(folder, kSecured + "DispWelcomeMsg=LATER\r\nProf3_SSID=x\r\n");
        const CliRun run = phone->Cli(rollback);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("2 changes"), std::string::npos) << run.err;
        phone->Stop();
        EXPECT_EQ(ReadFile(folder.Path("phone.state")), expectedState);
        const QJsonArray revisions =
            ParseJson(phone->Local(std::string("history --json ") + kMac).out)
                .value("revisions")
                .toArray();
        // Three revisions, the seeded one first and the rollback last.
        ASSERT_EQ(revisions.size(), 3);
        EXPECT_EQ(Text(revisions[2].toObject().value("operation")), "rollback");
      },
      [&] {
        SCOPED_TRACE("a key changed since");
        TempFolder folder;
        seed(folder);
        // The phone's key is now neither the revision's nor the default, so the history cannot
        // restore it and the rollback is refused; the WEP key the phone still holds is not
        // refused.
        auto phone = PhoneWith(folder, kSecured + "Prof1_KeyASCIIpassword=other key\r\n");
        const CliRun refused = phone->Cli(rollback);
        EXPECT_EQ(refused.status, 12) << refused.err;
        EXPECT_NE(refused.err.find("profile 1 would be sent as the defaults"), std::string::npos)
            << refused.err;
        EXPECT_FALSE(Uploaded(*phone));
        const std::string secrets =
            folder.Write("secrets.txt", std::string("Prof1_KeyASCIIpassword=") + kKey + "\r\n");
        ::chmod(secrets.c_str(), 0600);
        // A secrets file giving the revision's key lets the rollback go through to exactly the
        // revision's state.
        const CliRun run = phone->Cli(rollback + " --secrets " + Quoted(secrets));
        EXPECT_EQ(run.status, 0) << run.err;
        phone->Stop();
        EXPECT_EQ(ReadFile(folder.Path("phone.state")), expectedState);
        // None of the three keys, old, current or unchanged, shows up in the history or the plain
        // log.
        for (const char* secret : {kKey, "other key", kWepKey}) {
          EXPECT_EQ(HistoryBytes(folder).find(secret), std::string::npos) << secret;
          EXPECT_EQ(phone->Local("log").out.find(secret), std::string::npos) << secret;
        }
      },
      [&] {
        SCOPED_TRACE("a lock password the history cannot restore");
        TempFolder folder;
        // The revision holds 2468, the phone 1357: neither the default nor the current value, so
        // no secrets file and no refusal message can leave it out.
        seed(folder, kSecured + "PhoneLockPW=2468\r\n");
        auto phone = PhoneWith(folder, kSecured + "PhoneLockPW=1357\r\n");
        const CliRun refused = phone->Cli(rollback);
        EXPECT_EQ(refused.status, 12) << refused.err;
        EXPECT_NE(refused.err.find("the phone lock password would be sent as the default (none): "
                                   "revision 1 of 02:00:00:00:58:37 holds values for PhoneLockPW "
                                   "that are neither the defaults nor what the phone holds now"),
                  std::string::npos)
            << refused.err;
        EXPECT_FALSE(Uploaded(*phone));
      },
      [&] {
        SCOPED_TRACE("a revision from before security was set");
        TempFolder folder;
        // A revision whose settings hold no security values, while the phone now has keys and a
        // lock password.
        seed(folder, "DispWelcomeMsg=EARLY\r\n");
        auto phone = PhoneWith(folder, kSecured + "PhoneLockPW=1357\r\n");
        const CliRun refused = phone->Cli(rollback);
        EXPECT_EQ(refused.status, 12) << refused.err;
        EXPECT_NE(refused.err.find("the security settings of profiles 1 and 2 would be sent as "
                                   "the defaults (Open, no keys) and the phone lock password "
                                   "would be sent as the default (none): revision 1 of "
                                   "02:00:00:00:58:37 is from before they were set"),
                  std::string::npos)
            << refused.err;
        EXPECT_FALSE(Uploaded(*phone));
        // With --allow-open-security, the rollback sends the defaults: profile 1 Open and an empty
        // lock password, next to the revision's welcome message.
        const CliRun run = phone->Cli(rollback + " --allow-open-security");
        EXPECT_EQ(run.status, 0) << run.err;
        phone->Stop();
        const std::string state = ReadFile(folder.Path("phone.state"));
        for (const char* line :
             {"Prof1_Authentication=Open\r\n", "PhoneLockPW=\r\n", "DispWelcomeMsg=EARLY\r\n"}) {
          EXPECT_NE(state.find(line), std::string::npos) << line;
        }
      },
  });
}

// Every command that reaches the phone leaves one audit row; an import also a revision.
TEST_F(SafeCommands, EveryPhoneOperationLeavesOneAuditRow) {
  TempFolder folder;
  // Three commands run one after another on this phone; the other branch uses its own folder, so
  // its audit rows stay separate.
  auto phone = PhoneWith(folder, "");
  RunSideBySide({
      [&] {
        EXPECT_EQ(phone->Cli("import -o " + Quoted(folder.Path("back.txt"))).status, 0);
        EXPECT_EQ(phone->Cli("info").status, 0);
        EXPECT_EQ(phone->Cli("factory-reset --yes").status, 0);
      },
      [&] {
        TempFolder other;
        auto refusing = PhoneWith(other, "");
        // Logging in as "user" is refused with status 5, which still leaves one audit row, "login"
        // with result "refused".
        const CliRun run = refusing->Cli("info --user user");
        EXPECT_EQ(run.status, 5) << run.err;
        const QJsonArray rows =
            ParseJson(refusing->Local("log --json").out).value("entries").toArray();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(Text(rows[0].toObject().value("operation")), "login");
        EXPECT_EQ(Text(rows[0].toObject().value("result")), "refused");
      },
  });
  // Each row names the phone and reads "ok", in the order the commands ran.
  const QJsonArray rows = ParseJson(phone->Local("log --json").out).value("entries").toArray();
  std::vector<std::string> operations;
  for (const QJsonValue& row : rows) {
    EXPECT_EQ(Text(row.toObject().value("mac")), kMac);
    EXPECT_EQ(Text(row.toObject().value("result")), "ok");
    operations.push_back(Text(row.toObject().value("operation")));
  }
  EXPECT_EQ(operations, (std::vector<std::string>{"import", "info", "factory-reset"}));
  const QJsonArray revisions = ParseJson(phone->Local(std::string("history --json ") + kMac).out)
                                   .value("revisions")
                                   .toArray();
  // Only the import left a revision; info and factory-reset are in the audit log alone.
  ASSERT_EQ(revisions.size(), 1);
  EXPECT_EQ(Text(revisions[0].toObject().value("operation")), "import");
  EXPECT_EQ(Text(revisions[0].toObject().value("firmware")), "P006.1.20");
}

// Without a usable history the guarded export refuses, unless told to go on; the
// other commands go on and say what was not kept.
TEST_F(SafeCommands, AHistoryThatCannotBeUsedStopsNothingSilently) {
  TempFolder folder;
  // A regular file where the history folder goes, so mivo-cli cannot keep its history in `state`.
  folder.Write("state", "not a folder");
  auto phone = PhoneWith(folder, "");
  const std::string file = folder.Write("f.txt", Saved({{"DispWelcomeMsg", "HELLO"}}));
  RunSideBySide({
      [&] {
        const CliRun refused = phone->Cli("export " + Quoted(file) + " --yes");
        // Status 9 comes before any connection, as the empty search of phonesim's log shows.
        EXPECT_EQ(refused.status, 9);
        EXPECT_NE(refused.err.find("give --without-history to export anyway"), std::string::npos)
            << refused.err;
        EXPECT_EQ(phone->Log().find("connection from"), std::string::npos);
        // --without-history lets the export go on, with a warning and a finished read-back.
        const CliRun run = phone->Cli("export " + Quoted(file) + " --yes --without-history");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("warning: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("read-back: the phone holds every value sent"), std::string::npos)
            << run.err;
      },
      [&] {
        TempFolder other;
        other.Write("state", "not a folder");
        auto second = PhoneWith(other, "");
        // import goes on and says so, while plan with the same unusable history stops at status 9.
        const CliRun imported = second->Cli("import -o " + Quoted(other.Path("back.txt")));
        EXPECT_EQ(imported.status, 0) << imported.err;
        EXPECT_NE(imported.err.find("goes on without the history"), std::string::npos)
            << imported.err;
        EXPECT_EQ(second->Cli("plan " + Quoted(file) + " --out " + Quoted(other.Path("p"))).status,
                  9);
      },
  });
}

// SIGINT or SIGTERM at each step of an export. Before the upload nothing is sent; after
// it the read-back is finished; a second signal ends the command at once, with the export
// recorded as interrupted in the audit log and the history (never the backup as the
// phone's last settings).
TEST_F(SafeCommands, SignalsDuringAnExportSendNothingOrAreRecorded) {
  const std::string edited = Saved({{"DispWelcomeMsg", "HELLO"}});
  // One signal scenario; `revisions` holds "operation result" for each history entry, empty when
  // nothing may be uploaded.
  struct Case {
    const char* name;
    std::vector<std::string> phoneOptions;
    const char* waitFor;    // in phonesim's log, before the first signal
    std::vector<int> sent;  // the signals, in order
    int status;
    const char* audit;
    std::vector<std::string> revisions;  // operation and result of each
  };
  // An import that never gets its reply (SIGINT, 130), an upload that is slowed (SIGINT, done
  // anyway) and an upload that never gets its reply (two SIGTERMs, 143).
  const Case cases[] = {
      {"during the import, before the upload",
       {"--withhold-reply", "import"},
       "<- REQ import",
       {SIGINT},
       130,
       "interrupted, nothing sent",
       {}},
      {"once, during the upload",
       {"--tftp-delay", "2:1500"},
       "<- REQ upload",
       {SIGINT},
       0,
       "ok",
       {"backup ok", "export ok"}},
      {"twice, after the upload",
       {"--withhold-reply", "upload"},
       "<- REQ upload",
       {SIGTERM, SIGTERM},
       143,
       "interrupted",
       {"backup ok", "export interrupted"}},
  };
  std::vector<std::function<void()>> runs;
  for (const Case& c : cases) {
    // The lambda holds c by reference, an element of `cases`, which lives until the test body
    // ends.
    runs.emplace_back([&] {
      SCOPED_TRACE(c.name);
      TempFolder folder;
      auto phone = PhoneWith(folder, "", c.phoneOptions);
      const auto started =
          StartCli(folder, *phone, {"export", folder.Write("f.txt", edited), "--yes"});
      testsupport::ChildProcess& cli = *started;
      // The first signal is sent only once phonesim logged the request, so it lands at the step
      // the case names.
      ASSERT_TRUE(testsupport::WaitUntil(
          [&] { return phone->Log().find(c.waitFor) != std::string::npos; }));
      for (size_t i = 0; i < c.sent.size(); ++i) {
        ::kill(cli.pid(), c.sent[i]);
        // The next signal only once this one was heard.
        if (i + 1 < c.sent.size()) {
          ASSERT_TRUE(testsupport::WaitUntil([&] {
            // The second signal must come after mivo-cli said it heard the first, or both could
            // arrive before any handling.
            return cli.ReadAll(true).find("interrupt again") != std::string::npos;
          })) << cli.ReadAll(true);
        }
      }
      EXPECT_EQ(cli.Wait(), c.status) << cli.ReadAll(true);
      // An upload happened exactly in the cases that expect revisions.
      EXPECT_EQ(Uploaded(*phone), c.revisions.size() > 0) << phone->Log();
      const QJsonArray audit = ParseJson(phone->Local("log --json").out).value("entries").toArray();
      ASSERT_FALSE(audit.empty());
      // The last audit row is the export's, carrying how the interruption ended.
      const QJsonObject row = audit.last().toObject();
      EXPECT_EQ(Text(row.value("operation")), "export");
      EXPECT_EQ(Text(row.value("result")), c.audit);
      std::vector<std::string> revisions;
      for (const QJsonValue& revision :
           ParseJson(phone->Local(std::string("history --json ") + kMac).out)
               .value("revisions")
               .toArray()) {
        revisions.push_back(Text(revision.toObject().value("operation")) + " " +
                            Text(revision.toObject().value("result")));
      }
      // An interrupted export appears as such after the backup, not as the phone's last settings.
      EXPECT_EQ(revisions, c.revisions);
    });
  }
  RunSideBySide(runs);
}

// The history fails after the backup: locked by another process for longer than its
// write wait, or on a filesystem that filled up. The phone was changed all the same, and
// the command must not pass for done: it names what was not kept, status 14.
TEST_F(SafeCommands, AChangeTheHistoryCannotKeepIsNotDone) {
  const std::string edited = Saved({{"DispWelcomeMsg", "HELLO"}});
  // Runs the export, `afterBackup` once the backup is kept; phonesim's log.
  const auto run = [&](const TempFolder& folder,
                       const std::function<void()>& afterBackup) -> std::string {
    // The history is in working order until `afterBackup` runs.
    auto phone = PhoneWith(folder, "");
    const auto cli = StartCli(folder, *phone, {"export", folder.Write("f.txt", edited), "--yes"});
    // The backup is kept before the upload request.
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return phone->Log().find("<- REQ upload") != std::string::npos; }));
    // Whatever breaks the history now comes after the backup was kept and before the export is
    // recorded.
    afterBackup();
    // 14 is the status the help names for an export that was not recorded.
    EXPECT_EQ(cli->Wait(), 14) << cli->ReadAll(true);
    const std::string err = cli->ReadAll(true);
    EXPECT_NE(err.find("exported, but not recorded: the history did not keep the revision of "
                       "what the phone now holds and the audit row"),
              std::string::npos)
        << err;
    phone->Stop();
    // The phone did change, so the status reports a real change that the history lacks.
    EXPECT_NE(ReadFile(folder.Path("phone.state")).find("DispWelcomeMsg=HELLO"), std::string::npos);
    return phone->Log();
  };
  RunSideBySide({
      [&] {
        SCOPED_TRACE("locked by another process");
        TempFolder folder;
        sqlite3* other = nullptr;
        // BEGIN EXCLUSIVE on the same database file holds a lock that mivo-cli must wait on;
        // `other` closes only after run returns, so the lock lasts the whole command.
        const std::string log = run(folder, [&] {
          ASSERT_EQ(sqlite3_open(folder.Path("state/history.sqlite").c_str(), &other), SQLITE_OK);
          ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        });
        sqlite3_close_v2(other);
        // While the rows wait for the history, the phone keeps hearing its keep-alive.
        const size_t readBack = log.rfind("-> CNF import");
        ASSERT_NE(readBack, std::string::npos);
        const size_t logout = log.find("<- REQ logout", readBack);
        EXPECT_LT(log.find("<- REQ probe", readBack), logout) << log.substr(readBack);
      },
      [&] {
        SCOPED_TRACE("a filesystem that fills up");
        // The tmpfs mount needs root, so the case is skipped otherwise.
        if (::geteuid() != 0) GTEST_SKIP() << "mounting a small filesystem needs root";
        TempFolder folder;
        const std::string state = folder.Path("state");
        std::filesystem::create_directories(state);
        // A 1 MiB tmpfs owned by root with mode 0700 stands in for the history folder.
        ASSERT_EQ(
            testsupport::RunShell("mount -t tmpfs -o size=1m,mode=0700 tmpfs '" + state + "'"), 0);
        run(folder, [&] {
          // Every block taken: the next write of the history finds none.
          testsupport::RunShell("dd if=/dev/zero of='" + state + "/filler' bs=4k 2>/dev/null");
        });
        // Unmounting fails if anything still holds files in the folder.
        EXPECT_EQ(testsupport::RunShell("umount '" + state + "'"), 0);
      },
  });
}

// apply sends exactly what was planned, read once: an edit of FILE while apply waits for
// the phone is not sent. A plan file is read as a regular file, never waited on, and one
// that names no phone is refused.
TEST_F(SafeCommands, ApplySendsWhatWasPlannedOnly) {
  TempFolder folder;
  // The slowed transfer leaves time to edit the file while apply waits for the phone's settings.
  auto phone = PhoneWith(folder, "", {"--tftp-delay", "2:1500"});
  const std::string file = folder.Write("f.txt", Saved({{"DispWelcomeMsg", "PLANNED"}}));
  const std::string plan = folder.Path("plan.json");
  ASSERT_EQ(phone->Cli("plan " + Quoted(file) + " --out " + Quoted(plan)).status, 0);

  // Counts "<- REQ import" in phonesim's log, searching again from one past each match.
  const auto imports = [&] {
    const std::string log = phone->Log();
    size_t count = 0;
    for (size_t at = log.find("<- REQ import"); at != std::string::npos;
         at = log.find("<- REQ import", at + 1)) {
      ++count;
    }
    return count;
  };
  // The imports from the plan; one more marks apply's own import.
  const size_t planImports = imports();
  const auto started = StartCli(folder, *phone, {"apply", plan, "--yes"});
  testsupport::ChildProcess& cli = *started;
  // The phone sends its settings slowly: the file is edited while apply waits for them.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return imports() > planImports; }));
  // Adds VDPTTL=7 to the file after apply has started; the phone must not get it.
  folder.Write("f.txt", Saved({{"DispWelcomeMsg", "PLANNED"}, {"VDPTTL", "7"}}));
  EXPECT_EQ(cli.Wait(), 0) << cli.ReadAll(true);
  phone->Stop();
  const std::string state = ReadFile(folder.Path("phone.state"));
  EXPECT_NE(state.find("DispWelcomeMsg=PLANNED"), std::string::npos);
  EXPECT_EQ(state.find("VDPTTL=7"), std::string::npos);
  const QJsonArray audit = ParseJson(phone->Local("log --json").out).value("entries").toArray();
  ASSERT_FALSE(audit.empty());
  // The export's audit row lists only DispWelcomeMsg as changed.
  const QJsonArray changed = audit.last().toObject().value("changed").toArray();
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(Text(changed[0]), "DispWelcomeMsg");

  // Plans that must not be applied, refused before any phone is reached.
  const auto withMac = [&](const std::string& mac) {
    std::string text = ReadFile(plan);
    text.replace(text.find(kMac), std::string(kMac).size(), mac);
    return text;
  };
  const std::string fifo = folder.Path("fifo.json");
  // Opening a FIFO for reading waits for a writer, so refusing it without reading shows the plan
  // is never waited on.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = folder.Path("huge.json");
  std::filesystem::copy_file(plan, huge);
  // 2 << 20 is 2,097,152 bytes, 2 MiB zero-filled after the copied plan, above the 1 MiB limit.
  std::filesystem::resize_file(huge, 2 << 20);
  const struct {
    std::string path;
    const char* error;
  } refused[] = {
      {folder.Write("no-mac.json", withMac("")), "\"mac\" is not the MAC address of a phone"},
      {folder.Write("bad-mac.json", withMac("02:00:00:00:58")), "\"mac\" is not the MAC address"},
      {fifo, "cannot be read as a regular file"},
      {"/dev/zero", "cannot be read as a regular file"},
      {huge, "larger than any plan (1 MiB)"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path);
    // Run with Local and an explicit --phone; status 3 and the expected message for each plan.
    const CliRun run = phone->Local("apply " + Quoted(c.path) + " --yes --phone 127.0.0.1");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

// One secrets file for every command: lines for every phone, [group NAME] and [MAC]
// sections. The phone's group comes from --inventory; without it a group section applies
// to no phone, and the command says so.
TEST_F(SafeCommands, OneSecretsFileWithSections) {
  TempFolder folder;
  auto phone = PhoneWith(folder, "");
  // Top-level lines for every phone, two group sections and a section for another MAC whose lock
  // password must not reach this phone.
  const std::string secrets = folder.Write(
      "fleet.secrets",
      "PhoneLockPW=1357\r\n"
      "[group Lab]\r\nProf1_Authentication=AKM\r\nProf1_KeyASCIIpassword=lab secret\r\n"
      "[group Sales]\r\nProf1_Authentication=AKM\r\nProf1_KeyASCIIpassword=sales secret\r\n"
      "[02:00:00:00:58:99]\r\nPhoneLockPW=9999\r\n");
  ::chmod(secrets.c_str(), 0600);
  const std::string inventory =
      folder.Write("inv.csv", "MAC,Group\r\n02:00:00:00:58:37,Lab\r\n02:00:00:00:58:99,Sales\r\n");
  const std::string file = Quoted(folder.Write("f.txt", Saved({{"Prof1_PresharedKey", "ASCII"}})));
  const std::string with = " --secrets " + Quoted(secrets);

  // Without --inventory, the command goes on and names the group sections no phone gets.
  const CliRun alone = phone->Cli("plan " + file + with + " --json");
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_NE(alone.err.find("[group Lab] and [group Sales] apply to no phone without --inventory"),
            std::string::npos)
      << alone.err;
  const CliRun planned =
      phone->Cli("plan " + file + with + " --inventory " + Quoted(inventory) + " --json");
  EXPECT_EQ(planned.status, 0) << planned.err;
  EXPECT_EQ(planned.err.find("apply to no phone"), std::string::npos) << planned.err;
  std::vector<std::string> names[2];
  for (int i = 0; i < 2; ++i) {
    for (const QJsonValue& change :
         ParseJson((i == 0 ? alone : planned).out).value("settings").toArray()) {
      names[i].push_back(Text(change.toObject().value("name")));
    }
  }
  // Alone, only the file's setting and the top-level lock password are planned; with the
  // inventory, Lab's two settings join them.
  EXPECT_EQ(names[0], (std::vector<std::string>{"Prof1_PresharedKey", "PhoneLockPW"}));
  EXPECT_EQ(names[1], (std::vector<std::string>{"Prof1_Authentication", "Prof1_PresharedKey",
                                                "Prof1_KeyASCIIpassword", "PhoneLockPW"}));

  const CliRun run =
      phone->Cli("export " + file + with + " --inventory " + Quoted(inventory) + " --yes");
  EXPECT_EQ(run.status, 0) << run.err;
  phone->Stop();
  const std::string state = ReadFile(folder.Path("phone.state"));
  // Lab's key and the top-level lock password reached the phone.
  for (const char* line : {"Prof1_Authentication=AKM\r\n", "Prof1_KeyASCIIpassword=lab secret\r\n",
                           "PhoneLockPW=1357\r\n"}) {
    EXPECT_NE(state.find(line), std::string::npos) << line;
  }
  // No secret of the file, from any section, appears in the history.
  for (const char* secret : {"lab secret", "sales secret", "1357", "9999"}) {
    EXPECT_EQ(HistoryBytes(folder).find(secret), std::string::npos) << secret;
  }
}

TEST_F(SafeCommands, HelpNamesTheNewExitStatuses) {
  // Each of the four commands' help must name the statuses 10, 11, 12, 14, 130 and 143 that the
  // tests above check.
  for (const char* command : {"plan", "export", "apply", "rollback"}) {
    const testsupport::ProgramRun help =
        testsupport::RunProgram({MIVO_CLI_PROGRAM, command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    for (const char* status :
         {"10 the read-back differs", "11 the phone, its settings",
          "12 refused: security settings nobody gave", "14 exported, but not recorded",
          "130 or 143 ended by SIGINT or SIGTERM"}) {
      EXPECT_NE(help.out.find(status), std::string::npos) << command << ": " << status;
    }
  }
}

}  // namespace
}  // namespace mivo
