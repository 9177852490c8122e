/*
 * Reproduces how the phone takes an uploaded configuration text. Each line is parsed against the
 * settings and stored if it is accepted, or collected if not, and every group is committed at the
 * end. Phone book record lines are taken only while fewer records have been stored than the text's
 * PhBook_Count.
 */
#include "changes/settings_text.h"

#include <charconv>

#include "settings/config_line.h"
#include "settings/phone_book_records.h"

namespace mivo::changes {

std::vector<std::string> ApplyConfigurationText(PhoneSettings& settings, std::string_view text) {
  std::vector<std::string> rejected;
  // Both start at zero, so record lines that come before any PhBook_Count line are rejected.
  int32_t recordsDone = 0;
  int32_t count = 0;
  size_t position = 0;
  BufferLine line;
  ParsedSettingLine parsed;
  while (NextLine(text, position, line)) {
    int row = ParseLine(line.text, settings, parsed);
    if (row == kParseComment) continue;
    if (parsed.code != kCheckAccepted || row < 0) {
      rejected.emplace_back(TrimBlanks(line.text));
      continue;
    }
    if (parsed.name == "PhBook_Count") {
      // The records follow the count as written exactly; accepted, so 0..100.
      std::from_chars(parsed.value.data(), parsed.value.data() + parsed.value.size(), count);
    }
    if (IsPhoneBookRecordRow(row)) {
      // Once recordsDone reaches count the line is rejected; otherwise StepPhoneBookRecord gives
      // the row to store into.
      row = recordsDone < count ? StepPhoneBookRecord(row, recordsDone) : -1;
      if (row < 0) {
        rejected.emplace_back(TrimBlanks(line.text));
        continue;
      }
    }
    settings.StoreValue(row, parsed.value, parsed.itemIndex);
  }
  // Committing after the loop makes the stored values the committed ones that digests and
  // comparisons read.
  settings.CommitAll();
  settings.Commit(CommitGroup::kPhoneBook);
  settings.Commit(CommitGroup::kSpeedDial);
  return rejected;
}

PhoneSettings SettingsFromText(std::string_view text) {
  PhoneSettings settings;
  ApplyConfigurationText(settings, text);
  return settings;
}

}  // namespace mivo::changes
