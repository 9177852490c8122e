/*
 * Test helpers that build history files the way earlier schema versions left them, using raw
 * SQLite calls. MakeEarlierHistory runs MigrateSchema only up to the given version.
 * AddEarlierRevision writes a revision's two contents and its row directly, choosing the contents
 * columns by probing the file's schema.
 */
#include "history/tests/earlier_history.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <zlib.h>

#include "changes/settings_digest.h"
#include "history/revision_record.h"
#include "history/sqlite_schema.h"

namespace mivo::history {
namespace {

// The buffer starts at compressBound size and is shrunk to the size compress2 wrote. A failure is
// recorded through EXPECT_EQ, not returned.
std::string Deflated(std::string_view text) {
  std::string bytes(compressBound(text.size()), '\0');
  uLongf size = bytes.size();
  EXPECT_EQ(
      compress2(reinterpret_cast<Bytef*>(bytes.data()), &size,
                reinterpret_cast<const Bytef*>(text.data()), text.size(), Z_DEFAULT_COMPRESSION),
      Z_OK);
  bytes.resize(size);
  return bytes;
}

// The id of `text` in contents, added first when missing, as the earlier store did.
int64_t EarlierContent(sqlite3* db, std::string_view text) {
  const std::string sha256 = changes::Sha256Hex(text);
  const std::string deflated = Deflated(text);
  // From schema 5 on the bytes are in `data`, deflated ones marked as format 0.
  sqlite3_stmt* column = nullptr;
  // The probe prepares only when a deflated column exists, so success means a schema before 5. The
  // probe statement is finalized at once.
  const bool named =
      sqlite3_prepare_v2(db, "SELECT deflated FROM contents", -1, &column, nullptr) == SQLITE_OK;
  sqlite3_finalize(column);
  sqlite3_stmt* insert = nullptr;
  // With OR IGNORE, content that is already stored is skipped, and the select below finds its id
  // either way.
  sqlite3_prepare_v2(
      db,
      named ? "INSERT OR IGNORE INTO contents (sha256, size, deflated) VALUES (?, ?, ?)"
            : "INSERT OR IGNORE INTO contents (sha256, size, data, format)"
              " VALUES (?, ?, ?, 0)",
      -1, &insert, nullptr);
  sqlite3_bind_text(insert, 1, sha256.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(insert, 2, static_cast<sqlite3_int64>(text.size()));
  sqlite3_bind_blob(insert, 3, deflated.data(), static_cast<int>(deflated.size()),
                    SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
  sqlite3_finalize(insert);
  sqlite3_stmt* select = nullptr;
  // The id is looked up by hash, not taken from the last insert rowid, because an ignored insert
  // leaves no new row.
  sqlite3_prepare_v2(db, "SELECT id FROM contents WHERE sha256 = ?", -1, &select, nullptr);
  sqlite3_bind_text(select, 1, sha256.c_str(), -1, SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(select), SQLITE_ROW);
  const int64_t id = sqlite3_column_int64(select, 0);
  sqlite3_finalize(select);
  return id;
}

}  // namespace

void MakeEarlierHistory(const std::string& path, int version) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The callback ignores its argument and returns Done, and version caps the migration, so the
  // file stops at that schema.
  const Result<Done> made = MigrateSchema(
      db, path, [](int64_t) -> Result<Done> { return Done{}; }, version);
  EXPECT_TRUE(made) << made.error();
  sqlite3_close(db);
  // The file gets the 0600 mode that the header promises.
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
}

void AddEarlierRevision(const std::string& path, const NewRevision& revision, int number) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const int64_t settings = EarlierContent(db, revision.settingsText);
  // The security digests are stored as content through EncodeSecurityDigests, the same way as the
  // settings text.
  const int64_t security = EarlierContent(db, EncodeSecurityDigests(revision.security));
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO revisions (mac, number, time, user, host, operation, result,"
                     " firmware, settings, security) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     -1, &insert, nullptr);
  // Parameters are numbered in the order of the column list, so the six texts in the loop must
  // stay in the order time, user, host, operation, result, firmware.
  int column = 0;
  sqlite3_bind_text(insert, ++column, revision.mac.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(insert, ++column, number);
  for (const std::string* text : {&revision.stamp.time, &revision.stamp.user, &revision.stamp.host,
                                  &revision.operation, &revision.result, &revision.firmware}) {
    sqlite3_bind_text(insert, ++column, text->c_str(), -1, SQLITE_TRANSIENT);
  }
  sqlite3_bind_int64(insert, ++column, settings);
  sqlite3_bind_int64(insert, ++column, security);
  EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

}  // namespace mivo::history
