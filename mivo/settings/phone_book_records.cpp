/*
 * Maps phone book lines, which all name record 0's rows, to the matching row of the record being
 * read.
 */
#include "settings/phone_book_records.h"

#include "settings/setting_parameter.h"

namespace mivo {

bool IsPhoneBookRecordRow(int row) {
  return row >= kRowPhBookFirst && row < kRowPhBookFirst + kRowsPerRecord;
}

int StepPhoneBookRecord(int row, int32_t& recordsDone) {
  if (!IsPhoneBookRecordRow(row)) return row;
  // A negative counter also gets -1, leaving the counter unchanged.
  if (recordsDone < 0 || recordsDone >= kPhoneBookRecords) return -1;
  const int target = row + kRowsPerRecord * recordsDone;
  if (row == kRowPhBookFirst + kRowsPerRecord - 1) ++recordsDone;
  return target;
}

}  // namespace mivo
