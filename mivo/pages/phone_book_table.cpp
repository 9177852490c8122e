/*
 * Keeps rows sorted by NameLess. Insert finds its place with upper_bound, so equal names go last,
 * and Replace is Erase followed by Insert. LoadFrom inserts each document record, so the order
 * holds whatever order the document stores. StoreInto writes rows in table order into consecutive
 * records addressed by RecordRow.
 */
#include "pages/phone_book_table.h"

#include <algorithm>
#include <utility>

#include "settings/phone_settings.h"

namespace mivo::pages {
namespace {

// Adds 32 to ASCII A-Z and to Latin-1 capitals 0xC0-0xDE except 0xD7; every other byte is
// unchanged. Example: 0x42 becomes 0x62, and 0xC9 becomes 0xE9.
unsigned char Fold(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  if (byte >= 'A' && byte <= 'Z') return static_cast<unsigned char>(byte + 32);
  // Latin-1 capitals A grave .. Thorn, less the multiplication sign.
  if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) return static_cast<unsigned char>(byte + 32);
  return byte;
}

// Example: record 2, field 1 is kRowPhBookFirst + 2 * kRowsPerRecord + 1.
int RecordRow(int record, int field) { return kRowPhBookFirst + record * kRowsPerRecord + field; }

}  // namespace

// Folded bytes compare as unsigned, so Latin-1 letters sort after ASCII z, and a prefix sorts
// first ("ann" before "anna").
bool NameLess(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Fold(x) < Fold(y); });
}

int PhoneBookTable::Insert(PhoneBookEntry entry) {
  if (IsFull()) return -1;
  // upper_bound returns the position after every equal name.
  const auto place = std::upper_bound(
      m_rows.begin(), m_rows.end(), entry, [](const PhoneBookEntry& a, const PhoneBookEntry& b) {
        return NameLess(a[PhoneBookField::kName], b[PhoneBookField::kName]);
      });
  const auto inserted = m_rows.insert(place, std::move(entry));
  return static_cast<int>(inserted - m_rows.begin());
}

int PhoneBookTable::Replace(int row, PhoneBookEntry entry) {
  // Insert cannot be full here, because Erase has just freed a slot.
  if (!Erase(row)) return -1;
  return Insert(std::move(entry));
}

bool PhoneBookTable::Erase(int row) {
  if (row < 0 || row >= Count()) return false;
  m_rows.erase(m_rows.begin() + row);
  return true;
}

void PhoneBookTable::LoadFrom(const PhoneSettings& settings) {
  m_rows.clear();
  // A negative count gives 0, and a count above kPhoneBookRecords is capped; LoadFrom ignores
  // Insert's -1.
  const int count = std::clamp(settings.WorkingNumber(kRowPhBookCount), 0, kPhoneBookRecords);
  for (int record = 0; record < count; ++record) {
    PhoneBookEntry entry;
    for (int field = 0; field < kPhoneBookFieldCount; ++field) {
      entry.fields[static_cast<size_t>(field)] = settings.WorkingText(RecordRow(record, field));
    }
    Insert(std::move(entry));
  }
}

void PhoneBookTable::StoreInto(PhoneSettings& settings) const {
  settings.SetWorkingNumber(kRowPhBookCount, Count());
  for (int record = 0; record < Count(); ++record) {
    for (int field = 0; field < kPhoneBookFieldCount; ++field) {
      settings.SetWorkingText(RecordRow(record, field),
                              Row(record).fields[static_cast<size_t>(field)]);
    }
  }
}

}  // namespace mivo::pages
