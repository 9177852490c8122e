/*
 * Keeps the phone's settings in a mivo PhoneSettings and moves text in and out of it. Apply and
 * LoadState read the text line by line with the settings library's parser and store each accepted
 * line. StateText and ConfigurationText write the settings back out. Phone book record rows pass
 * through StepPhoneBookRecord with a running count of records. Every loading path ends in
 * CommitEverything, so that Value, which reads committed values, sees what was stored.
 */
#include "mivo_settings_store.h"

#include <cstdlib>

#include "settings/config_file.h"
#include "settings/config_line.h"
#include "settings/phone_book_records.h"

namespace phonesim {

void MivoSettingsStore::CommitEverything() {
  // Commits everything, plus the phone book and speed dial groups by name. LoadState also calls
  // this on failure, so the lines stored before the bad one stay in effect.
  m_settings.CommitAll();
  m_settings.Commit(mivo::CommitGroup::kPhoneBook);
  m_settings.Commit(mivo::CommitGroup::kSpeedDial);
}

std::vector<std::string> MivoSettingsStore::Apply(std::string_view text) {
  std::vector<std::string> rejected;
  int32_t records_done = 0;
  // Set only by an accepted PhBook_Count line in this same text. Until then it is 0, so any phone
  // book record row that comes earlier is rejected.
  int count = 0;
  size_t position = 0;
  mivo::BufferLine line;
  while (mivo::NextLine(text, position, line)) {
    mivo::ParsedSettingLine parsed;
    int row = mivo::ParseLine(line.text, m_settings, parsed);
    // Comment and blank lines are skipped and never reported as rejected.
    if (row == mivo::kParseComment) continue;
    const std::string trimmed(mivo::TrimBlanks(line.text));
    // A negative row means the name matched no parameter, even when the value check passed.
    if (parsed.code != mivo::kCheckAccepted || row < 0) {
      rejected.push_back(trimmed);
      continue;
    }
    // atoi gives 0 for text that is not a number, which then rejects every later record row.
    if (parsed.name == "PhBook_Count") count = std::atoi(parsed.value.c_str());
    if (mivo::IsPhoneBookRecordRow(row)) {
      row = records_done < count ? mivo::StepPhoneBookRecord(row, records_done) : -1;
      if (row < 0) {
        rejected.push_back(trimmed);
        continue;
      }
    }
    m_settings.StoreValue(row, parsed.value, parsed.itemIndex);
  }
  CommitEverything();
  return rejected;
}

std::string MivoSettingsStore::ConfigurationText() {
  mivo::WriteOptions options;
  options.includeSecuritySettings = true;
  return mivo::WriteToText(m_settings, nullptr, options);
}

std::string MivoSettingsStore::Value(std::string_view name) {
  const int row = m_settings.FindParameter(name);
  // An unknown name gives the same empty string as an empty value.
  return row < 0 ? std::string() : m_settings.CommittedValueText(row);
}

void MivoSettingsStore::Reset() { m_settings.SetDefaults(); }

std::string MivoSettingsStore::StateText() {
  std::string text;
  for (int row = 0; row < m_settings.RowCount(); ++row) {
    std::string line;
    if (m_settings.FormatLine(row, line)) text += line;
  }
  return text;
}

bool MivoSettingsStore::LoadState(std::string_view text, std::string& error) {
  // Loading starts from the defaults, so nothing from the earlier state survives. Unlike Apply, no
  // PhBook_Count limit applies: every row goes through StepPhoneBookRecord, and loading stops at
  // the first bad line.
  m_settings.SetDefaults();
  int32_t records_done = 0;
  size_t position = 0;
  mivo::BufferLine line;
  while (mivo::NextLine(text, position, line)) {
    mivo::ParsedSettingLine parsed;
    int row = mivo::ParseLine(line.text, m_settings, parsed);
    if (row == mivo::kParseComment) continue;
    row = mivo::StepPhoneBookRecord(row, records_done);
    if (row < 0 || parsed.code != mivo::kCheckAccepted) {
      error = line.text;
      CommitEverything();
      return false;
    }
    m_settings.StoreValue(row, parsed.value, parsed.itemIndex);
  }
  CommitEverything();
  return true;
}

}  // namespace phonesim
