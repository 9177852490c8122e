/*
 * Maps a row of the setting table to where the preference window shows it: the tab, a section to
 * choose first and the label. PlaceOfRow tests the table's ranges in order: profiles, active rows,
 * phone lock, phone options, user profiles, speed dials, then the phone book. Each test relies on
 * the earlier ones having taken the lower rows. PlaceOfName resolves a name to its row and accepts
 * only rows up to the first phone book record.
 */
#include "changes/setting_places.h"

#include "changes/changes_texts.h"
#include "pages/editor_texts.h"
#include "pages/network_profile_rules.h"
#include "pages/phone_options_rows.h"
#include "pages/user_profile_logic.h"
#include "pages/user_profile_texts.h"
#include "settings/phone_settings.h"
#include "settings/setting_table.h"
#include "settings/settings_messages.h"

namespace mivo::changes {
namespace {

using pages::kRowKeypadLockType;
using pages::kRowNetworkProfileActive;
using pages::kRowPhoneLockPw;
using pages::kUserProfileValueCount;

std::string ProfileSection(int profile) {
  // Profile indexes start at 0; the section text numbers them from 1.
  return messages::Format(texts::kProfileSection, profile + 1);
}

}  // namespace

std::string_view TabCaption(PreferenceTab tab) {
  switch (tab) {
    case PreferenceTab::kNetworkProfile:
      return pages::texts::kTabNetworkProfile;
    case PreferenceTab::kPhoneSettings:
      return pages::texts::kTabPhoneSettings;
    case PreferenceTab::kUserProfile:
      return pages::texts::kTabUserProfile;
    case PreferenceTab::kPhoneLock:
      return pages::texts::kTabPhoneLock;
    case PreferenceTab::kPhoneBook:
      return pages::texts::kTabPhoneBook;
    case PreferenceTab::kSpeedDial:
      return pages::texts::kTabSpeedDial;
  }
  // Reached only for a value outside the listed enumerators, giving an empty caption.
  return {};
}

std::optional<SettingPlace> PlaceOfRow(int row) {
  if (row < 0 || row >= kSettingRowCount) return std::nullopt;
  if (row < kRowProfActive) {
    // E.g. row 2*kRowsPerProfile+1 is profile index 2 with label index 1.
    const int profile = row / kRowsPerProfile;
    return SettingPlace{PreferenceTab::kNetworkProfile, ProfileSection(profile),
                        texts::kProfileLabels[static_cast<size_t>(row % kRowsPerProfile)]};
  }
  if (row == kRowProfActive)
    return SettingPlace{PreferenceTab::kNetworkProfile, {}, texts::kActiveProfile};
  if (row == kRowNetworkProfileActive) {
    return SettingPlace{PreferenceTab::kNetworkProfile, {}, texts::kProfileShown};
  }
  // Phone lock labels are indexed from kRowPhoneLock, up to and including kRowPhoneLockPw.
  if (row <= kRowPhoneLockPw) {
    return SettingPlace{PreferenceTab::kPhoneLock,
                        {},
                        texts::kPhoneLockLabels[static_cast<size_t>(row - kRowPhoneLock)]};
  }
  // Phone option labels are indexed from kRowVdp.
  if (row <= kRowKeypadLockType) {
    return SettingPlace{PreferenceTab::kPhoneSettings,
                        {},
                        texts::kPhoneOptionLabels[static_cast<size_t>(row - kRowVdp)]};
  }
  if (row == kRowUserProfActive) {
    return SettingPlace{PreferenceTab::kUserProfile, {}, texts::kActiveUserProfile};
  }
  if (row < kRowSpeedDialFirst) {
    // The offset counts from the row after kRowUserProfActive; divided by kUserProfileValueCount
    // it picks the mode, and the remainder picks the label.
    const int offset = row - kRowUserProfActive - 1;
    return SettingPlace{
        PreferenceTab::kUserProfile,
        std::string(
            pages::texts::kUserProfileModes[static_cast<size_t>(offset / kUserProfileValueCount)]),
        texts::kUserProfileLabels[static_cast<size_t>(offset % kUserProfileValueCount)]};
  }
  if (row < kRowPhBookCount) {
    // The tab labels its fields with the key numbers 2 to 9; the label is the name's
    // last character.
    const std::string_view name = SettingTable()[static_cast<size_t>(row)].Name();
    // A name ending in '5' gives the label "5".
    return SettingPlace{PreferenceTab::kSpeedDial, {}, name.substr(name.size() - 1)};
  }
  if (row == kRowPhBookCount)
    return SettingPlace{PreferenceTab::kPhoneBook, {}, texts::kPhoneBookCount};
  // Rows of every record wrap onto the same labels by the remainder of kRowsPerRecord.
  return SettingPlace{
      PreferenceTab::kPhoneBook,
      {},
      texts::kPhoneBookLabels[static_cast<size_t>((row - kRowPhBookFirst) % kRowsPerRecord)]};
}

std::optional<SettingPlace> PlaceOfName(std::string_view name) {
  // The phone book's names are those of its first entry.
  const int row = RowOfName(name);
  // Rows past the first phone book record give no place by name.
  if (row < 0 || row > kRowPhBookFirst + kRowsPerRecord - 1) return std::nullopt;
  return PlaceOfRow(row);
}

}  // namespace mivo::changes
