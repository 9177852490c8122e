#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "changes/settings_digest.h"
#include "history/digest_key_file.h"
#include "history/tests/earlier_history.h"
#include "history/tests/history_fixture.h"

namespace mivo::history {
namespace {

using testsupport::ReadFile;

constexpr std::string_view kLockPassword = "13579";
constexpr std::string_view kPassphrase = "correct horse";

bool Holds(const std::string& haystack, std::span<const uint8_t> needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

// Every cell of every table of the database file at `path`, as bytes.
std::vector<std::string> EveryCell(const std::string& path) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::vector<std::string> tables;
  sqlite3_stmt* list = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &list, nullptr);
  while (sqlite3_step(list) == SQLITE_ROW) {
    tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
  }
  sqlite3_finalize(list);
  std::vector<std::string> cells;
  for (const std::string& table : tables) {
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW) {
      for (int column = 0; column < sqlite3_column_count(rows); ++column) {
        const void* bytes = sqlite3_column_blob(rows, column);
        const int size = sqlite3_column_bytes(rows, column);
        if (bytes != nullptr && size > 0) cells.emplace_back(static_cast<const char*>(bytes), size);
      }
    }
    sqlite3_finalize(rows);
  }
  sqlite3_close(db);
  return cells;
}

TEST_F(HistoryTest, ACopyOfTheHistoryAloneGivesNoWayToTestAGuessedSecret) {
  const std::string lines = "PhoneLockPW=" + std::string(kLockPassword) +
                            "\r\nProf1_KeyASCIIpassword=" + std::string(kPassphrase) + "\r\n";
  Add(TestRevision(kMac, lines));
  const std::vector<uint8_t> key(Store().DigestKey().begin(), Store().DigestKey().end());
  const changes::SecurityDigests stored = (*Store().FindRevision(kMac, 1))->security;
  // With the key, knowing the values reproduces the stored digests.
  ASSERT_EQ(stored.at("PhoneLockPW"),
            changes::SecurityValueDigest(key, "PhoneLockPW", kLockPassword));
  CloseStore();

  const std::string copy = m_dir.Path("copy/history.sqlite");
  std::filesystem::create_directories(m_dir.Path("copy"));
  std::filesystem::permissions(m_dir.Path("copy"), std::filesystem::perms::owner_all);
  std::filesystem::copy_file(DatabasePath(), copy);
  const std::string bytes = ReadFile(copy);
  ASSERT_FALSE(bytes.empty());
  EXPECT_FALSE(Holds(bytes, std::span(key).subspan(1))) << "the key is inside the history file";

  // Any cell of the copy taken for the key, in either scheme, reproduces neither digest.
  int tried = 0;
  for (const std::string& cell : EveryCell(copy)) {
    std::vector<std::vector<uint8_t>> candidates = {{cell.begin(), cell.end()}};
    if (const std::optional<changes::Digest> hex = changes::DigestFromHex(cell)) {
      candidates.emplace_back(hex->begin(), hex->end());
    }
    for (std::vector<uint8_t> candidate : std::vector(candidates)) {
      candidate.insert(candidate.begin(), changes::kStretchedKeyTag);
      candidates.push_back(std::move(candidate));
    }
    for (const std::vector<uint8_t>& candidate : candidates) {
      ++tried;
      EXPECT_NE(changes::SecurityValueDigest(candidate, "PhoneLockPW", kLockPassword),
                stored.at("PhoneLockPW"));
      EXPECT_NE(changes::SecurityValueDigest(candidate, "Prof1_KeyASCIIpassword", kPassphrase),
                stored.at("Prof1_KeyASCIIpassword"));
    }
  }
  EXPECT_GT(tried, 20);

  // The copy alone is refused: its key did not come along.
  const auto opened = SqliteHistoryStore::Open(copy);
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().find("the digest key of " + copy + " is missing"), std::string::npos)
      << opened.error();
  EXPECT_FALSE(std::filesystem::exists(m_dir.Path("copy/history.key")));
}

// A history made before the key file: schema version 2, its plain key in a table.
void MakeOlderHistory(const std::string& path, std::span<const uint8_t> key) {
  MakeEarlierHistory(path, 2);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO digest_key (id, key) VALUES (1, ?)", -1, &insert, nullptr);
  sqlite3_bind_blob(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

TEST_F(HistoryTest, AnOlderHistoryMovesItsKeyToTheKeyFileOnceAndItsDigestsStillMatch) {
  const std::vector<uint8_t> oldKey(32, 0x5A);
  const PhoneSettings secured = changes::Settings("PhoneLockPW=" + std::string(kLockPassword));
  // Its revision was made with the old key, as that version kept revisions.
  NewRevision revision = MakeRevision(std::string(kMac), secured, oldKey);
  revision.stamp = {"2024-05-01T10:00:00Z", "admin", "pc"};
  revision.operation = "backup";
  MakeOlderHistory(DatabasePath(), oldKey);
  AddEarlierRevision(DatabasePath(), revision, 1);

  const changes::DigestKey key = Store().DigestKey();
  EXPECT_TRUE(std::equal(key.begin(), key.end(), oldKey.begin(), oldKey.end()));
  EXPECT_EQ((*Store().FindRevision(kMac, 1))->security,
            changes::DigestSecuritySettings(secured, Store().DigestKey()));
  struct stat status {};
  ASSERT_EQ(lstat(m_dir.Path("history.key").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFile(m_dir.Path("history.key")),
            "mivo-digest-key 1 plain " + changes::Hex(oldKey) + "\n");
  CloseStore();
  // Gone from the file: the table, and its bytes from every page and the log.
  const std::string database = ReadFile(DatabasePath());
  EXPECT_FALSE(Holds(database, oldKey));
  EXPECT_FALSE(Holds(ReadFile(DatabasePath() + "-wal"), oldKey));
  EXPECT_TRUE(std::ranges::none_of(EveryCell(DatabasePath()),
                                   [&](const std::string& cell) { return Holds(cell, oldKey); }));
  // And the next open finds it in the key file.
  EXPECT_TRUE(std::equal(Store().DigestKey().begin(), Store().DigestKey().end(), oldKey.begin(),
                         oldKey.end()));
}

TEST_F(HistoryTest, AHistoryWithoutItsKeyIsRefusedNotGivenANewOne) {
  Add(TestRevision(kMac, ""));
  CloseStore();
  const std::string keyPath = m_dir.Path("history.key");
  const std::string key = ReadFile(keyPath);
  ASSERT_EQ(unlink(keyPath.c_str()), 0);
  const std::string before = ReadFile(DatabasePath());
  const auto missing = SqliteHistoryStore::Open(DatabasePath());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find(keyPath + ", which is not there"), std::string::npos)
      << missing.error();
  EXPECT_FALSE(std::filesystem::exists(keyPath));
  EXPECT_EQ(ReadFile(DatabasePath()), before);

  // An older history next to the key file of another history is refused too.
  const std::string older = m_dir.Path("older.sqlite");
  MakeOlderHistory(older, std::vector<uint8_t>(32, 0x01));
  testsupport::WriteFile(m_dir.Path("older.key"),
                         "mivo-digest-key 1 plain " + std::string(64, 'f') + "\n");
  ASSERT_EQ(chmod(m_dir.Path("older.key").c_str(), 0600), 0);
  const auto foreign = SqliteHistoryStore::Open(older);
  ASSERT_FALSE(foreign);
  EXPECT_NE(foreign.error().find("holds another digest key than"), std::string::npos)
      << foreign.error();

  // A damaged key file is named, not replaced.
  testsupport::WriteFile(keyPath, key.substr(0, 40));
  ASSERT_EQ(chmod(keyPath.c_str(), 0600), 0);
  const auto damaged = SqliteHistoryStore::Open(DatabasePath());
  ASSERT_FALSE(damaged);
  EXPECT_NE(damaged.error().find("holds no digest key"), std::string::npos) << damaged.error();
}

TEST_F(HistoryTest, ProcessesOpeningANewHistoryAtOnceShareOneKey) {
  constexpr int kProcesses = 6;
  std::vector<pid_t> children;
  std::vector<int> reads;
  for (int i = 0; i < kProcesses; ++i) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ends[0]);
      auto opened = SqliteHistoryStore::Open(DatabasePath());
      if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        _exit(2);
      }
      const std::string hex = changes::Hex((*opened)->DigestKey());
      _exit(write(ends[1], hex.data(), hex.size()) == static_cast<ssize_t>(hex.size()) ? 0 : 3);
    }
    close(ends[1]);
    children.push_back(child);
    reads.push_back(ends[0]);
  }
  std::set<std::string> keys;
  for (int i = 0; i < kProcesses; ++i) {
    int status = 0;
    ASSERT_EQ(waitpid(children[static_cast<size_t>(i)], &status, 0),
              children[static_cast<size_t>(i)]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string hex(66, '\0');
    hex.resize(static_cast<size_t>(
        std::max<ssize_t>(0, read(reads[static_cast<size_t>(i)], hex.data(), hex.size()))));
    close(reads[static_cast<size_t>(i)]);
    keys.insert(hex);
  }
  EXPECT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys.begin()->size(), 66u);
  EXPECT_EQ(changes::Hex(Store().DigestKey()), *keys.begin());
}

}  // namespace
}  // namespace mivo::history

namespace mivo::history {
namespace {

// Plans, the bench's "already done" and rollbacks compare digests made in different
// processes: a stretched digest must not depend on what a process has cached. And the
// key alone must not make a guess cheap: its plain HMAC of a guess is no match.
TEST_F(HistoryTest, StretchedDigestsMatchAcrossProcessesAndAPlainHmacWithTheKeyDoesNot) {
  const std::vector<uint8_t> key(Store().DigestKey().begin(), Store().DigestKey().end());
  const changes::Digest here = changes::SecurityValueDigest(key, "PhoneLockPW", kLockPassword);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ends[0]);
    const changes::Digest there = changes::SecurityValueDigest(key, "PhoneLockPW", kLockPassword);
    _exit(write(ends[1], there.data(), there.size()) == static_cast<ssize_t>(there.size()) ? 0 : 1);
  }
  close(ends[1]);
  changes::Digest there{};
  EXPECT_EQ(read(ends[0], there.data(), there.size()), static_cast<ssize_t>(there.size()));
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(there, here);

  const std::span<const uint8_t> secret = std::span(key).subspan(1);
  EXPECT_NE(changes::SecurityValueDigest(secret, "PhoneLockPW", kLockPassword), here);
  // Choices and empty values are plain: a guess finds them in a few tries anyway.
  EXPECT_EQ(changes::SecurityValueDigest(key, "Prof1_Authentication", "AKM"),
            changes::SecurityValueDigest(secret, "Prof1_Authentication", "AKM"));
  EXPECT_EQ(changes::SecurityValueDigest(key, "PhoneLockPW", ""),
            changes::SecurityValueDigest(secret, "PhoneLockPW", ""));
}

}  // namespace
}  // namespace mivo::history
