#pragma once

#include <string>

#include "history/history_store.h"

namespace mivo::history {

// A history file as a mivo of schema `version` made it: its tables and version stamp,
// mode 0600, nothing else (no key file, no key row, no rows).
void MakeEarlierHistory(const std::string& path, int version);

// Adds `revision` as the phone's revision `number` the way schema versions up to 4 kept
// it: each content deflated with zlib in the column `deflated`, once per SHA-256.
void AddEarlierRevision(const std::string& path, const NewRevision& revision, int number);

}  // namespace mivo::history
