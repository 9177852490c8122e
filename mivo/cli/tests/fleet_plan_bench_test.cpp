// The fleet's plan after a real bench pass: mivo-cli bench provisions phonesim phones one
// after another on one port, then the administrator changes a group line, a row and a
// group's key and asks what the next pass would do, without a phone.

#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <regex>

#include "bench_command.h"
#include "cli_phone.h"
#include "testsupport/wait_until.h"

namespace mivo::testsupport {
namespace {

constexpr int kPlugged = 3;  // phones 1..3 go through the bench; phone 4 never does

std::string Mac(int phone) { return "02:00:00:00:02:0" + std::to_string(phone); }

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

QJsonObject Json(const std::string& text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
  EXPECT_EQ(document.object().value("format").toInt(), 1);
  return document.object();
}

// The names of the settings each phone's plan changes, by MAC; "new" for a phone never seen.
std::map<std::string, std::vector<std::string>> Changed(const QJsonObject& plan) {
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

class FleetPlanAfterBench : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("base.txt", "Prof1_Name=Office\r\nProf1_SSID=base-net\r\nProf1_TransmitPower=20\r\n");
    std::filesystem::create_directory(m_folder.path() / "groups");
    Write("groups/Lab.txt", "Prof1_TransmitPower=100\r\nProf1_PresharedKey=ASCII\r\n");
    Write("groups/Sales.txt", "Prof1_TransmitPower=5\r\n");
    Write("inv.csv", "MAC,Group,Prof1_SSID,DispWelcomeMsg\r\n" + Mac(1) + ",Lab,lab-1,\r\n" +
                         Mac(2) + ",Lab,,\r\n" + Mac(3) + ",Sales,,Hello\r\n" + Mac(4) +
                         ",Sales,,\r\n");
    Write("secrets",
          "PhoneLockPW=1357\n[group lab]\nProf1_Authentication=AKM\n"
          "Prof1_KeyASCIIpassword=lab-secret-1\n");
    ::chmod(m_folder.Path("secrets").c_str(), 0600);
  }

  void Write(const std::string& name, const std::string& text) { m_folder.Write(name, text); }

  std::string FleetArguments() const {
    return "--inventory '" + m_folder.Path("inv.csv") + "' --template '" +
           m_folder.Path("base.txt") + "' --group-dir '" + m_folder.Path("groups") +
           "' --secrets '" + m_folder.Path("secrets") + "'";
  }
  CliRun Plan(const std::string& extra = "") const {
    return RunCli(m_folder, "plan " + FleetArguments() + " " + extra);
  }

  // One bench run that handles phones 1..kPlugged, each plugged in on the same port after
  // the one before was reported.
  void BenchPass() {
    const std::string tftpPort = FreeUdpPort();
    const uint16_t port = PhonePort(tftpPort);
    ASSERT_NE(port, 0);
    ChildProcess bench(BenchCommandLine(m_folder, {},
                                        {"--password", "tarbu", "--phone", "127.0.0.1",
                                         "--phone-port", std::to_string(port), "--tftp-port",
                                         tftpPort, "--max-phones", std::to_string(kPlugged)}),
                       true);
    ASSERT_TRUE(bench.Started());
    const auto reported = [&] { return Count(bench.ReadAll(true), "plug in the next phone"); };
    for (int phone = 1; phone <= kPlugged; ++phone) {
      const size_t before = reported();
      ChildProcess phonesim(
          PhonesimCommandLine("127.0.0.1:" + std::to_string(port), tftpPort, Mac(phone),
                              m_folder.Path("phone-" + std::to_string(phone))),
          true);
      ASSERT_TRUE(phonesim.Started());
      ASSERT_TRUE(WaitUntil([&] { return reported() > before; }, 60000)) << bench.ReadAll(true);
      phonesim.Stop();
    }
    EXPECT_EQ(bench.Wait(), 0) << bench.ReadAll(true);
  }

  TempFolder m_folder;
};

TEST_F(FleetPlanAfterBench, ListsPerPhoneWhatDiffersFromItsReadBack) {
  BenchPass();
  if (HasFailure()) return;

  // Right after the pass every phone seen holds its file, its secrets included: the plan
  // compares the rendered file with what the phone read back, not with the file.
  const CliRun same = Plan("--json");
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(Changed(Json(same.out)),
            (std::map<std::string, std::vector<std::string>>{
                {Mac(1), {}}, {Mac(2), {}}, {Mac(3), {}}, {Mac(4), {"new"}}}))
      << same.out;

  // A day later: the Lab line, phone 3's row and the Lab key change.
  Write("groups/Lab.txt", "Prof1_TransmitPower=50\r\nProf1_PresharedKey=ASCII\r\n");
  Write("inv.csv", "MAC,Group,Prof1_SSID,DispWelcomeMsg\r\n" + Mac(1) + ",Lab,lab-1,\r\n" + Mac(2) +
                       ",Lab,,\r\n" + Mac(3) + ",Sales,,Good day\r\n" + Mac(4) + ",Sales,,\r\n");
  Write("secrets",
        "PhoneLockPW=1357\n[group lab]\nProf1_Authentication=AKM\n"
        "Prof1_KeyASCIIpassword=lab-secret-2\n");
  const CliRun json = Plan("--json");
  EXPECT_EQ(json.status, 0) << json.err;
  const QJsonObject plan = Json(json.out);
  EXPECT_EQ(Changed(plan), (std::map<std::string, std::vector<std::string>>{
                               {Mac(1), {"Prof1_TransmitPower", "Prof1_KeyASCIIpassword"}},
                               {Mac(2), {"Prof1_TransmitPower", "Prof1_KeyASCIIpassword"}},
                               {Mac(3), {"DispWelcomeMsg"}},
                               {Mac(4), {"new"}}}))
      << json.out;
  const QJsonObject basedOn =
      plan.value("phones").toArray().at(0).toObject().value("based_on").toObject();
  EXPECT_EQ(basedOn.value("operation").toString(), "export");
  EXPECT_EQ(basedOn.value("bench_run").toInt(), 1);

  // The text: the key by name only, and a recap whose totals are the JSON's.
  const CliRun text = Plan();
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("(Prof1_KeyASCIIpassword): changes (security setting, value not shown)"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find(Mac(4) + " (group Sales): new (never seen)\n"), std::string::npos);
  for (const char* secret : {"lab-secret", "1357"}) {
    EXPECT_EQ(text.out.find(secret), std::string::npos) << secret << "\n" << text.out;
  }
  std::smatch recap;
  ASSERT_TRUE(
      std::regex_search(text.out, recap,
                        std::regex("\n(\\d+) phones: (\\d+) with changes, (\\d+) unchanged, "
                                   "(\\d+) never seen, (\\d+) with errors; (\\d+) would "
                                   "lower security\n")))
      << text.out;
  const QJsonObject totals = plan.value("totals").toObject();
  const char* keys[] = {"phones",     "with_changes", "unchanged",
                        "never_seen", "with_errors",  "lowering_security"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(std::stoi(recap[i + 1].str()), totals.value(keys[i]).toInt()) << keys[i];
  }
  EXPECT_EQ(totals.value("with_changes").toInt(), 3);

  // --limit Lab: only Lab's phones.
  const CliRun lab = Plan("--json --limit Lab");
  EXPECT_EQ(lab.status, 0) << lab.err;
  EXPECT_EQ(Changed(Json(lab.out)),
            (std::map<std::string, std::vector<std::string>>{
                {Mac(1), {"Prof1_TransmitPower", "Prof1_KeyASCIIpassword"}},
                {Mac(2), {"Prof1_TransmitPower", "Prof1_KeyASCIIpassword"}}}))
      << lab.out;
}

}  // namespace
}  // namespace mivo::testsupport
