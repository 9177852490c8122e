#pragma once

#include <cstddef>
#include <string>

#include "settings_store.h"

namespace phonesim {

// The largest state or scenario file phonesim reads: far above the settings text of
// a full phone (about 40 KiB), far below what would hurt to hold in memory.
inline constexpr size_t kMaxStateFileSize = 1024 * 1024;

// Checks that `path` names a regular file (a link to one counts) of at most
// `limit` bytes, so that reading it neither waits (a FIFO) nor runs without end
// (a device such as /dev/zero). Returns an empty text, or why the file is refused.
std::string CheckSmallRegularFile(const std::string& path, size_t limit);

// Loads the settings kept in `path`. A missing file leaves the store at its
// defaults and succeeds. Returns false with a message for the user when the
// file is no regular file, is larger than kMaxStateFileSize, cannot be read or
// holds a line the settings refuse.
bool LoadStateFile(const std::string& path, SettingsStore& store, std::string& error);

// Writes the store's state text to `path` through a temporary file beside it,
// so that a crash never leaves half a file. Returns false with a message when
// it cannot be written or `path` exists and is no regular file (the old file
// then stays).
bool SaveStateFile(const std::string& path, SettingsStore& store, std::string& error);

}  // namespace phonesim
