#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "history/digest_key_file.h"
#include "history/sqlite_schema.h"
#include "history/state_directory.h"
#include "history/tests/earlier_history.h"
#include "history/tests/history_fixture.h"

namespace mivo::history {
namespace {

using testsupport::ReadFile;

// Runs SQL on a database file outside the store, as another program would.
void RunSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
  sqlite3_free(error);
  sqlite3_close(db);
}

// The first column of the first row of `sql`, as text.
std::string QueryText(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  std::string value;
  // A query that gives no row, or a NULL first column, leaves the result empty.
  if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
    value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return value;
}

int64_t PragmaOf(const std::string& path, const char* pragma) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, (std::string("PRAGMA ") + pragma).c_str(), -1, &statement, nullptr);
  const int64_t value =
      sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return value;
}

TEST_F(HistoryTest, ANewFileIsStampedWithTheSchemaAndReadableByItsOwnerOnly) {
  Add(TestRevision(kMac, ""));
  CloseStore();
  EXPECT_EQ(PragmaOf(DatabasePath(), "user_version"), kSchemaVersion);
  EXPECT_EQ(PragmaOf(DatabasePath(), "application_id"), kApplicationId);
  struct stat status {};
  ASSERT_EQ(stat(DatabasePath().c_str(), &status), 0);
  // Only the permission bits are compared: 0600 is read and write for the owner and nothing for
  // group or others.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(HistoryTest, FilesItCannotUseAreRefusedAndLeftAsTheyWere) {
  struct Case {
    const char* what;
    std::string sql;  // makes the file; empty: the file holds `text`
    std::string text;
    std::string error;
  };
  // Each case makes a file the store must not take: one of a newer schema, one holding only
  // unknown tables, one marked with another application id, and one that is no SQLite file at all.
  // The error must hold both the path and the case's reason.
  const Case cases[] = {
      {"newer", "", "",
       "has schema version " + std::to_string(kSchemaVersion + 1) +
           ", newer than this program knows (" + std::to_string(kSchemaVersion) + ")"},
      {"foreign tables", "CREATE TABLE notes (x TEXT)", "", "is not a history database"},
      {"foreign application", "PRAGMA application_id = 7; CREATE TABLE t (x)", "",
       "is not a history database"},
      {"no database", "", "just some text that is long enough to be no SQLite header\n",
       "not a database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = m_dir.Path(std::string(c.what) + ".sqlite");
    // The newer file is first made by the store itself, so it is a valid history in every way but
    // its version, which is then raised by one.
    if (std::string(c.what) == "newer") {
      ASSERT_TRUE(SqliteHistoryStore::Open(path));
      RunSql(path, "PRAGMA user_version = " + std::to_string(kSchemaVersion + 1));
    } else if (!c.sql.empty()) {
      RunSql(path, c.sql);
    } else {
      testsupport::WriteFile(path, c.text);
    }
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);  // only its content is in question here
    // The bytes are taken before the open, so a refused open that still wrote to the file fails
    // the check below.
    const std::string before = ReadFile(path);
    const auto opened = SqliteHistoryStore::Open(path);
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().find(path), std::string::npos) << opened.error();
    EXPECT_NE(opened.error().find(c.error), std::string::npos) << opened.error();
    EXPECT_TRUE(ReadFile(path) == before) << "the file was changed";
  }
}

// Files every earlier mivo left: each migrated on open with its rows kept, its deflated
// revisions read as they were, and new revisions kept as deltas on top of them.
TEST_F(HistoryTest, AHistoryOfEveryEarlierSchemaIsMigratedWithItsRevisionsReadable) {
  const std::vector<uint8_t> key(32, 0x5A);
  for (int version = 1; version < kSchemaVersion; ++version) {
    SCOPED_TRACE(version);
    const std::string path = m_dir.Path("v" + std::to_string(version) + ".sqlite");
    MakeEarlierHistory(path, version);
    // Schemas before version 3 keep the digest key in a digest_key row; later ones keep it in a
    // key file beside the database. Each file gets its key where its schema keeps it.
    if (version < 3) {
      RunSql(path, "INSERT INTO digest_key (id, key) VALUES (1, zeroblob(32))");
    } else {
      ASSERT_TRUE(WriteKeyFileOnce(KeyFilePath(path), key));
    }
    // A bench run row lets the test see that migration keeps rows other than revisions.
    RunSql(path, "INSERT INTO bench_runs (started) VALUES ('2024-05-01T08:00:00Z')");
    // Revisions made here share one fixed stamp and one 32-byte key for their digests, so only the
    // settings text and the operation differ between them.
    const auto revision = [](const std::string& lines, const char* operation) {
      NewRevision made =
          MakeRevision(std::string(kMac), changes::Settings(lines), std::vector<uint8_t>(32, 0));
      made.stamp = {"2024-05-01T10:00:00Z", "admin", "pc"};
      made.operation = operation;
      made.result = "ok";
      return made;
    };
    const NewRevision earlier = revision(std::string(changes::kSecuredPhone), "backup");
    // Revision 1 is put into the earlier file directly, before the store ever opens it.
    AddEarlierRevision(path, earlier, 1);

    const auto opened = SqliteHistoryStore::Open(path);
    ASSERT_TRUE(opened) << opened.error();
    SqliteHistoryStore& store = **opened;
    EXPECT_EQ(PragmaOf(path, "user_version"), kSchemaVersion);
    EXPECT_EQ(store.BenchRuns()->size(), 1u);
    const Result<std::optional<Revision>> read = store.FindRevision(kMac, 1);
    ASSERT_TRUE(read && *read) << read.error();
    EXPECT_EQ((*read)->settingsText, earlier.settingsText);
    EXPECT_EQ((*read)->security, earlier.security);

    // The next revision adds a single line, so the store can keep it as a delta.
    const NewRevision next =
        revision(std::string(changes::kSecuredPhone) + "Prof1_SSID=next\r\n", "export");
    ASSERT_EQ(*store.AddRevision(next), 2);
    EXPECT_EQ((*store.FindRevision(kMac, 2))->settingsText, next.settingsText);
    // The new revision is a delta against the deflated one.
    EXPECT_EQ(QueryText(path,
                        "SELECT c.format || ' ' || (c.base = (SELECT settings FROM revisions"
                        " WHERE number = 1)) FROM revisions AS r JOIN contents AS c"
                        " ON c.id = r.settings WHERE r.number = 2"),
              "2 1");
    // Run 1 is the bench run inserted into the earlier file. A bench phone row naming it must be
    // accepted by the migrated tables.
    BenchPhone row;
    row.run = 1;
    row.mac = std::string(kMac);
    EXPECT_TRUE(store.AddBenchPhone(row));
  }
}

// Sets an environment variable for the scope, or unsets it with nullptr.
class EnvironmentVariable {
 public:
  // The earlier value, if there is one, is saved before the change so the destructor can put it
  // back.
  EnvironmentVariable(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Restores the saved value, or unsets the variable when it had none before.
  ~EnvironmentVariable() {
    if (m_old) {
      setenv(m_name, m_old->c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }

 private:
  // The name is not copied, so it must outlive this object; the tests pass literals.
  const char* m_name;
  std::optional<std::string> m_old;
};

TEST_F(HistoryTest, TheStateFolderFollowsTheEnvironmentAndIsMadeForItsOwner) {
  const std::string home = m_dir.Path("home");
  const std::string xdgHome = m_dir.Path("xdg");
  const std::string mine = m_dir.Path("mine");
  struct Case {
    const char* stateDir;
    const char* xdgStateHome;
    std::string folder;
  };
  // MIVO_STATE_DIR wins over XDG_STATE_HOME. An absolute XDG_STATE_HOME gives that path with /mivo
  // added. Otherwise the folder is HOME/.local/state/mivo.
  const Case cases[] = {
      {nullptr, nullptr, home + "/.local/state/mivo"},
      {nullptr, "relative/state", home + "/.local/state/mivo"},  // only absolute paths count
      {nullptr, xdgHome.c_str(), xdgHome + "/mivo"},
      {mine.c_str(), xdgHome.c_str(), mine},
  };
  // HOME is set once for all cases and restored when the test ends. Each case sets or unsets the
  // other two variables and restores them at the end of its iteration.
  const EnvironmentVariable homeVariable("HOME", home.c_str());
  for (const Case& c : cases) {
    const EnvironmentVariable stateDir("MIVO_STATE_DIR", c.stateDir);
    const EnvironmentVariable xdg("XDG_STATE_HOME", c.xdgStateHome);
    EXPECT_EQ(StateDirectory(), c.folder);
    // PrepareHistoryPath makes the folder, not only names it. The folder must then exist with mode
    // 0700, and the path is that folder plus history.sqlite.
    const Result<std::string> path = PrepareHistoryPath();
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, c.folder + "/history.sqlite");
    struct stat status {};
    ASSERT_EQ(stat(c.folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << c.folder;
  }
  // ~/.local and ~/.local/state were made too, for the owner only.
  struct stat status {};
  ASSERT_EQ(stat((home + "/.local").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  // A regular file in place of a parent folder makes creation fail, and PrepareHistoryPath must
  // return that as an error rather than a path.
  testsupport::WriteFile(m_dir.Path("file"), "x");
  const std::string underAFile = m_dir.Path("file") + "/mivo";
  const EnvironmentVariable blocked("MIVO_STATE_DIR", underAFile.c_str());
  const Result<std::string> refused = PrepareHistoryPath();
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("cannot create the history folder"), std::string::npos);
}

}  // namespace
}  // namespace mivo::history
