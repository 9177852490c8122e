#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "changes/read_back.h"
#include "changes/settings_comparison.h"

namespace mivo::changes {

// "0 changes", "1 change", "N changes".
std::string CountText(size_t count);

// The changes as text for a terminal, UTF-8, each line ended by LF: first the changes
// that lower the phone's security under "Lowers security:" with their reasons, then
// every change grouped by tab in tab order (a tab line, then one indented line per
// change: section and label, the name in brackets, "old" -> "new" or, for a security
// setting, that it changes), then the count line. Values are quoted, with ", \ and
// control characters escaped, so a value can neither end its line nor drive the
// terminal. Security values never appear.
std::string RenderChangesText(const ChangeSet& changes);

// What a read-back found, as text for a terminal, UTF-8, lines ended by LF: nothing when
// the phone holds what was sent; else a heading, one indented line per setting the phone
// rejected or holds otherwise (its place, name, and the value sent and held, never a
// security value), one per phone book entry that differs, and a count line.
std::string RenderReadBackText(const ReadBack& readBack);

}  // namespace mivo::changes
