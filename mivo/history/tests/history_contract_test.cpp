// What every HistoryStore promises, run against the SQLite file and the PostgreSQL
// store alike.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "changes/testing/settings_builder.h"
#include "history/revision_record.h"
#include "history/store_location.h"
#include "testsupport/child_process.h"
#include "testsupport/pg_test_server.h"
#include "testsupport/temp_folder.h"

namespace mivo::history {
namespace {

using testsupport::ChildProcess;

// Two MACs in the normalized colon form that differ only in their last byte.
constexpr std::string_view kMac = "02:00:00:00:58:37";
constexpr std::string_view kOtherMac = "02:00:00:00:58:38";

// Each test runs once per value, through INSTANTIATE_TEST_SUITE_P at the end.
enum class Backend { kSqlite, kPostgres };

// The driver is built beside the test program.
std::string DriverPath() {
  // Resolved through /proc/self/exe to the folder of the running test binary.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "mivo_store_driver")
      .string();
}

// A store of each backend of its own: the SQLite history of a temporary state folder,
// or a new database of the test server (the key file in that state folder). The
// environment (MIVO_STATE_DIR, MIVO_STORE) also leads the driver processes there.
class StoreContract : public ::testing::TestWithParam<Backend> {
 protected:
  // The environment is set before any store opens, so every store opened here and every driver
  // child uses the same state folder and store. MIVO_STORE_KEY is cleared so it does not affect
  // the key.
  void SetUp() override {
    setenv("MIVO_STATE_DIR", m_dir.Path("state").c_str(), 1);
    unsetenv("MIVO_STORE_KEY");
    if (GetParam() == Backend::kPostgres) {
      // For PostgreSQL each test gets a fresh database. For SQLite, m_location stays empty, which
      // OpenHistoryStore maps to the default SQLite file under MIVO_STATE_DIR.
      m_location = testsupport::SocketLocation(testsupport::NewDatabase("contract"));
    }
    if (m_location.empty()) {
      unsetenv("MIVO_STORE");
    } else {
      setenv("MIVO_STORE", m_location.c_str(), 1);
    }
  }

  // A new connection to the store: another bench, as far as the store can tell.
  std::unique_ptr<HistoryStore> OpenBench() {
    auto opened = OpenHistoryStore(m_location);
    EXPECT_TRUE(opened) << opened.error();
    return opened ? std::move(*opened) : nullptr;
  }
  HistoryStore& Store() {
    // Opened on first use, after SetUp has set the environment.
    if (!m_store) m_store = OpenBench();
    return *m_store;
  }

  NewRevision TestRevision(std::string_view mac, std::string_view lines) {
    // The revision is built with this store's DigestKey and then given the same stamp, operation,
    // result and firmware, which a test changes where it needs to.
    NewRevision revision =
        MakeRevision(std::string(mac), changes::Settings(lines), Store().DigestKey());
    revision.stamp = {"2024-05-01T10:00:00Z", "admin", "bench-pc"};
    revision.operation = "backup";
    revision.result = "ok";
    revision.firmware = "P006.1.20";
    return revision;
  }

  testsupport::TempFolder m_dir;
  std::string m_location;

 private:
  std::unique_ptr<HistoryStore> m_store;
};

TEST_P(StoreContract, RevisionsAreNumberedPerPhoneAndReadBackWhole) {
  const NewRevision first = TestRevision(kMac, changes::kSecuredPhone);
  NewRevision second = TestRevision(kMac, "Prof1_SSID=other\r\nPhoneLockPW=2468\r\n");
  second.operation = "export";
  const Result<int64_t> run = Store().StartBenchRun("2024-05-01T08:00:00Z");
  ASSERT_TRUE(run) << run.error();
  second.benchRun = *run;
  second.port = "usb2";
  // Numbers count per MAC: kMac gets 1 and 2, and kOtherMac starts again at 1.
  EXPECT_EQ(*Store().AddRevision(first), 1);
  EXPECT_EQ(*Store().AddRevision(second), 2);
  EXPECT_EQ(*Store().AddRevision(TestRevision(kOtherMac, "")), 1);

  const Result<std::vector<RevisionInfo>> revisions = Store().Revisions(kMac);
  ASSERT_TRUE(revisions) << revisions.error();
  ASSERT_EQ(revisions->size(), 2u);
  // The second revision's info must carry the bench run and the port it was added with.
  EXPECT_EQ((*revisions)[1], (RevisionInfo{std::string(kMac), 2, second.stamp, "export", "ok",
                                           "P006.1.20", *run, "usb2"}));
  const Result<std::optional<Revision>> read = Store().FindRevision(kMac, 2);
  ASSERT_TRUE(read && *read) << read.error();
  EXPECT_EQ((*read)->settingsText, second.settingsText);
  EXPECT_EQ((*read)->security, second.security);
  // An absent revision is an empty optional, not an error.
  EXPECT_FALSE(*Store().FindRevision(kMac, 3));
  EXPECT_TRUE(Store().Revisions("02:00:00:00:00:99")->empty());

  const Result<std::vector<PhoneInfo>> phones = Store().Phones();
  ASSERT_TRUE(phones) << phones.error();
  ASSERT_EQ(phones->size(), 2u);
  // kMac is expected first, and last is its highest revision.
  EXPECT_EQ((*phones)[0].mac, kMac);
  EXPECT_EQ((*phones)[0].revisions, 2);
  EXPECT_EQ((*phones)[0].last.number, 2);

  // What a store must never keep is refused, and nothing of it kept.
  NewRevision spoiled = TestRevision(kMac, "");
  // A password line appended after MakeRevision must be refused, and so must a MAC in dashed form.
  spoiled.settingsText += "PhoneLockPW=1357\r\n";
  EXPECT_FALSE(Store().AddRevision(spoiled));
  spoiled = TestRevision("02-00-00-00-58-37", "");
  EXPECT_FALSE(Store().AddRevision(spoiled));
  // Still two: nothing of either refused revision was kept.
  EXPECT_EQ(Store().Revisions(kMac)->size(), 2u);
}

// A connection that has read revisions keeps no old view of the store: what another
// connection adds afterwards is found at once, and reading again and again gives the same.
TEST_P(StoreContract, ARevisionAddedElsewhereIsFoundByAConnectionThatReadBefore) {
  const NewRevision first = TestRevision(kMac, changes::kSecuredPhone);
  ASSERT_EQ(*Store().AddRevision(first), 1);
  // Two rounds of the same read must give the same text.
  for (int round = 0; round < 2; ++round) {
    const Result<std::optional<Revision>> read = Store().FindRevision(kMac, 1);
    ASSERT_TRUE(read && *read) << (read ? "no revision 1" : read.error());
    EXPECT_EQ((*read)->settingsText, first.settingsText);
  }
  EXPECT_FALSE(*Store().FindRevision(kMac, 2));

  // A second connection, standing in for another bench.
  const std::unique_ptr<HistoryStore> other = OpenBench();
  ASSERT_TRUE(other);
  const NewRevision second = TestRevision(kMac, "Prof1_SSID=other\r\n");
  ASSERT_EQ(*other->AddRevision(second), 2);
  const Result<std::optional<Revision>> found = Store().FindRevision(kMac, 2);
  ASSERT_TRUE(found && *found) << (found ? "revision 2 not found" : found.error());
  EXPECT_EQ((*found)->settingsText, second.settingsText);
  // The reader holds no read open either: the other connection's writes go on.
  EXPECT_EQ(*other->AddRevision(TestRevision(kMac, "Prof1_SSID=third\r\n")), 3);
  // Revision 3 is also visible to the first connection at once.
  EXPECT_TRUE(*Store().FindRevision(kMac, 3));
}

TEST_P(StoreContract, AuditRowsAndBenchRowsAreKeptInOrderAndSelected) {
  // Each id starts at 0 and is replaced with the id AddAudit returns before the comparisons.
  const AuditEntry entries[] = {
      {0, {"2024-05-01T09:00:00Z", "root", "pc1"}, std::string(kMac), "login", "refused", {}, ""},
      {0, {"2024-05-02T10:00:00Z", "admin", "pc2"}, "", "admin-password", "ok", {}, ""},
      // A bench port's row names its port.
      {0,
       {"2024-05-03T10:00:00Z", "admin", "pc2"},
       std::string(kMac),
       "export",
       "ok",
       {"Prof1_SSID", "VDP"},
       "1-1.2"},
  };
  std::vector<AuditEntry> added;
  for (AuditEntry entry : entries) {
    const Result<int64_t> id = Store().AddAudit(entry);
    ASSERT_TRUE(id) << id.error();
    entry.id = *id;
    added.push_back(entry);
  }
  // An empty query returns all three rows in the order they were added.
  EXPECT_EQ(*Store().Audit({}), added);
  // Asking for kMac since 2024-05-02 drops the first row by its date and the second by its empty
  // MAC, which leaves only the third.
  EXPECT_EQ(*Store().Audit({std::string(kMac), "2024-05-02T00:00:00Z"}),
            std::vector<AuditEntry>{added[2]});

  const int64_t first = *Store().StartBenchRun("2024-05-01T08:00:00Z");
  const int64_t second = *Store().StartBenchRun("2024-05-02T08:00:00Z");
  ASSERT_TRUE(Store().EndBenchRun(first, "2024-05-01T09:00:00Z"));
  // A run id that does not exist cannot be ended.
  EXPECT_FALSE(Store().EndBenchRun(second + 5, "2024-05-01T09:00:00Z"));
  // The run that was never ended reads back with an empty end.
  EXPECT_EQ(*Store().BenchRuns(),
            (std::vector<BenchRun>{{first, "2024-05-01T08:00:00Z", "2024-05-01T09:00:00Z"},
                                   {second, "2024-05-02T08:00:00Z", ""}}));
  BenchPhone row;
  row.run = first;
  row.mac = kMac;
  row.group = "Lab";
  row.time = "2024-05-01T08:01:00Z";
  row.result = "failed";
  row.step = "export";
  row.error = "link lost";
  row.changed = 3;
  row.firmwareAction = "uploaded";
  row.port = "Hub A, 3";
  row.rejected = {"DispWelcomeMsg", "PhoneLockPW"};
  row.durationMs = 4321;
  row.revision = 2;
  row.renderedDigest = "abc";
  const Result<int64_t> id = Store().AddBenchPhone(row);
  ASSERT_TRUE(id) << id.error();
  row.id = *id;
  BenchPhone other = row;
  other.run = second;
  other.mac = kOtherMac;
  ASSERT_TRUE(Store().AddBenchPhone(other));
  // A bench phone row for an unknown run is refused.
  other.run = second + 5;
  EXPECT_FALSE(Store().AddBenchPhone(other));
  // Rows are selected by a list of runs and by MAC; an empty list or an empty MAC does not filter.
  EXPECT_EQ(*Store().BenchPhones({first}, ""), std::vector<BenchPhone>{row});
  EXPECT_EQ(*Store().BenchPhones({}, kMac), std::vector<BenchPhone>{row});
  EXPECT_EQ(Store().BenchPhones({first, second}, "")->size(), 2u);
}

// A long log read row by row: in the order added, each row once (across the pieces a
// backend reads in), the last N that match, and a reader that stops early.
TEST_P(StoreContract, AuditRowsAreHandedOneByOneAndTheLastOnesOnRequest) {
  constexpr int kRows = 1003;  // more than a backend's piece
  std::vector<int64_t> ids;
  for (int i = 0; i < kRows; ++i) {
    // Even rows go to kMac and odd rows to kOtherMac, so kOtherMac's last two rows are 999 and
    // 1001, the rows checked below.
    const std::string mac(i % 2 == 0 ? kMac : kOtherMac);
    const Result<int64_t> id = Store().AddAudit(
        {0, {"2024-05-01T09:00:00Z", "admin", "pc1"}, mac, "import", std::to_string(i), {}, ""});
    ASSERT_TRUE(id) << id.error();
    ids.push_back(*id);
  }
  // The callback returns false to stop early; stopAfter 0 reads everything.
  auto read = [this](const AuditQuery& query, size_t stopAfter = 0) {
    std::vector<int64_t> seen;
    const Result<Done> done = Store().ForEachAudit(query, [&](const AuditEntry& entry) {
      seen.push_back(entry.id);
      return stopAfter == 0 || seen.size() < stopAfter;
    });
    EXPECT_TRUE(done) << done.error();
    return seen;
  };
  EXPECT_EQ(read({}), ids);
  // The third field asks for the last N rows: 1002 of 1003 drops only the first row, and 5000
  // gives them all.
  EXPECT_EQ(read({"", "", 1002}), std::vector<int64_t>(ids.begin() + 1, ids.end()));
  EXPECT_EQ(read({"", "", 5000}), ids);
  EXPECT_EQ(read({std::string(kOtherMac), "", 2}),
            (std::vector<int64_t>{ids[kRows - 4], ids[kRows - 2]}));
  // No row is dated after 2024-06-01, so even a limit of 3 gives none.
  EXPECT_EQ(read({std::string(kMac), "2024-06-01", 3}), std::vector<int64_t>{});
  EXPECT_EQ(read({}, 3), std::vector<int64_t>(ids.begin(), ids.begin() + 3));
  const Result<std::vector<AuditEntry>> last = Store().Audit({"", "", 1});
  ASSERT_TRUE(last) << last.error();
  ASSERT_EQ(last->size(), 1u);
  // A limit of 1 gives the last row added, whose result is "1002".
  EXPECT_EQ(last->front().result, std::to_string(kRows - 1));
}

TEST_P(StoreContract, OnePhoneHasOneActiveSessionAcrossBenches) {
  std::unique_ptr<HistoryStore> benchB = OpenBench();
  ASSERT_TRUE(benchB);
  SiteSessions& a = Store().Sessions();
  SiteSessions& b = benchB->Sessions();
  // Bench A has an empty label. Registering it again with a new version must return the same id.
  const int64_t benchA = *a.RegisterBench({"pc-a", "", "1"});
  const int64_t idB = *b.RegisterBench({"pc-b", "left", "1"});
  EXPECT_EQ(*a.RegisterBench({"pc-a", "", "2"}), benchA);  // found again
  ASSERT_TRUE(a.Heartbeat(benchA));

  const Result<Claim> claimed = a.ClaimPhone({std::string(kMac), benchA, 3, std::nullopt});
  ASSERT_TRUE(claimed) << claimed.error();
  ASSERT_TRUE(claimed->claimed);
  // Another bench, and another port of the same bench, find it taken and where.
  const Result<Claim> elsewhere = b.ClaimPhone({std::string(kMac), idB, 1, std::nullopt});
  ASSERT_TRUE(elsewhere) << elsewhere.error();
  EXPECT_FALSE(elsewhere->claimed);
  EXPECT_EQ(elsewhere->activeHost, "pc-a");
  EXPECT_EQ(elsewhere->activePort, 3);
  // The same bench on another port is refused too, since a claim is per phone, not per port.
  EXPECT_FALSE(a.ClaimPhone({std::string(kMac), benchA, 4, std::nullopt})->claimed);
  // A different MAC is free.
  EXPECT_TRUE(b.ClaimPhone({std::string(kOtherMac), idB, 1, std::nullopt})->claimed);

  ASSERT_TRUE(a.SetSessionStep(claimed->session, "export"));
  EXPECT_EQ(b.SessionsOf(kMac)->at(0).step, "export");
  ASSERT_TRUE(a.ReleasePhone(claimed->session, "provisioned", ""));
  ASSERT_TRUE(a.ReleasePhone(claimed->session, "again", ""));  // no longer active: nothing
  const Result<Claim> after = b.ClaimPhone({std::string(kMac), idB, 2, std::nullopt});
  ASSERT_TRUE(after && after->claimed);
  // A session that was released normally is not taken over, so tookOver stays empty.
  EXPECT_FALSE(after->tookOver);

  const Result<std::vector<Session>> sessions = a.SessionsOf(kMac);
  ASSERT_TRUE(sessions) << sessions.error();
  ASSERT_EQ(sessions->size(), 2u);
  // Sessions come in id order, so the released one is first.
  EXPECT_FALSE((*sessions)[0].active);
  EXPECT_EQ((*sessions)[0].result, "provisioned");
  EXPECT_FALSE((*sessions)[0].finished.empty());
  EXPECT_EQ((*sessions)[0].host, "pc-a");
  EXPECT_TRUE((*sessions)[1].active);
  EXPECT_EQ((*sessions)[1].label, "left");
  // A dashed MAC is an error, not a refused claim.
  EXPECT_FALSE(a.ClaimPhone({"02-00-00-00-58-37", benchA, 1, std::nullopt}));
}

// A bench killed in the middle of a phone leaves its session row behind; the next bench
// to see the phone takes it over at once and the takeover is recorded.
TEST_P(StoreContract, TheSessionOfAKilledBenchIsTakenOverAtOnce) {
  Store();  // the schema and the key exist before the driver starts
  // The child claims kMac and prints "held " and its session id. Its bench label "killed" is
  // checked below.
  ChildProcess holder({DriverPath(), "hold", std::string(kMac), "2", "killed"}, true);
  const std::string held = holder.ReadLine();
  ASSERT_EQ(held.substr(0, 5), "held ") << held << holder.ReadAll(true);
  const int64_t session = std::stoll(held.substr(5));
  SiteSessions& sessions = Store().Sessions();
  const int64_t bench = *sessions.RegisterBench({"pc-b", "", "1"});
  // While the child lives, its session blocks the claim.
  const Result<Claim> busy = sessions.ClaimPhone({std::string(kMac), bench, 1, std::nullopt});
  ASSERT_TRUE(busy) << busy.error();
  EXPECT_FALSE(busy->claimed);
  EXPECT_EQ(busy->activeLabel, "killed");

  // SIGKILL gives the child no chance to release its session, so the row stays active.
  ASSERT_EQ(kill(holder.pid(), SIGKILL), 0);
  holder.Wait();
  const auto killed = std::chrono::steady_clock::now();
  Result<Claim> taken = StoreError{"not tried"};
  // Claims are retried every 20 ms for up to 2 s. A refusal is not a failure here; only an error
  // stops the test.
  while (std::chrono::steady_clock::now() - killed < std::chrono::seconds(2)) {
    taken = sessions.ClaimPhone({std::string(kMac), bench, 1, std::nullopt});
    ASSERT_TRUE(taken) << taken.error();
    if (taken->claimed) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(taken->claimed) << "the killed bench's phone was not free within 2 s";
  // The new claim records the id of the killed child's session.
  EXPECT_EQ(taken->tookOver, session);
  const Result<std::vector<Session>> listed = sessions.SessionsOf(kMac);
  ASSERT_TRUE(listed) << listed.error();
  const std::vector<Session>& rows = *listed;
  ASSERT_EQ(rows.size(), 2u);
  // The old row is closed as "taken over", and the new row points back to it.
  EXPECT_EQ(rows[0].result, "taken over");
  EXPECT_EQ(rows[1].tookOver, session);
}

// Benches picking phones at random, each provisioning what is not done yet: every
// phone is provisioned exactly once.
TEST_P(StoreContract, EightBenchesClaimingFiveHundredPhonesMakeNoDuplicateAndLoseNone) {
  constexpr int kPhones = 500;
  constexpr int kBenches = 8;
  Store();
  std::vector<std::unique_ptr<ChildProcess>> benches;
  for (int i = 0; i < kBenches; ++i) {
    // Each child runs "claim-all" over the same 500 phones with its own number and label, and
    // prints "added " and a count.
    benches.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{DriverPath(), "claim-all", std::to_string(kPhones),
                                 std::to_string(1000 + i), "bench" + std::to_string(i)},
        true));
  }
  int added = 0;
  for (auto& bench : benches) {
    // Each child's output is read to its end before Wait.
    const std::string out = bench->ReadAll(false);
    EXPECT_EQ(bench->Wait(), 0) << bench->ReadAll(true);
    ASSERT_EQ(out.substr(0, 6), "added ") << out << bench->ReadAll(true);
    added += std::stoi(out.substr(6));
  }
  // The counts must add up to 500: no phone provisioned twice and none skipped.
  EXPECT_EQ(added, kPhones);
  const Result<std::vector<PhoneInfo>> phones = Store().Phones();
  ASSERT_TRUE(phones) << phones.error();
  EXPECT_EQ(phones->size(), static_cast<size_t>(kPhones));
  int duplicates = 0;
  // A phone with exactly one revision adds 0.
  for (const PhoneInfo& phone : *phones) duplicates += phone.revisions - 1;
  EXPECT_EQ(duplicates, 0);
  const Result<std::vector<Session>> sessions = Store().Sessions().SessionsOf("");
  ASSERT_TRUE(sessions) << sessions.error();
  int active = 0;
  for (const Session& session : *sessions) active += session.active ? 1 : 0;
  // Every bench must have released all of its sessions.
  EXPECT_EQ(active, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreContract,
                         ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const ::testing::TestParamInfo<Backend>& param) {
                           // Gives the two instances the names Sqlite and Postgres in the test
                           // names.
                           return param.param == Backend::kSqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace mivo::history
