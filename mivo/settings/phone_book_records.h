#pragma once

#include <cstdint>

namespace mivo {

// Phone book lines of a configuration text name record 0's rows: FindParameter
// finds rows 181..185 for PhBook_Name .. PhBook_EmailAddr whatever record a line
// belongs to. The records follow one another in the text, each ending with its
// PhBook_EmailAddr line; a reader passes each line's row through
// StepPhoneBookRecord, with one counter for the whole text, to learn where the
// line's value goes.

// True for record 0's rows (181..185), the rows that phone book names find.
bool IsPhoneBookRecordRow(int row);

// The row a line whose name found `row` is stored in. For a record row: the same
// position in record `recordsDone` (the record being read), and a PhBook_EmailAddr
// line completes that record (`recordsDone` goes up by one). -1, with
// `recordsDone` unchanged, once 100 records are done: the line has no slot. Any
// other row (including the negative results of the line parser) is returned as it
// is. `recordsDone` starts at 0 for each text; a caller that limits the records to
// a PhBook_Count compares it with the count before stepping.
int StepPhoneBookRecord(int row, int32_t& recordsDone);

}  // namespace mivo
