// What only the PostgreSQL store does: migrations shared by benches, the bench role's
// rights, TLS, and the digest key that lives on the benches, not in the database.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "history/pg_schema.h"
#include "history/postgres_history_store.h"
#include "history/revision_record.h"
#include "testsupport/child_process.h"
#include "testsupport/pg_test_server.h"
#include "testsupport/temp_folder.h"

namespace mivo::history {
namespace {

using testsupport::NewDatabase;
using testsupport::RunAsSuperuser;
using testsupport::SocketLocation;
using testsupport::TestServer;

// The driver is built beside the test program.
std::string DriverPath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "mivo_store_driver")
      .string();
}

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class PgStore : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("MIVO_STATE_DIR", m_dir.Path("state").c_str(), 1);
    std::filesystem::create_directories(m_dir.Path("state"));
    std::filesystem::permissions(m_dir.Path("state"), std::filesystem::perms::owner_all);
    unsetenv("MIVO_STORE_KEY");
  }
  testsupport::TempFolder m_dir;
};

TEST_F(PgStore, BenchesStartingOnAnEmptyDatabaseAtOnceMakeTheSchemaOnce) {
  const std::string database = NewDatabase("migrate");
  setenv("MIVO_STORE", SocketLocation(database).c_str(), 1);
  std::vector<std::unique_ptr<testsupport::ChildProcess>> benches;
  for (int i = 0; i < 4; ++i) {
    benches.push_back(std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{DriverPath(), "open"}, true));
  }
  for (auto& bench : benches) {
    EXPECT_EQ(bench->ReadLine(), "open") << bench->ReadAll(true);
    EXPECT_EQ(bench->Wait(), 0);
  }
  unsetenv("MIVO_STORE");
  auto store = PostgresHistoryStore::Open(SocketLocation(database));
  ASSERT_TRUE(store) << store.error();
  EXPECT_EQ(*(*store)->SchemaVersion(), kPgSchemaVersion);
  const Result<std::vector<std::pair<std::string, int64_t>>> counts = (*store)->Counts();
  ASSERT_TRUE(counts) << counts.error();
  EXPECT_EQ(counts->front(), (std::pair<std::string, int64_t>{"revisions", 0}));
}

TEST_F(PgStore, AStoreOfANewerSchemaIsRefusedWithBothVersionsNamed) {
  const std::string database = NewDatabase("newer");
  ASSERT_TRUE(PostgresHistoryStore::Open(SocketLocation(database)));
  ASSERT_EQ(RunAsSuperuser(database, "UPDATE mivo_schema SET version = " +
                                         std::to_string(kPgSchemaVersion + 1)),
            "");
  const auto refused = PostgresHistoryStore::Open(SocketLocation(database));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(Holds(refused.error(), "has schema version " + std::to_string(kPgSchemaVersion + 1) +
                                         ", newer than this program knows (" +
                                         std::to_string(kPgSchemaVersion) + ")"))
      << refused.error();
  // As found, it still tells its version (store status).
  auto found =
      PostgresHistoryStore::Open(SocketLocation(database), PostgresHistoryStore::Schema::kAsFound);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(*(*found)->SchemaVersion(), kPgSchemaVersion + 1);
}

// The least-privilege set-up of the README: an administrator migrates, the benches log
// in as members of mivo_bench.
TEST_F(PgStore, TheBenchRoleAddsRowsButNeverChangesOrRemovesRevisionsAndAuditRows) {
  const std::string database = NewDatabase("roles");
  const std::string bench = "bench_" + database;
  ASSERT_EQ(RunAsSuperuser("postgres",
                           "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
                           "'mivo_bench') THEN CREATE ROLE mivo_bench NOLOGIN; END IF; END $$; "
                           "CREATE ROLE " +
                               bench + " LOGIN IN ROLE mivo_bench"),
            "");
  // Before the administrator migrated, a bench cannot make the schema and says who can.
  const auto early = PostgresHistoryStore::Open(SocketLocation(database, bench));
  ASSERT_FALSE(early);
  EXPECT_TRUE(Holds(early.error(), "store migrate")) << early.error();

  ASSERT_TRUE(PostgresHistoryStore::Open(SocketLocation(database)));  // the administrator
  auto opened = PostgresHistoryStore::Open(SocketLocation(database, bench));
  ASSERT_TRUE(opened) << opened.error();
  PostgresHistoryStore& store = **opened;
  NewRevision revision = MakeRevision("02:00:00:00:58:37", PhoneSettings(), store.DigestKey());
  revision.stamp = {"2024-05-01T10:00:00Z", "bench", "pc"};
  revision.operation = "export";
  ASSERT_TRUE(store.AddRevision(revision));
  ASSERT_TRUE(store.AddAudit({0, revision.stamp, revision.mac, "export", "ok", {}, ""}));
  const int64_t id = *store.Sessions().RegisterBench({"pc", "", "1"});
  const Result<Claim> claim = store.Sessions().ClaimPhone({revision.mac, id, 1, std::nullopt});
  ASSERT_TRUE(claim && claim->claimed) << claim.error();
  ASSERT_TRUE(store.Sessions().ReleasePhone(claim->session, "provisioned", ""));

  struct Case {
    const char* sql;
    const char* error;
  };
  const Case asBench[] = {
      {"UPDATE audit SET result = 'refused'", "permission denied for table audit"},
      {"DELETE FROM audit", "permission denied for table audit"},
      {"UPDATE revisions SET result = 'x'", "permission denied for table revisions"},
      {"DELETE FROM revisions", "permission denied for table revisions"},
      {"TRUNCATE audit", "permission denied for table audit"},
      {"UPDATE sessions SET mac = '02:00:00:00:00:01'", "permission denied for table sessions"},
  };
  for (const Case& c : asBench) {
    SCOPED_TRACE(c.sql);
    PGconn* connection = PQconnectdb(SocketLocation(database, bench).c_str());
    PGresult* result = PQexec(connection, c.sql);
    EXPECT_TRUE(Holds(PQresultErrorMessage(result), c.error)) << PQresultErrorMessage(result);
    PQclear(result);
    PQfinish(connection);
  }
  // Grants cannot keep the tables' owner from it; the trigger does, for every role.
  EXPECT_TRUE(Holds(RunAsSuperuser(database, "UPDATE audit SET result = 'refused'"),
                    "audit rows as they were written"));
  EXPECT_TRUE(Holds(RunAsSuperuser(database, "DELETE FROM revisions"),
                    "revisions rows as they were written"));
  EXPECT_EQ(store.Audit({})->size(), 1u);
  EXPECT_EQ(store.Revisions(revision.mac)->size(), 1u);
}

TEST_F(PgStore, TlsWithTheServersCertificateConnectsAndAnotherAuthorityIsRefused) {
  const std::string database = NewDatabase("tls");
  const std::string base = "host=localhost port=" + TestServer().port + " dbname=" + database +
                           " user=postgres sslmode=verify-full sslrootcert=";
  auto verified = PostgresHistoryStore::Open(base + TestServer().tls + "/ca.crt");
  ASSERT_TRUE(verified) << verified.error();
  EXPECT_EQ(PQsslInUse((*verified)->connection()), 1);
  const auto wrong = PostgresHistoryStore::Open(base + TestServer().tls + "/wrong-ca.crt");
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(Holds(wrong.error(), "certificate verify failed")) << wrong.error();
}

TEST_F(PgStore, ALocationHoldingAPasswordIsRefusedWithoutShowingIt) {
  for (const std::string location :
       {"postgresql://bench:s3cret-pw@localhost/mivo", "host=localhost password=s3cret-pw"}) {
    const auto refused = PostgresHistoryStore::Open(location);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(Holds(refused.error(), "holds a password")) << refused.error();
    EXPECT_FALSE(Holds(refused.error(), "s3cret-pw"));
  }
}

// Every bench needs the site's one key file; the database holds a fingerprint only.
TEST_F(PgStore, ABenchWithoutTheSitesKeyFileOrWithAnotherIsRefused) {
  const std::string database = NewDatabase("key");
  std::vector<uint8_t> key;
  {
    auto first = PostgresHistoryStore::Open(SocketLocation(database));
    ASSERT_TRUE(first) << first.error();
    key.assign((*first)->DigestKey().begin(), (*first)->DigestKey().end());
  }
  const std::string keyFile = m_dir.Path("state/store.key");
  const std::string text = testsupport::ReadFile(keyFile);
  ASSERT_EQ(std::filesystem::remove(keyFile), true);
  const auto missing = PostgresHistoryStore::Open(SocketLocation(database));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(Holds(missing.error(), "digest key of")) << missing.error();
  EXPECT_FALSE(std::filesystem::exists(keyFile));

  // Another PC's key file ($MIVO_STORE_KEY), made for another store.
  setenv("MIVO_STORE_KEY", m_dir.Path("other.key").c_str(), 1);
  ASSERT_TRUE(PostgresHistoryStore::Open(SocketLocation(NewDatabase("otherkey"))));
  const auto other = PostgresHistoryStore::Open(SocketLocation(database));
  ASSERT_FALSE(other);
  EXPECT_TRUE(Holds(other.error(), "is not the digest key of")) << other.error();

  // The site's key file copied there: the same key, the same digests.
  testsupport::WriteFile(m_dir.Path("other.key"), text);
  auto copied = PostgresHistoryStore::Open(SocketLocation(database));
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_TRUE(std::equal(key.begin(), key.end(), (*copied)->DigestKey().begin(),
                         (*copied)->DigestKey().end()));
}

}  // namespace
}  // namespace mivo::history
