// mivo-cli on a store that several benches share (--store, MIVO_STORE): the history
// commands see the whole site, `store status|migrate`, and `report` rebuilt from the
// store. Against the test run's own PostgreSQL server.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fleet/bench_report.h"
#include "history/report_lock.h"
#include "history/revision_record.h"
#include "history/store_location.h"
#include "testsupport/child_process.h"
#include "testsupport/pg_test_server.h"
#include "testsupport/temp_folder.h"

namespace mivo {
namespace {

using testsupport::ProgramRun;

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class StoreCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("MIVO_STATE_DIR", m_dir.Path("state").c_str(), 1);
    unsetenv("MIVO_STORE");
    m_location = testsupport::SocketLocation(testsupport::NewDatabase("cli"));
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
    ASSERT_TRUE((*store)->AddAudit({0, revision.stamp, mac, "export", "ok", {"Prof1_SSID"}}));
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
  std::string m_location;
};

TEST_F(StoreCommandsTest, AnAdministratorMigratesTheStoreAndItsStatusSaysSo) {
  const ProgramRun before = Cli({"store", "status", "--store", m_location});
  EXPECT_EQ(before.status, 9);
  EXPECT_TRUE(Holds(before.out, "schema version: 0")) << before.out;
  EXPECT_TRUE(Holds(before.out, "store migrate")) << before.out;
  const ProgramRun migrated = Cli({"store", "migrate", "--store", m_location});
  EXPECT_EQ(migrated.status, 0) << migrated.err;
  EXPECT_TRUE(Holds(migrated.out, "schema version: 1")) << migrated.out;
  setenv("MIVO_STORE", m_location.c_str(), 1);  // the environment names it as well
  const ProgramRun after = Cli({"store", "status"});
  unsetenv("MIVO_STORE");
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_TRUE(Holds(after.out, "schema version: 1 (this program's: 1)")) << after.out;
  EXPECT_TRUE(Holds(after.out, "revisions: 0")) << after.out;
  // Without --store or MIVO_STORE the SQLite file stays the store, as before.
  const ProgramRun local = Cli({"store", "status"});
  EXPECT_EQ(local.status, 0) << local.err;
  EXPECT_TRUE(Holds(local.out, "state/history.sqlite")) << local.out;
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
