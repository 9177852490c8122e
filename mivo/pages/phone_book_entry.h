#pragma once

#include <array>
#include <string>
#include <string_view>

namespace mivo::pages {

// The five fields of a phone book entry, in their fixed order: list columns, edit
// fields, the document's record slots and CSV fields all use it.
enum class PhoneBookField : int { kName = 0, kOffice = 1, kHome = 2, kCell = 3, kEmail = 4 };

inline constexpr int kPhoneBookFieldCount = 5;
inline constexpr int kPhoneBookCapacity = 100;

inline constexpr std::array<int, kPhoneBookFieldCount> kPhoneBookMaxLength = {20, 23, 23, 23, 48};
inline constexpr std::array<std::string_view, kPhoneBookFieldCount> kPhoneBookCsvLabel = {
    "Name:", "O-Num:", "H-Num:", "C_Num:", "eMail:"};
inline constexpr std::array<std::string_view, kPhoneBookFieldCount> kPhoneBookColumnCaption = {
    "Name", "Office Number", "Home Number", "Cellphone Number", "Email Address"};
inline constexpr std::array<std::string_view, kPhoneBookFieldCount> kPhoneBookFieldLabel = {
    "Name :", "Office Number :", "Home Number :", "Cellphone Number :", "Email Address :"};

// One contact. Texts are 8-bit (Latin-1), as the phone settings hold them. Any field may be
// empty; the page only adds or modifies an entry that has at least one number.
struct PhoneBookEntry {
  std::array<std::string, kPhoneBookFieldCount> fields;

  std::string& operator[](PhoneBookField field) { return fields[static_cast<int>(field)]; }
  const std::string& operator[](PhoneBookField field) const {
    return fields[static_cast<int>(field)];
  }
  bool HasNumber() const { return !fields[1].empty() || !fields[2].empty() || !fields[3].empty(); }
  bool operator==(const PhoneBookEntry&) const = default;
};

}  // namespace mivo::pages
