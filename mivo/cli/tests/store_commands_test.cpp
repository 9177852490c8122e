// mivo-cli on a store that several benches share (--store, MIVO_STORE): the history
// commands see the whole site, `store status|migrate`, and `report` rebuilt from the
// store. Against the test run's own PostgreSQL server.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "changes/settings_digest.h"
#include "changes/settings_text.h"
#include "fleet/bench_report.h"
#include "history/pg_schema.h"
#include "history/report_lock.h"
#include "history/revision_record.h"
#include "history/store_location.h"
#include "testsupport/child_process.h"
#include "testsupport/pg_test_server.h"
#include "testsupport/temp_folder.h"

namespace mivo {
namespace {

using testsupport::ProgramRun;

const std::string kVersion = std::to_string(history::kPgSchemaVersion);

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The first column of the first row of `sql` in `database`, as text.
std::string QueryText(const std::string& database, const std::string& sql) {
  PGconn* connection = PQconnectdb(testsupport::SocketLocation(database).c_str());
  PGresult* result = PQexec(connection, sql.c_str());
  std::string value = PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
  EXPECT_EQ(PQresultStatus(result), PGRES_TUPLES_OK) << PQresultErrorMessage(result);
  PQclear(result);
  PQfinish(connection);
  return value;
}

// The SQL that keeps `text` in contents as the first schema did: deflated with zlib, once
// per SHA-256; its id is then (SELECT id FROM contents WHERE sha256 = ...).
std::string FirstSchemaContent(std::string_view text, std::string& sha256) {
  sha256 = changes::Sha256Hex(text);
  std::string deflated(compressBound(text.size()), '\0');
  uLongf size = deflated.size();
  EXPECT_EQ(
      compress2(reinterpret_cast<Bytef*>(deflated.data()), &size,
                reinterpret_cast<const Bytef*>(text.data()), text.size(), Z_DEFAULT_COMPRESSION),
      Z_OK);
  deflated.resize(size);
  return "INSERT INTO contents (sha256, size, deflated) VALUES ('" + sha256 + "', " +
         std::to_string(text.size()) + ", '\\x" +
         changes::Hex(
             std::span(reinterpret_cast<const uint8_t*>(deflated.data()), deflated.size())) +
         "') ON CONFLICT (sha256) DO NOTHING; ";
}

class StoreCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("MIVO_STATE_DIR", m_dir.Path("state").c_str(), 1);
    unsetenv("MIVO_STORE");
    m_database = testsupport::NewDatabase("cli");
    m_location = testsupport::SocketLocation(m_database);
  }

  ProgramRun Cli(std::vector<std::string> args) const {
    args.insert(args.begin(), MIVO_CLI_PROGRAM);
    return testsupport::RunProgram(args);
  }

  // A bench at the shared store: its run with one phone's revision, audit and report row.
  void BenchWrites(const std::string& host, const std::string& mac, const std::string& result) {
    auto store = history::OpenHistoryStore(m_location);
    ASSERT_TRUE(store) << store.error();
    const int64_t run = *(*store)->StartBenchRun("2024-05-01T08:00:00Z");
    history::NewRevision revision =
        history::MakeRevision(mac, PhoneSettings(), (*store)->DigestKey());
    revision.stamp = {"2024-05-01T08:01:00Z", "bench", host};
    revision.operation = "export";
    revision.result = "ok";
    revision.benchRun = run;
    ASSERT_TRUE((*store)->AddRevision(revision));
    ASSERT_TRUE((*store)->AddAudit({0, revision.stamp, mac, "export", "ok", {"Prof1_SSID"}, ""}));
    history::BenchPhone row;
    row.run = run;
    row.mac = mac;
    row.group = host == "pc-a" ? "Sales" : "Lab, 2nd floor";
    row.time = "2024-05-01T08:01:00Z";
    row.result = result;
    row.durationMs = 1234;
    row.revision = 1;
    ASSERT_TRUE((*store)->AddBenchPhone(row));
    ASSERT_TRUE((*store)->EndBenchRun(run, "2024-05-01T09:00:00Z"));
  }

  testsupport::TempFolder m_dir;
  std::string m_database;
  std::string m_location;
};

TEST_F(StoreCommandsTest, AnAdministratorMigratesTheStoreAndItsStatusSaysSo) {
  const ProgramRun before = Cli({"store", "status", "--store", m_location});
  EXPECT_EQ(before.status, 9);
  EXPECT_TRUE(Holds(before.out, "schema version: 0")) << before.out;
  EXPECT_TRUE(Holds(before.out, "store migrate")) << before.out;
  const ProgramRun migrated = Cli({"store", "migrate", "--store", m_location});
  EXPECT_EQ(migrated.status, 0) << migrated.err;
  EXPECT_TRUE(Holds(migrated.out, "schema version: " + kVersion)) << migrated.out;
  setenv("MIVO_STORE", m_location.c_str(), 1);  // the environment names it as well
  const ProgramRun after = Cli({"store", "status"});
  unsetenv("MIVO_STORE");
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_TRUE(
      Holds(after.out, "schema version: " + kVersion + " (this program's: " + kVersion + ")"))
      << after.out;
  EXPECT_TRUE(Holds(after.out, "revisions: 0")) << after.out;
  // Without --store or MIVO_STORE the SQLite file stays the store, as before.
  const ProgramRun local = Cli({"store", "status"});
  EXPECT_EQ(local.status, 0) << local.err;
  EXPECT_TRUE(Holds(local.out, "state/history.sqlite")) << local.out;
}

// A site's store as the first schema left it, with a revision as that version kept it:
// `store migrate` brings it up to date, its revision reads as before, and the next
// revision of the phone is kept as a delta against it.
TEST_F(StoreCommandsTest, AStoreOfTheFirstSchemaIsMigratedByStoreMigrateWithItsRowsKept) {
  PGconn* connection = PQconnectdb(m_location.c_str());
  const history::Result<history::Done> made = history::MigratePgSchema(connection, "v1", 1);
  PQfinish(connection);
  ASSERT_TRUE(made) << made.error();
  const std::string mac = "02:00:00:00:01:01";
  history::NewRevision first = history::MakeRevision(
      mac, changes::SettingsFromText("Prof1_SSID=first\r\nDispWelcomeMsg=Hello\r\n"),
      std::vector<uint8_t>(32, 0));
  std::string settings;
  std::string security;
  const std::string contents =
      FirstSchemaContent(first.settingsText, settings) +
      FirstSchemaContent(history::EncodeSecurityDigests(first.security), security);
  ASSERT_EQ(testsupport::RunAsSuperuser(
                m_database,
                contents +
                    "INSERT INTO revisions (mac, number, time, \"user\", host, operation, result,"
                    " firmware, settings, security) VALUES ('" +
                    mac +
                    "', 1, '2024-05-01T08:00:00Z', 'admin', 'pc-a', 'backup', 'ok', 'P006.1.20',"
                    " (SELECT id FROM contents WHERE sha256 = '" +
                    settings +
                    "'),"
                    " (SELECT id FROM contents WHERE sha256 = '" +
                    security + "'))"),
            "");

  const ProgramRun status = Cli({"store", "status", "--store", m_location});
  EXPECT_EQ(status.status, 9);
  EXPECT_TRUE(Holds(status.out, "schema version: 1 (this program's: " + kVersion + ")"))
      << status.out;
  const ProgramRun migrated = Cli({"store", "migrate", "--store", m_location});
  EXPECT_EQ(migrated.status, 0) << migrated.err;
  EXPECT_TRUE(Holds(migrated.out, "schema version: " + kVersion)) << migrated.out;
  const ProgramRun show = Cli({"show", mac + "@1", "--store", m_location});
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_EQ(show.out, first.settingsText);

  {
    auto store = history::OpenHistoryStore(m_location);
    ASSERT_TRUE(store) << store.error();
    history::NewRevision second = history::MakeRevision(
        mac, changes::SettingsFromText("Prof1_SSID=second\r\nDispWelcomeMsg=Hello\r\n"),
        (*store)->DigestKey());
    second.security = first.security;  // the same secrets, digested with the first key
    second.stamp = {"2024-05-02T08:00:00Z", "bench", "pc-a"};
    second.operation = "export";
    second.result = "ok";
    ASSERT_EQ(*(*store)->AddRevision(second), 2);
  }
  EXPECT_EQ(QueryText(m_database,
                      "SELECT c.format || ' ' || (c.base = r1.settings) FROM revisions AS r"
                      " JOIN contents AS c ON c.id = r.settings JOIN revisions AS r1"
                      " ON r1.mac = r.mac AND r1.number = 1 WHERE r.number = 2"),
            "2 true");
  const ProgramRun diff = Cli({"diff", mac + "@1", mac + "@2", "--store", m_location});
  EXPECT_EQ(diff.status, 0) << diff.err;
  EXPECT_TRUE(Holds(diff.out, "\"first\" -> \"second\"")) << diff.out;
  EXPECT_TRUE(Holds(diff.out, "1 change")) << diff.out;
}

TEST_F(StoreCommandsTest, TheHistoryCommandsSeeWhatEveryBenchWrote) {
  BenchWrites("pc-a", "02:00:00:00:01:01", "provisioned");
  BenchWrites("pc-b", "02:00:00:00:01:02", "failed");
  const ProgramRun history = Cli({"history", "--store", m_location});
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_TRUE(Holds(history.out, "02:00:00:00:01:01")) << history.out;
  EXPECT_TRUE(Holds(history.out, "02:00:00:00:01:02")) << history.out;
  const ProgramRun log = Cli({"log", "--mac", "02:00:00:00:01:02", "--store", m_location});
  EXPECT_EQ(log.status, 0) << log.err;
  EXPECT_TRUE(Holds(log.out, "pc-b")) << log.out;
  EXPECT_FALSE(Holds(log.out, "pc-a"));
  const ProgramRun show = Cli({"show", "02:00:00:00:01:01@1", "--store", m_location});
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_TRUE(Holds(show.out, "Prof1_Name=")) << show.out;

  const ProgramRun refused =
      Cli({"history", "--store", "postgresql://bench:s3cret@localhost/mivo"});
  EXPECT_EQ(refused.status, 9);
  EXPECT_TRUE(Holds(refused.err, "holds a password")) << refused.err;
  EXPECT_FALSE(Holds(refused.err, "s3cret"));
}

TEST_F(StoreCommandsTest, TheReportRebuiltFromTheStoreIsWhatTheBenchesWrote) {
  BenchWrites("pc-a", "02:00:00:00:01:01", "provisioned");
  BenchWrites("pc-b", "02:00:00:00:01:02", "failed");
  auto store = history::OpenHistoryStore(m_location);
  ASSERT_TRUE(store) << store.error();
  const history::Result<std::vector<history::BenchPhone>> stored = (*store)->BenchPhones({}, "");
  const history::Result<std::vector<history::BenchRun>> benchRuns = (*store)->BenchRuns();
  ASSERT_TRUE(stored && benchRuns);
  const std::vector<history::BenchPhone>& rows = *stored;
  ASSERT_EQ(rows.size(), 2u);
  std::vector<int64_t> runs;
  for (const history::BenchRun& run : *benchRuns) runs.push_back(run.id);

  const ProgramRun csv = Cli({"report", "--store", m_location});
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, fleet::WriteReport(fleet::ReportFormat::kCsv, runs, rows));
  const std::string json = m_dir.Path("site.json");
  const ProgramRun written = Cli({"report", "--store", m_location, "-o", json});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(testsupport::ReadFile(json),
            fleet::WriteReport(fleet::ReportFormat::kJson, runs, rows));
  const ProgramRun one = Cli({"report", "--store", m_location, "--run", std::to_string(runs[1])});
  EXPECT_EQ(one.out, fleet::WriteReport(fleet::ReportFormat::kCsv, runs, {rows[1]}));

  // A report file another bench is writing is refused, with the reason.
  const std::string shared = m_dir.Path("shared.csv");
  {
    const history::Result<history::ReportFileLock> held = history::ReportFileLock::Take(shared);
    ASSERT_TRUE(held) << held.error();
    const ProgramRun second = Cli({"report", "--store", m_location, "-o", shared});
    EXPECT_EQ(second.status, 3);
    EXPECT_TRUE(Holds(second.err, "is being written by another bench (pid ")) << second.err;
    EXPECT_FALSE(std::filesystem::exists(shared));
  }
  EXPECT_EQ(Cli({"report", "--store", m_location, "-o", shared}).status, 0);
}

}  // namespace
}  // namespace mivo
