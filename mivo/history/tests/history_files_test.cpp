#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "history/owner_only_vfs.h"
#include "history/tests/history_fixture.h"

namespace mivo::history {
namespace {

using testsupport::ReadFile;

constexpr uid_t kOtherUser = 65534;  // nobody

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// A history folder of the test: `name` in the test's folder, mode 0700.
std::string MakeFolder(const testsupport::TempFolder& dir, const std::string& name) {
  const std::string folder = dir.Path(name);
  EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
  return folder;
}

void MakeFile(const std::string& path, mode_t mode, const std::string& text = "") {
  testsupport::WriteFile(path, text);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

void GiveAway(const std::string& path) {
  ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
}

TEST_F(HistoryTest, PlantedFilesAndFoldersAreRefusedAndNeverWrittenThrough) {
  const std::string outside = m_dir.Path("outside");  // where a planted link points
  struct Case {
    const char* what;
    std::function<void(const std::string& folder)> plant;
    const char* error;
    bool asRoot;  // giving a file to another user takes root (CI runs as root)
  };
  const Case cases[] = {
      {"history is a link to a missing file",
       [&](const std::string& f) { symlink(outside.c_str(), (f + "/history.sqlite").c_str()); },
       "history.sqlite is a symbolic link", false},
      {"history is a link to a file of the user",
       [&](const std::string& f) {
         MakeFile(outside, 0600);
         symlink(outside.c_str(), (f + "/history.sqlite").c_str());
       },
       "history.sqlite is a symbolic link", false},
      {"history of another user in the user's folder",
       [](const std::string& f) {
         MakeFile(f + "/history.sqlite", 0600);
         GiveAway(f + "/history.sqlite");
       },
       "history.sqlite belongs to another user (uid 65534)", true},
      {"empty history others may read and write",
       [](const std::string& f) { MakeFile(f + "/history.sqlite", 0666); },
       "history.sqlite may be read or written by others (mode 0666)", false},
      {"history the group may read",
       [](const std::string& f) { MakeFile(f + "/history.sqlite", 0640); }, "(mode 0640)", false},
      {"write-ahead log is a link",
       [&](const std::string& f) { symlink(outside.c_str(), (f + "/history.sqlite-wal").c_str()); },
       "history.sqlite-wal is a symbolic link", false},
      {"rollback journal is a link",
       [&](const std::string& f) {
         symlink(outside.c_str(), (f + "/history.sqlite-journal").c_str());
       },
       "history.sqlite-journal is a symbolic link", false},
      {"shared memory of another user",
       [](const std::string& f) {
         MakeFile(f + "/history.sqlite-shm", 0600);
         GiveAway(f + "/history.sqlite-shm");
       },
       "history.sqlite-shm belongs to another user", true},
      {"key file is a link",
       [&](const std::string& f) { symlink(outside.c_str(), (f + "/history.key").c_str()); },
       "history.key is a symbolic link", false},
      {"key file others may read", [](const std::string& f) { MakeFile(f + "/history.key", 0644); },
       "history.key may be read", false},
      {"folder others may write", [](const std::string& f) { chmod(f.c_str(), 0777); },
       "may be written by others (mode 0777)", false},
      {"folder the group may write", [](const std::string& f) { chmod(f.c_str(), 0770); },
       "may be written by others (mode 0770)", false},
      {"folder of another user", [](const std::string& f) { GiveAway(f); },
       "belongs to another user (uid 65534)", true},
      {"sticky shared folder with another user's empty file",
       [](const std::string& f) {
         chmod(f.c_str(), 01777);
         MakeFile(f + "/history.sqlite", 0666);
         GiveAway(f + "/history.sqlite");
       },
       "history.sqlite belongs to another user", true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asRoot && geteuid() != 0) {
      std::cout << "not run without root: " << c.what << '\n';
      continue;
    }
    std::filesystem::remove(outside);
    const std::string folder = MakeFolder(m_dir, "case" + std::to_string(++index));
    c.plant(folder);
    const bool outsideExisted = Exists(outside);
    const std::string path = folder + "/history.sqlite";
    const std::string before = ReadFile(path);
    const auto opened = SqliteHistoryStore::Open(path);
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().find(c.error), std::string::npos) << opened.error();
    // Nothing was made through a link, and nothing written into a planted file.
    EXPECT_EQ(Exists(outside), outsideExisted);
    if (outsideExisted) {
      EXPECT_EQ(ReadFile(outside), "");
    }
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(Exists(folder + "/history.key") &&
                 std::string(c.what).find("key") == std::string::npos)
        << "a key file was made for a refused history";
  }
}

TEST_F(HistoryTest, AStickySharedFolderServesTheUsersOwnFiles) {
  const std::string folder = MakeFolder(m_dir, "shared");
  ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
  const std::string path = folder + "/history.sqlite";
  {
    auto opened = SqliteHistoryStore::Open(path);
    ASSERT_TRUE(opened) << opened.error();
    NewRevision revision = TestRevision(kMac, "");
    ASSERT_TRUE((*opened)->AddRevision(revision));
  }
  for (const char* name : {"history.sqlite", "history.key"}) {
    struct stat status {};
    ASSERT_EQ(lstat((folder + "/" + name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u) << name;
    EXPECT_EQ(status.st_uid, geteuid()) << name;
  }
  auto reopened = SqliteHistoryStore::Open(path);
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ((*reopened)->Revisions(kMac)->size(), 1u);
}

// The checks before SQLite opens a file name the reason; the file system below them is
// what refuses a file planted at the log's name later, when SQLite makes the log itself
// (its own open would take a file that is there, whoever's and of whatever mode).
TEST_F(HistoryTest, TheFileSystemRefusesAFilePlantedWhereSqliteMakesItsLog) {
  const std::string path = DatabasePath();
  Add(TestRevision(kMac, ""));
  CloseStore();  // the last connection removes the log and its shared memory
  ASSERT_FALSE(Exists(path + "-wal"));
  MakeFile(path + "-wal", 0666);
  sqlite3* db = nullptr;
  const int status = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, OwnerOnlyVfsName());
  int written = status;
  if (status == SQLITE_OK) {
    written = sqlite3_exec(db,
                           "INSERT INTO audit (time, user, host, mac, operation, result, changed)"
                           " VALUES ('t', 'u', 'h', '', 'login', 'ok', '')",
                           nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  EXPECT_EQ(written & 0xFF, SQLITE_CANTOPEN);
  EXPECT_EQ(ReadFile(path + "-wal"), "");
}

}  // namespace
}  // namespace mivo::history
