/*
 * Tests the helper that routes phone-book lines while a text is read. Each record line names a row
 * of record zero, and IsPhoneBookRecordRow accepts only those rows. StepPhoneBookRecord takes such
 * a row and a running count of finished records and returns the row in the record being filled. It
 * shifts the row by kRowsPerRecord for each finished record, counts a record done at its e-mail
 * line, and returns -1 once every record is used. Other rows pass through unchanged.
 */
#include "settings/phone_book_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "settings/setting_parameter.h"

namespace mivo {
namespace {

constexpr int kName = kRowPhBookFirst;                        // PhBook_Name, row 181
constexpr int kEmail = kRowPhBookFirst + kRowsPerRecord - 1;  // PhBook_EmailAddr, row 185

TEST(PhoneBookRecords, RecordRowsAreRecordZerosOnly) {
  // The range runs from below the count row into record one, whose rows 186 to 190 are not record
  // rows.
  for (int row = kRowPhBookCount - 1; row <= kEmail + kRowsPerRecord; ++row) {
    EXPECT_EQ(IsPhoneBookRecordRow(row), row >= kName && row <= kEmail) << row;
  }
}

// Each case: the rows the lines of one text found, and where each goes.
TEST(PhoneBookRecords, LinesGoToTheRecordBeingRead) {
  struct Case {
    const char* what;
    std::vector<int> rows;
    std::vector<int> targets;
    int32_t recordsDone;
  };
  // In the second case, 181 and 185 fill record zero and end it. Then 181, 183 and 185 become 186,
  // 188 and 190, ending record one with done at 2. A repeated name before the e-mail line stays in
  // the same record.
  const std::vector<Case> cases = {
      {"one whole record", {181, 182, 183, 184, 185}, {181, 182, 183, 184, 185}, 1},
      {"second record", {181, 185, 181, 183, 185}, {181, 185, 186, 188, 190}, 2},
      {"a record ends only with its e-mail line",
       {181, 182, 181, 185, 182},
       {181, 182, 181, 185, 187},
       1},
      {"an e-mail line alone is a record", {185, 185, 181}, {185, 190, 191}, 2},
      {"other rows pass unchanged",
       {0, 180, 185, 186, 680, -1, -3},
       {0, 180, 185, 186, 680, -1, -3},
       1},
  };
  for (const Case& c : cases) {
    int32_t done = 0;
    std::vector<int> targets;
    for (const int row : c.rows) targets.push_back(StepPhoneBookRecord(row, done));
    EXPECT_EQ(targets, c.targets) << c.what;
    EXPECT_EQ(done, c.recordsDone) << c.what;
  }
}

TEST(PhoneBookRecords, TheHundredthRecordIsTheLast) {
  int32_t done = 0;
  for (int record = 0; record < kPhoneBookRecords; ++record) {
    for (int row = kName; row <= kEmail; ++row) {
      ASSERT_EQ(StepPhoneBookRecord(row, done), row + kRowsPerRecord * record);
    }
  }
  EXPECT_EQ(done, kPhoneBookRecords);
  // Record 99's e-mail row is 185 + 5 × 99 = 680, the last setting row.
  EXPECT_EQ(kEmail + kRowsPerRecord * (kPhoneBookRecords - 1), kSettingRowCount - 1);
  for (const int row : {kName, kEmail, kName + 2}) {
    // With all records done, record rows return -1 and the count no longer grows.
    EXPECT_EQ(StepPhoneBookRecord(row, done), -1) << row;
    EXPECT_EQ(done, kPhoneBookRecords);
  }
  EXPECT_EQ(StepPhoneBookRecord(kRowPhBookCount, done), kRowPhBookCount);
}

}  // namespace
}  // namespace mivo
