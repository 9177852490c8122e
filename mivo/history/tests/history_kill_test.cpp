// A process killed with SIGKILL in the middle of its writes leaves the last committed
// state: the file opens, passes SQLite's integrity check, and holds whole revisions
// numbered without gaps.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "history/tests/history_fixture.h"

namespace mivo::history {
namespace {

// A full phone book, so that each revision is a write of some size.
std::string RevisionLines(int number) {
  std::string lines = "Prof1_SSID=rev" + std::to_string(number) + "\r\nPhBook_Count=100\r\n";
  for (int record = 0; record < 100; ++record) {
    lines += "PhBook_Name=n" + std::to_string(record) + "-" + std::to_string(number) +
             "\r\nPhBook_OfficeNum=" + std::to_string(1000 + record) +
             "\r\nPhBook_HomeNum=\r\nPhBook_CellNum=\r\nPhBook_EmailAddr=" + std::string(40, 'e') +
             "\r\n";
  }
  return lines;
}

// The child: adds revisions (each followed by an audit row) until it is killed,
// writing one byte to `ready` after each committed revision. The revisions are made
// beforehand, so that after each byte the child is at once inside its next write.
[[noreturn]] void WriteUntilKilled(const std::string& path, int ready) {
  auto opened = SqliteHistoryStore::Open(path);
  if (!opened) _exit(2);
  SqliteHistoryStore& store = **opened;
  const int first = static_cast<int>(store.Revisions(kMac)->size()) + 1;
  std::vector<NewRevision> revisions;
  for (int number = first; number < first + 20; ++number) {
    revisions.push_back(MakeRevision(std::string(kMac), changes::Settings(RevisionLines(number)),
                                     store.DigestKey()));
    revisions.back().stamp = CurrentStamp();
    revisions.back().operation = "backup";
    revisions.back().result = "ok";
  }
  for (size_t i = 0; i < revisions.size(); ++i) {
    const Result<int> added = store.AddRevision(revisions[i]);
    if (!added || *added != first + static_cast<int>(i)) _exit(3);
    if (!store.AddAudit({0, revisions[i].stamp, std::string(kMac), "backup", "ok", {}, ""}))
      _exit(4);
    if (write(ready, "x", 1) != 1) _exit(5);
  }
  _exit(6);  // not killed in time: the test fails on the missing kill
}

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
  std::string result;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return result;
}

TEST_F(HistoryTest, AKilledWriterLeavesTheLastCommittedState) {
  const std::string path = DatabasePath();
  int committed = 0;
  int kills = 0;
  // Writers in turn, each killed after a different number of revisions.
  for (const int revisions : {3, 7, 1, 2, 5}) {
    CloseStore();  // no connection of this process crosses the fork
    ++kills;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeEnds[0]);
      WriteUntilKilled(path, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    char byte = 0;
    for (int seen = 0; seen < revisions; ++seen) {
      ASSERT_EQ(read(pipeEnds[0], &byte, 1), 1) << "the writer ended on its own";
    }
    // The writer is inside its next revision or audit row now.
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    while (read(pipeEnds[0], &byte, 1) == 1) ++committed;  // reported before the kill
    close(pipeEnds[0]);
    committed += revisions;

    EXPECT_EQ(IntegrityCheck(path), "ok");
    CloseStore();
    const Result<std::vector<RevisionInfo>> stored = Store().Revisions(kMac);
    ASSERT_TRUE(stored) << stored.error();
    // Every reported revision is there; one more may have been committed just before
    // the kill, without its byte.
    ASSERT_GE(static_cast<int>(stored->size()), committed);
    ASSERT_LE(static_cast<int>(stored->size()), committed + 1);
    committed = static_cast<int>(stored->size());
    for (int number = 1; number <= committed; ++number) {
      EXPECT_EQ((*stored)[static_cast<size_t>(number - 1)].number, number);
      const Result<std::optional<Revision>> revision = Store().FindRevision(kMac, number);
      ASSERT_TRUE(revision && *revision) << number;
      const PhoneSettings settings = changes::SettingsFromText((*revision)->settingsText);
      EXPECT_EQ(settings.CommittedValueText(settings.FindParameter("Prof1_SSID")),
                "rev" + std::to_string(number));
      EXPECT_EQ(settings.CommittedNumber(kRowPhBookCount), 100);
    }
    // Each kill may have come between a revision and its audit row.
    const int audits = static_cast<int>(Store().Audit({})->size());
    EXPECT_LE(audits, committed);
    EXPECT_GE(audits, committed - kills);
  }
}

}  // namespace
}  // namespace mivo::history
