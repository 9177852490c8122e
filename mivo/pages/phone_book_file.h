#pragma once

#include <span>
#include <string>

#include "pages/phone_book_entry.h"

namespace mivo::pages {

// How often opening a phone book file is tried before giving up (a file locked by
// another program may come free).
inline constexpr int kCsvOpenAttempts = 51;

// Reads the phone book file at `path`, creating it empty when it does not exist and
// never truncating it; a folder, FIFO or device is refused without waiting on it. At most
// kMaxCsvFileSize + 1 bytes are read, enough for the decoder to see that a file is too
// large. False when the file could not be opened or read after kCsvOpenAttempts tries;
// the caller shows "Can not Open %s file !!...".
bool ReadPhoneBookFile(const std::string& path, std::string& bytes);

enum class CsvSaveStatus {
  kSaved,
  kCannotOpen,  // "Can not Save %s file !!"; nothing written
  kWriteError,  // "Phone Book Save Error !!"; an earlier file at the path is left whole
};

// Writes the entries, in order, as the phone book file at `path`. The new text replaces
// the file only once it is written in full.
CsvSaveStatus SavePhoneBookFile(const std::string& path, std::span<const PhoneBookEntry> entries);

}  // namespace mivo::pages
