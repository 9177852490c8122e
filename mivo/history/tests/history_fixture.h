#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "changes/testing/settings_builder.h"
#include "history/revision_record.h"
#include "history/sqlite_history_store.h"
#include "testsupport/temp_folder.h"

namespace mivo::history {

inline constexpr std::string_view kMac = "02:00:00:00:58:37";
inline constexpr std::string_view kOtherMac = "02:00:00:00:58:38";

// A store of its own in a temporary folder.
class HistoryTest : public ::testing::Test {
 protected:
  std::string DatabasePath() const { return m_dir.Path("history.sqlite"); }

  SqliteHistoryStore& Store() {
    if (!m_store) {
      auto opened = SqliteHistoryStore::Open(DatabasePath());
      EXPECT_TRUE(opened) << opened.error();
      m_store = std::move(*opened);
    }
    return *m_store;
  }
  void CloseStore() { m_store.reset(); }

  // A revision of the settings that `lines` make of the defaults.
  NewRevision TestRevision(std::string_view mac, std::string_view lines,
                           std::string_view operation = kOperationBackup) {
    NewRevision revision =
        MakeRevision(std::string(mac), changes::Settings(lines), Store().DigestKey());
    revision.stamp = {"2024-05-01T10:00:00Z", "admin", "bench-pc"};
    revision.operation = std::string(operation);
    revision.result = "ok";
    revision.firmware = "P006.1.20";
    return revision;
  }

  int Add(const NewRevision& revision) {
    const Result<int> number = Store().AddRevision(revision);
    EXPECT_TRUE(number) << number.error();
    return number ? *number : 0;
  }

  testsupport::TempFolder m_dir;

 private:
  std::unique_ptr<SqliteHistoryStore> m_store;
};

}  // namespace mivo::history
