// render, validate and the fleet form of plan, run as an administrator's script runs
// them, over files the test writes (and, for plan, a history the test fills through the
// store's own interface).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "changes/settings_text.h"
#include "cli/fleet_options.h"
#include "history/revision_record.h"
#include "history/sqlite_history_store.h"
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

// A secrets section for no phone is a typing error: validate, render and bench say so, and a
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
  // The bench stops before it looks for a phone (the port given is never tried).
  const ProgramRun bench = Cli(
      "bench", {"--phone", "127.0.0.1", "--phone-port", "1", "--report", Path("report.csv")}, true);
  EXPECT_EQ(bench.status, 1);
  EXPECT_EQ(bench.err, error + "mivo-cli: bench: nothing sent; mend the inventory first\n");
  EXPECT_FALSE(std::filesystem::exists(Path("report.csv")));
}

// A command whose own options take --inventory (the safe changes, for their secrets'
// groups) gets the fleet's options beside it: one --inventory, seen by both.
TEST(FleetOptionsTest, AnInventoryOptionTheCommandHasIsShared) {
  CLI::App command;
  std::string own;
  command.add_option("--inventory", own);
  cli::FleetOptions fleet;
  cli::AddFleetOptions(command, fleet, false, false);
  command.parse("--inventory inv.csv --template base.txt", false);
  EXPECT_EQ(own, "inv.csv");
  EXPECT_EQ(fleet.inventory, "inv.csv");
  EXPECT_EQ(fleet.base, "base.txt");
}

// The plan of the next bench pass over a history such a pass wrote: a bench run exported
// each phone's rendered file and kept what the phone then held (what the phone stores of
// the file over its defaults; the test writes those revisions through the store's own
// interface). Then a group line, a row and a group's key change.
class FleetPlanTest : public FleetCommandsTest {
 protected:
  void SetUp() override {
    FleetCommandsTest::SetUp();
    Write("groups/Lab.txt", "Prof1_TransmitPower=100\r\nProf1_PresharedKey=ASCII\r\n");
    Write("groups/Sales.txt", "Prof1_TransmitPower=5\r\n");
    Write("inv.csv",
          "MAC,Group,Prof1_SSID,DispWelcomeMsg\r\n"
          "02:00:00:00:01:01,Lab,lab-1,\r\n"
          "02:00:00:00:01:02,Lab,,\r\n"
          "02:00:00:00:01:03,Sales,,Hello\r\n"
          "02:00:00:00:01:04,Sales,,\r\n"
          "02:00:00:00:01:05,Sales,,\r\n");
    Write("fleet.secrets",
          "PhoneLockPW=1357\n[group Lab]\nProf1_Authentication=AKM\n"
          "Prof1_KeyASCIIpassword=lab-secret-1\n",
          0600);
  }

  // What a bench pass leaves in the history: per phone an export revision of what it holds.
  void Provision(const std::vector<std::string>& macs) {
    std::filesystem::create_directories(Path("state"));
    auto opened = history::SqliteHistoryStore::Open(Path("state/history.sqlite"));
    ASSERT_TRUE(opened) << opened.error();
    history::HistoryStore& store = **opened;
    const history::Result<int64_t> run = store.StartBenchRun("2026-01-05T09:00:00Z");
    ASSERT_TRUE(run) << run.error();
    for (const std::string& mac : macs) {
      const ProgramRun rendered = Cli("render", {mac}, true);
      ASSERT_EQ(rendered.status, 0) << rendered.err;
      history::NewRevision revision =
          history::MakeRevision(mac, changes::SettingsFromText(rendered.out), store.DigestKey());
      revision.stamp = {"2026-01-05T09:01:00Z", "admin", "bench-pc"};
      revision.operation = "export";
      revision.result = "ok";
      revision.benchRun = *run;
      const history::Result<int> number = store.AddRevision(revision);
      ASSERT_TRUE(number) << number.error();
    }
  }

  static QJsonObject Json(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    EXPECT_EQ(document.object().value("format").toInt(), 1);
    return document.object();
  }

  // The names of the settings each phone's plan changes, by MAC; "new" for a phone never
  // seen.
  static std::map<std::string, std::vector<std::string>> Changed(const QJsonObject& plan) {
    std::map<std::string, std::vector<std::string>> changed;
    for (const QJsonValue& value : plan.value("phones").toArray()) {
      const QJsonObject phone = value.toObject();
      std::vector<std::string>& names = changed[phone.value("mac").toString().toStdString()];
      if (phone.value("based_on").isNull()) names.push_back("new");
      for (const QJsonValue& setting :
           phone.value("changes").toObject().value("settings").toArray()) {
        names.push_back(setting.toObject().value("name").toString().toStdString());
      }
    }
    return changed;
  }
};

TEST_F(FleetPlanTest, EachPhoneListsWhatItsNextExportWouldChangeOnWhatItHoldsNow) {
  Provision({"02:00:00:00:01:01", "02:00:00:00:01:02", "02:00:00:00:01:03", "02:00:00:00:01:05"});
  // Nothing changed since: every phone known holds its file.
  const ProgramRun same = Cli("plan", {"--json"}, true);
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(Changed(Json(same.out)),
            (std::map<std::string, std::vector<std::string>>{{"02:00:00:00:01:01", {}},
                                                             {"02:00:00:00:01:02", {}},
                                                             {"02:00:00:00:01:03", {}},
                                                             {"02:00:00:00:01:04", {"new"}},
                                                             {"02:00:00:00:01:05", {}}}))
      << same.out;

  Write("groups/Lab.txt", "Prof1_TransmitPower=50\r\nProf1_PresharedKey=ASCII\r\n");
  Write("inv.csv",
        "MAC,Group,Prof1_SSID,DispWelcomeMsg\r\n"
        "02:00:00:00:01:01,Lab,lab-1,\r\n"
        "02:00:00:00:01:02,Lab,,\r\n"
        "02:00:00:00:01:03,Sales,,Good day\r\n"
        "02:00:00:00:01:04,Sales,,\r\n"
        "02:00:00:00:01:05,Sales,,\r\n");
  Write("fleet.secrets",
        "PhoneLockPW=1357\n[group Lab]\nProf1_Authentication=AKM\n"
        "Prof1_KeyASCIIpassword=lab-secret-2\n",
        0600);
  const ProgramRun json = Cli("plan", {"--json"}, true);
  EXPECT_EQ(json.status, 0) << json.err;
  const QJsonObject plan = Json(json.out);
  EXPECT_EQ(Changed(plan),
            (std::map<std::string, std::vector<std::string>>{
                {"02:00:00:00:01:01", {"Prof1_TransmitPower", "Prof1_KeyASCIIpassword"}},
                {"02:00:00:00:01:02", {"Prof1_TransmitPower", "Prof1_KeyASCIIpassword"}},
                {"02:00:00:00:01:03", {"DispWelcomeMsg"}},
                {"02:00:00:00:01:04", {"new"}},
                {"02:00:00:00:01:05", {}}}))
      << json.out;
  const QJsonObject first = plan.value("phones").toArray().at(0).toObject();
  EXPECT_EQ(first.value("based_on").toObject().value("revision").toInt(), 1);
  EXPECT_EQ(first.value("based_on").toObject().value("bench_run").toInt(), 1);
  EXPECT_FALSE(first.value("lowers_security").toBool());
  const QJsonObject totals = plan.value("totals").toObject();
  EXPECT_EQ(totals.value("phones").toInt(), 5);
  EXPECT_EQ(totals.value("with_changes").toInt(), 3);
  EXPECT_EQ(totals.value("unchanged").toInt(), 1);
  EXPECT_EQ(totals.value("never_seen").toInt(), 1);
  EXPECT_EQ(totals.value("with_errors").toInt(), 0);
  EXPECT_EQ(totals.value("lowering_security").toInt(), 0);

  // The text says the same: the changes as diff shows them, the key by name only, and
  // a recap whose totals are the JSON's.
  const ProgramRun text = Cli("plan", {}, true);
  EXPECT_EQ(text.status, 0) << text.err;
  for (const char* part :
       {"02:00:00:00:01:01 (group Lab): based on revision 1 of 2026-01-05T09:01:00Z (export, "
        "bench run 1)\n",
        "(Prof1_TransmitPower): \"100\" -> \"50\"\n",
        "(Prof1_KeyASCIIpassword): changes (security setting, value not shown)\n",
        "(DispWelcomeMsg): \"Hello\" -> \"Good day\"\n",
        "02:00:00:00:01:04 (group Sales): new (never seen)\n",
        "5 phones: 3 with changes, 1 unchanged, 1 never seen, 0 with errors; 0 would lower "
        "security\n"}) {
    EXPECT_NE(text.out.find(part), std::string::npos) << part << "\nin:\n" << text.out;
  }
  EXPECT_EQ(text.out.find("lab-secret"), std::string::npos);
  EXPECT_EQ(text.out.find("1357"), std::string::npos);

  // Only the Lab group.
  const ProgramRun lab = Cli("plan", {"--json", "--limit", "Lab"}, true);
  EXPECT_EQ(lab.status, 0) << lab.err;
  const auto labPhones = Changed(Json(lab.out));
  EXPECT_EQ(labPhones.size(), 2u);
  EXPECT_TRUE(labPhones.count("02:00:00:00:01:01") && labPhones.count("02:00:00:00:01:02"));

  // Secrets that no longer give the Lab profile's security: an export would leave it
  // Open, which the plan names and ends with 12.
  Write("fleet.secrets", "PhoneLockPW=1357\n", 0600);
  const ProgramRun open = Cli("plan", {"--json"}, true);
  EXPECT_EQ(open.status, 12) << open.err;
  EXPECT_EQ(open.err,
            "mivo-cli: plan: 02:00:00:00:01:01 would be left with lower security\n"
            "mivo-cli: plan: 02:00:00:00:01:02 would be left with lower security\n");
  EXPECT_EQ(Json(open.out).value("totals").toObject().value("lowering_security").toInt(), 2);

  // A phone whose file cannot be made is not planned; the others are, and the plan ends 1.
  Write("fleet.secrets",
        "PhoneLockPW=1357\n[group Lab]\nProf1_Authentication=AKM\n"
        "Prof1_KeyASCIIpassword=lab-secret-1\n",
        0600);
  Write("inv.csv", "MAC,Group\r\n02:00:00:00:01:01,Lab\r\n02:00:00:00:01:06,Desk\r\n");
  const ProgramRun errors = Cli("plan", {"--json"}, true);
  EXPECT_EQ(errors.status, 1);
  EXPECT_EQ(errors.err,
            Path("inv.csv") + ":3: group Desk: " + Path("groups") + "/Desk.txt cannot be read\n");
  const QJsonObject withErrors = Json(errors.out).value("totals").toObject();
  EXPECT_EQ(withErrors.value("with_errors").toInt(), 1);
  EXPECT_EQ(withErrors.value("with_changes").toInt(), 1);
}

}  // namespace
}  // namespace mivo
