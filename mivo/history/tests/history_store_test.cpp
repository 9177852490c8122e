/*
 * Checks SqliteHistoryStore through the HistoryTest fixture. It covers numbering and reading
 * revisions, refusing revisions and audit rows it must not keep, and keeping security values out
 * of the files. It also covers reporting damaged contents, keeping the digest key, storing
 * identical contents once, audit filters, bench runs and bench phone rows, and the busy result
 * when another process writes. Where a rule is about what lands on disk, the test closes the store
 * and reads the file through its own SQLite connection. EveryStoredValue dumps every cell of every
 * table, then every content unpacked against its base, so a value inside compressed or delta-coded
 * data is searched as well.
 */
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "changes/settings_comparison.h"
#include "history/content_codec.h"
#include "history/tests/history_fixture.h"
#include "settings/config_file.h"

namespace mivo::history {
namespace {

using testsupport::ReadFile;

// The column's value as bytes (empty for NULL).
std::string Cell(sqlite3_stmt* rows, int column) {
  // sqlite3_column_blob gives a null pointer both for NULL and for a zero-length value, and both
  // become an empty string. Other values keep all their bytes, zero bytes included, because the
  // column's byte count is used.
  const auto* data = static_cast<const char*>(sqlite3_column_blob(rows, column));
  return data == nullptr
             ? std::string()
             : std::string(data, static_cast<size_t>(sqlite3_column_bytes(rows, column)));
}

// Every value in every table of the database, as bytes, then every content unpacked.
std::string EveryStoredValue(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  // The table names are all read, and that statement finalized, before any table is read.
  std::vector<std::string> tables;
  sqlite3_stmt* list = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &list, nullptr);
  while (sqlite3_step(list) == SQLITE_ROW) {
    tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
  }
  sqlite3_finalize(list);
  std::string values;
  for (const std::string& table : tables) {
    sqlite3_stmt* rows = nullptr;
    // Every column is appended as raw bytes followed by a newline, whatever its type.
    sqlite3_prepare_v2(db, ("SELECT * FROM " + table).c_str(), -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW) {
      for (int column = 0; column < sqlite3_column_count(rows); ++column) {
        values += Cell(rows, column) + "\n";
      }
    }
    sqlite3_finalize(rows);
  }
  sqlite3_stmt* contents = nullptr;
  // The LEFT JOIN gives each content its base. A whole content has none, so its base fields read
  // as empty bytes and zero numbers.
  sqlite3_prepare_v2(db,
                     "SELECT c.sha256, c.size, c.format, c.data, b.sha256, b.size, b.format,"
                     " b.data FROM contents AS c LEFT JOIN contents AS b ON b.id = c.base",
                     -1, &contents, nullptr);
  while (sqlite3_step(contents) == SQLITE_ROW) {
    const StoredContent content{Cell(contents, 0), sqlite3_column_int64(contents, 1),
                                sqlite3_column_int64(contents, 2), Cell(contents, 3)};
    const StoredContent base{Cell(contents, 4), sqlite3_column_int64(contents, 5),
                             sqlite3_column_int64(contents, 6), Cell(contents, 7)};
    // A content that cannot be unpacked fails the test here and leaves an empty line in the dump.
    const std::optional<std::string> text = UnpackContent(content, &base);
    EXPECT_TRUE(text) << content.sha256;
    values += text.value_or("") + "\n";
  }
  sqlite3_finalize(contents);
  sqlite3_close(db);
  return values;
}

TEST_F(HistoryTest, RevisionsAreNumberedPerPhoneAndReadBackWhole) {
  // Three revisions of kMac, each with a different operation. The third gets its own time and a
  // result other than ok, so the read-back shows both.
  const NewRevision first = TestRevision(kMac, "Prof1_SSID=one\r\n");
  const NewRevision second = TestRevision(kMac, changes::kSecuredPhone, kOperationExport);
  NewRevision third = TestRevision(kMac, "Prof1_SSID=three\r\n", kOperationRollback);
  third.stamp.time = "2024-05-02T08:30:00Z";
  third.result = "read-back differs";
  EXPECT_EQ(Add(first), 1);
  // Another phone's first revision is numbered 1 as well, and it does not move kMac's count:
  // kMac's next revision is 2.
  EXPECT_EQ(Add(TestRevision(kOtherMac, "")), 1);
  EXPECT_EQ(Add(second), 2);
  EXPECT_EQ(Add(third), 3);

  const Result<std::vector<RevisionInfo>> revisions = Store().Revisions(kMac);
  ASSERT_TRUE(revisions) << revisions.error();
  ASSERT_EQ(revisions->size(), 3u);
  // Revisions are listed in number order, so index 2 is revision 3. A revision made outside a
  // bench run reads back with no bench run.
  EXPECT_EQ((*revisions)[2], (RevisionInfo{std::string(kMac), 3, third.stamp, "rollback",
                                           "read-back differs", "P006.1.20", std::nullopt, ""}));
  EXPECT_EQ((*revisions)[1].operation, "export");

  const Result<std::optional<Revision>> found = Store().FindRevision(kMac, 2);
  ASSERT_TRUE(found && *found) << found.error();
  EXPECT_EQ((*found)->settingsText, second.settingsText);
  EXPECT_EQ((*found)->security, second.security);
  EXPECT_EQ((*found)->info.number, 2);
  // A revision or phone that is not there is no error: the result holds an empty optional, or an
  // empty list.
  EXPECT_FALSE(*Store().FindRevision(kMac, 4));
  EXPECT_FALSE(*Store().FindRevision("02:00:00:00:00:01", 1));
  EXPECT_TRUE(Store().Revisions("02:00:00:00:00:01")->empty());

  // Phones gives one entry per MAC, with its revision count and the info of its latest revision.
  const Result<std::vector<PhoneInfo>> phones = Store().Phones();
  ASSERT_TRUE(phones) << phones.error();
  ASSERT_EQ(phones->size(), 2u);
  EXPECT_EQ((*phones)[0].mac, kMac);
  EXPECT_EQ((*phones)[0].revisions, 3);
  EXPECT_EQ((*phones)[0].last, (*revisions)[2]);
  EXPECT_EQ((*phones)[1].mac, kOtherMac);
}

TEST_F(HistoryTest, RefusesRevisionsItMustNotKeepAndStoresNothingOfThem) {
  struct Case {
    const char* what;
    void (*spoil)(NewRevision&);
    std::string reason;
  };
  // Each case spoils one field of a valid revision, and the error must hold the case's reason.
  const Case cases[] = {
      {"MAC not normalized", [](NewRevision& r) { r.mac = "02-00-00-00-58-37"; }, "no MAC address"},
      {"operation", [](NewRevision& r) { r.operation = "login"; }, "makes no revision"},
      {"security line", [](NewRevision& r) { r.settingsText += "prof2_wepkey1=0123456789\r\n"; },
       "holds a security setting"},
      {"legacy security line", [](NewRevision& r) { r.settingsText += "WEPkey1=0123456789\r\n"; },
       "holds a security setting"},
      {"digest missing", [](NewRevision& r) { r.security.erase("PhoneLockPW"); }, "incomplete"},
  };
  for (const Case& c : cases) {
    NewRevision revision = TestRevision(kMac, "Prof1_SSID=x\r\n");
    c.spoil(revision);
    const Result<int> added = Store().AddRevision(revision);
    ASSERT_FALSE(added) << c.what;
    EXPECT_NE(added.error().find(c.reason), std::string::npos) << added.error();
  }
  // None of the refused revisions left a phone behind, so a refusal writes nothing.
  EXPECT_TRUE(Store().Phones()->empty());
}

TEST_F(HistoryTest, NoSecurityValueReachesTheDatabaseYetChangesShowByName) {
  // The second revision differs only in its emptied key line; an empty security value is let in,
  // unlike the filled one refused in the test above.
  Add(TestRevision(kMac, changes::kSecuredPhone));
  // The key emptied, as an export of a saved file leaves it.
  Add(TestRevision(kMac, std::string(changes::kSecuredPhone) + "Prof1_KeyASCIIpassword=\r\n"));
  AuditEntry audit{0,
                   {"2024-05-01T10:00:00Z", "admin", "pc"},
                   std::string(kMac),
                   "export",
                   "ok",
                   {"Prof1_KeyASCIIpassword"},
                   ""};
  ASSERT_TRUE(Store().AddAudit(audit));

  const Result<std::optional<Revision>> before = Store().FindRevision(kMac, 1);
  const Result<std::optional<Revision>> after = Store().FindRevision(kMac, 2);
  ASSERT_TRUE(before && *before && after && *after);
  const PhoneSettings old = changes::SettingsFromText((*before)->settingsText);
  const PhoneSettings now = changes::SettingsFromText((*after)->settingsText);
  // Compared by their digests under the store's own key, the two revisions must still show exactly
  // that one change, by name.
  const changes::ChangeSet changes = changes::CompareSettings(
      {old, &(*before)->security}, {now, &(*after)->security}, Store().DigestKey());
  ASSERT_EQ(changes.Count(), 1u);
  EXPECT_EQ(changes.settings[0].name, "Prof1_KeyASCIIpassword");
  EXPECT_FALSE(changes.settings[0].lowers.empty());

  CloseStore();
  // Every value of every table, contents inflated, and the files' raw bytes.
  std::string bytes = EveryStoredValue(DatabasePath());
  // Every file in the folder is added raw, so the key file and any other file beside the database
  // are searched too.
  for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
    bytes += ReadFile(entry.path());
  }
  // The plain settings text must be found; otherwise an empty dump would pass the checks below.
  ASSERT_NE(bytes.find("PhBook_Name=Bob"), std::string::npos);  // the texts are there
  for (const char* secret : {"correct horse", "0123456789"}) {
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  }
}

// A damaged content is reported, never read as something else: its own revision, and a
// revision kept as a delta against it unless what it takes from it is intact.
TEST_F(HistoryTest, ADamagedRevisionIsReportedNotReadAsSomethingElse) {
  // Replaces the byte at position length/2 + 1 with 0x5A and keeps the length. For 10 bytes, bytes
  // 1 to 5 stay, byte 6 becomes 0x5A, and bytes 7 to 10 stay.
  const std::string oneByte =
      "substr(data, 1, length(data) / 2) || x'5A' || substr(data, length(data) / 2 + 2)";
  struct Case {
    const char* what;
    int damaged;                // the revision of kMac whose settings' bytes are changed
    std::string data;           // their new bytes, from the old ones
    std::vector<int> reported;  // the revisions of kMac that must be reported damaged
  };
  const Case cases[] = {
      {"a byte of the base", 1, oneByte, {1}},
      {"the base cut short", 1, "substr(data, 1, length(data) - 8)", {1, 2}},
      {"a byte of a delta", 2, oneByte, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh folder, so one case's damage cannot reach the next.
    testsupport::TempFolder folder;
    const std::string path = folder.Path("history.sqlite");
    std::vector<NewRevision> added;
    {
      auto opened = SqliteHistoryStore::Open(path);
      ASSERT_TRUE(opened) << opened.error();
      added = {TestRevision(kMac, changes::kSecuredPhone),
               TestRevision(kMac, "Prof1_SSID=other\r\n"),
               TestRevision(kOtherMac, "Prof2_SSID=else\r\n")};
      for (const NewRevision& revision : added) ASSERT_TRUE((*opened)->AddRevision(revision));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* formats = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT group_concat(c.format, ' ') FROM revisions AS r JOIN contents AS c"
                       " ON c.id = r.settings ORDER BY r.id",
                       -1, &formats, nullptr);
    ASSERT_EQ(sqlite3_step(formats), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(formats, 0)), "1 2 1")
        << "whole, a delta against the first, whole";
    sqlite3_finalize(formats);
    // The UPDATE rewrites the data of the content holding the chosen revision's settings, found
    // through its MAC and number.
    const std::string damage = "UPDATE contents SET data = " + c.data +
                               " WHERE id = (SELECT settings FROM revisions WHERE mac = '" +
                               std::string(kMac) + "' AND number = " + std::to_string(c.damaged) +
                               ")";
    ASSERT_EQ(sqlite3_exec(db, damage.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    auto opened = SqliteHistoryStore::Open(path);
    ASSERT_TRUE(opened) << opened.error();
    for (int number = 1; number <= 2; ++number) {
      const Result<std::optional<Revision>> read = (*opened)->FindRevision(kMac, number);
      // A revision that still reads must not be on the reported list and must give back exactly
      // the text that was added. One that fails must name itself as damaged.
      if (read) {
        EXPECT_EQ(std::ranges::count(c.reported, number), 0) << number << " not reported";
        EXPECT_EQ((*read)->settingsText, added[static_cast<size_t>(number - 1)].settingsText);
        continue;
      }
      EXPECT_NE(
          read.error().find("revision 02:00:00:00:58:37@" + std::to_string(number) + " is damaged"),
          std::string::npos)
          << read.error();
    }
    // The other phone's revision is stored whole in its own content, and it must read in every
    // case.
    EXPECT_EQ((*(*opened)->FindRevision(kOtherMac, 1))->settingsText, added[2].settingsText);
  }
}

TEST_F(HistoryTest, TheDigestKeyStaysWithTheHistoryInItsKeyFile) {
  // A copy of the key is kept to compare with the key the store gives after it was closed.
  const std::vector<uint8_t> key(Store().DigestKey().begin(), Store().DigestKey().end());
  // The stretched key has a fixed size and begins with a tag byte.
  ASSERT_EQ(key.size(), changes::kStretchedKeySize);
  EXPECT_EQ(key[0], changes::kStretchedKeyTag);
  const NewRevision revision = TestRevision(kMac, changes::kSecuredPhone);
  Add(revision);
  CloseStore();
  // The key file beside the database begins with a 28-character header: the name, format 1 and the
  // word stretched, each followed by a space.
  EXPECT_EQ(ReadFile(m_dir.Path("history.key")).substr(0, 28), "mivo-digest-key 1 stretched ");
  // After closing, the key read back has the same bytes, so digests made before still hold, as
  // revision 1's security map shows.
  EXPECT_TRUE(
      std::equal(key.begin(), key.end(), Store().DigestKey().begin(), Store().DigestKey().end()));
  EXPECT_EQ((*Store().FindRevision(kMac, 1))->security,
            TestRevision(kMac, changes::kSecuredPhone).security);
}

TEST_F(HistoryTest, IdenticalContentsAreKeptOnce) {
  // Six revisions over two phones share one text. The contents table then holds one row for the
  // settings and one for the digests, however many revisions point at them.
  for (int i = 0; i < 5; ++i) Add(TestRevision(kMac, changes::kSecuredPhone));
  Add(TestRevision(kOtherMac, changes::kSecuredPhone));
  EXPECT_EQ(Store().Revisions(kMac)->size(), 5u);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM contents", -1, &count, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 2);  // one settings text, one set of digests
  sqlite3_finalize(count);
  sqlite3_close(db);
}

TEST_F(HistoryTest, AuditRowsAreKeptInOrderAndSelectedByPhoneAndTime) {
  const AuditEntry entries[] = {
      {0, {"2024-05-01T09:00:00Z", "root", "pc1"}, std::string(kMac), "login", "refused", {}, ""},
      // A bench port's row names the port.
      {0,
       {"2024-05-01T10:00:00Z", "admin", "pc1"},
       std::string(kOtherMac),
       "export",
       "ok",
       {"Prof1_SSID", "PhBook_Count"},
       "Hub A, 3"},
      {0, {"2024-05-02T10:00:00Z", "admin", "pc2"}, "", "admin-password", "ok", {}, ""},
      {0, {"2024-05-03T10:00:00Z", "admin", "pc2"}, std::string(kMac), "plan", "ok", {"VDP"}, ""},
  };
  std::vector<AuditEntry> added;
  for (AuditEntry entry : entries) {
    const Result<int64_t> id = Store().AddAudit(entry);
    ASSERT_TRUE(id) << id.error();
    entry.id = *id;
    added.push_back(entry);
  }
  // An empty filter returns every row in the order added, the row with no MAC included.
  EXPECT_EQ(*Store().Audit({}), added);
  // The filter is a MAC and a start time, and an empty field does not filter. The time
  // 2024-05-02T00:00:00Z keeps the rows of later days, added[2] and added[3].
  EXPECT_EQ(*Store().Audit({std::string(kMac), ""}), (std::vector<AuditEntry>{added[0], added[3]}));
  EXPECT_EQ(*Store().Audit({"", "2024-05-02T00:00:00Z"}),
            (std::vector<AuditEntry>{added[2], added[3]}));
  EXPECT_EQ(*Store().Audit({std::string(kMac), "2024-05-02T00:00:00Z"}),
            (std::vector<AuditEntry>{added[3]}));
  AuditEntry spoiled = entries[0];
  spoiled.mac = "02-00-00-00-58-37";  // --mac could never find it
  EXPECT_FALSE(Store().AddAudit(spoiled));
  spoiled = entries[1];
  spoiled.changed = {"Prof1_SSID VDP"};  // would read back as two names
  EXPECT_FALSE(Store().AddAudit(spoiled));
  // Neither refused entry was stored.
  EXPECT_EQ(Store().Audit({})->size(), added.size());
}

TEST_F(HistoryTest, BenchRunsAndTheRevisionsTheyMade) {
  // A run gets its id when it starts. A revision naming it keeps that id, and the run's end stays
  // empty until EndBenchRun.
  const Result<int64_t> run = Store().StartBenchRun("2024-05-01T08:00:00Z");
  ASSERT_TRUE(run) << run.error();
  NewRevision revision = TestRevision(kMac, "");
  revision.benchRun = *run;
  Add(revision);
  EXPECT_EQ(Store().Revisions(kMac)->at(0).benchRun, *run);
  EXPECT_EQ(*Store().BenchRuns(), (std::vector<BenchRun>{{*run, "2024-05-01T08:00:00Z", ""}}));
  ASSERT_TRUE(Store().EndBenchRun(*run, "2024-05-01T09:00:00Z"));
  EXPECT_EQ(Store().BenchRuns()->at(0).ended, "2024-05-01T09:00:00Z");
  // Ending a run that does not exist is an error, and so is adding a revision that names one; the
  // refused revision is not kept.
  EXPECT_FALSE(Store().EndBenchRun(*run + 1, "2024-05-01T09:00:00Z"));
  revision.benchRun = *run + 7;  // no such run
  EXPECT_FALSE(Store().AddRevision(revision));
  EXPECT_EQ(Store().Revisions(kMac)->size(), 1u);
}

TEST_F(HistoryTest, BenchRowsAreKeptPerRunAndFoundByRunAndMac) {
  const int64_t first = *Store().StartBenchRun("2024-05-01T08:00:00Z");
  const int64_t second = *Store().StartBenchRun("2024-05-02T08:00:00Z");
  // Every field is set, so the read-back below compares all of them.
  BenchPhone row;
  row.run = first;
  row.mac = kMac;
  row.group = "Lab";
  row.time = "2024-05-01T08:01:00Z";
  row.result = "failed";
  row.step = "export";
  row.error = "link lost";
  row.changed = 3;
  row.firmwareBefore = "P006.1.20";
  row.firmwareAfter = "P006.2.0";
  row.firmwareAction = "uploaded";
  row.durationMs = 4321;
  row.revision = 2;
  row.renderedDigest = "abc";
  row.port = "1-1.2";
  row.rejected = {"DispWelcomeMsg", "PhoneLockPW"};
  const Result<int64_t> id = Store().AddBenchPhone(row);
  ASSERT_TRUE(id) << id.error();
  BenchPhone other = row;
  other.run = second;
  other.mac = "02:00:00:00:00:02";
  ASSERT_TRUE(Store().AddBenchPhone(other));
  // A row is refused for a run that does not exist or for a MAC not written as NormalizeMac writes
  // it. An empty MAC is let in.
  other.run = second + 1;  // no such run
  EXPECT_FALSE(Store().AddBenchPhone(other));
  other.run = second;
  other.mac = "02-00-00-00-00-02";  // not as NormalizeMac writes it
  EXPECT_FALSE(Store().AddBenchPhone(other));
  other.mac = "";  // a phone that told no MAC address
  EXPECT_TRUE(Store().AddBenchPhone(other));

  // The expected row gets the id AddBenchPhone returned, since it was added without one.
  row.id = *id;
  // BenchPhones filters by a list of runs and by a MAC, each ignored when empty. Run first alone
  // gives row, and so does kMac alone. Both runs give all three rows, and the second run with kMac
  // gives none.
  EXPECT_EQ(*Store().BenchPhones({first}, ""), std::vector<BenchPhone>{row});
  EXPECT_EQ(*Store().BenchPhones({}, kMac), std::vector<BenchPhone>{row});
  EXPECT_EQ(Store().BenchPhones({first, second}, "")->size(), 3u);
  EXPECT_TRUE(Store().BenchPhones({second}, kMac)->empty());
}

}  // namespace
}  // namespace mivo::history

namespace mivo::history {
namespace {

// A caller on an event loop sets a short write wait: a write that meets another
// process's write returns at once as busy, changing nothing, and goes through when tried
// again after that write ended.
TEST_F(HistoryTest, AWriteThatMeetsAnotherWriteReportsBusyAtOnceAndChangesNothing) {
  const AuditEntry entry{
      0, {"2024-05-01T09:00:00Z", "root", "pc1"}, std::string(kMac), "login", "ok", {}, ""};
  ASSERT_TRUE(Store().AddAudit(entry));
  // A second connection on the same file takes the write lock with BEGIN IMMEDIATE and holds it
  // until COMMIT.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  // With no wait at all, a write that meets the lock fails at once with busy set instead of
  // waiting.
  Store().SetWriteWait(std::chrono::milliseconds(0));
  const Result<int64_t> blocked = Store().AddAudit(entry);
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.busy()) << blocked.error();
  // AddRevision reports busy in the same way.
  const Result<int> revision = Store().AddRevision(TestRevision(kMac, ""));
  EXPECT_TRUE(revision.busy()) << revision.error();
  EXPECT_EQ(Store().Audit({})->size(), 1u);  // reading goes on meanwhile
  // and so does opening the history to read it: a file of this schema needs no write.
  const Result<std::unique_ptr<SqliteHistoryStore>> reader =
      SqliteHistoryStore::Open(DatabasePath());
  ASSERT_TRUE(reader) << reader.error();
  EXPECT_EQ((*reader)->Audit({})->size(), 1u);

  // Once the other write ends, both kinds of write go through. The count of 2 shows that the
  // blocked AddAudit added nothing.
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_TRUE(Store().AddAudit(entry));
  EXPECT_TRUE(Store().AddRevision(TestRevision(kMac, "")));
  EXPECT_EQ(Store().Audit({})->size(), 2u);
  AuditEntry refused = entry;
  refused.mac = "not a mac";
  const Result<int64_t> bad = Store().AddAudit(refused);
  EXPECT_FALSE(bad.busy());  // refused for what it is: trying again would not help
}

}  // namespace
}  // namespace mivo::history
