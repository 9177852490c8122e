#pragma once

#include <string>

#include "history/history_store.h"

namespace mivo::history {

inline constexpr const char* kHistoryFileName = "history.sqlite";

// The folder of the history database: $MIVO_STATE_DIR, else $XDG_STATE_HOME/mivo (when
// that is an absolute path), else ~/.local/state/mivo (HOME, else the user's home from
// the password database). Empty when none of them gives a folder.
std::string StateDirectory();

// The path of history.sqlite in StateDirectory(), after creating the folder and any
// missing parent with mode 0700 (a folder that exists keeps its mode). An error names
// the folder and why it cannot be made.
Result<std::string> PrepareHistoryPath();

// Makes `folder` and any missing parent with mode 0700 (a folder that exists keeps its
// mode); an error names the folder and why it cannot be made.
Result<Done> MakeStateFolder(std::string folder);

}  // namespace mivo::history
