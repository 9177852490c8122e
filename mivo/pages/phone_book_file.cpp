/*
 * Reads and saves the phone book file, retrying a failed open up to kCsvOpenAttempts times.
 * Reading asks for kMaxCsvFileSize + 1 bytes, so the decoder can still see that a file is too
 * large.
 */
#include "pages/phone_book_file.h"

#include "pages/phone_book_csv.h"
#include "settings/file_replace.h"
#include "settings/regular_file.h"

namespace mivo::pages {

bool ReadPhoneBookFile(const std::string& path, std::string& bytes) {
  for (int attempt = 0; attempt < kCsvOpenAttempts; ++attempt) {
    const std::optional<RegularFile> file = OpenRegularFile(path, true);
    if (!file) continue;
    if (file->ReadAtMost(kMaxCsvFileSize + 1, bytes)) return true;
  }
  // After every attempt fails, `bytes` is emptied so that no partial read from an earlier try is
  // left behind.
  bytes.clear();
  return false;
}

CsvSaveStatus SavePhoneBookFile(const std::string& path, std::span<const PhoneBookEntry> entries) {
  for (int attempt = 0; attempt < kCsvOpenAttempts; ++attempt) {
    FileReplacement file(path);
    if (!file.IsOpen()) continue;
    // Only a failed open is retried; a failed commit returns kWriteError at once.
    return file.Commit(FormatCsv(entries)) ? CsvSaveStatus::kSaved : CsvSaveStatus::kWriteError;
  }
  return CsvSaveStatus::kCannotOpen;
}

}  // namespace mivo::pages
