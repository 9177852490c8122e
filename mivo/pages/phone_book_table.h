#pragma once

#include <span>
#include <vector>

#include "pages/phone_book_entry.h"

namespace mivo {
class PhoneSettings;
}

namespace mivo::pages {

// The phone book as the page's list holds it: at most 100 entries, always in ascending
// order of their names compared without regard to case (Latin-1 letters included); an
// entry whose name equals others' goes after them.
class PhoneBookTable {
 public:
  int Count() const { return static_cast<int>(m_rows.size()); }
  bool IsEmpty() const { return m_rows.empty(); }
  bool IsFull() const { return Count() >= kPhoneBookCapacity; }
  std::span<const PhoneBookEntry> Rows() const { return m_rows; }
  // row must be 0..Count()-1.
  const PhoneBookEntry& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }

  // Inserts in name order and returns the entry's row; -1 (nothing inserted) when full.
  int Insert(PhoneBookEntry entry);
  // Replaces a row and moves it to its place in name order; returns its new row, or -1
  // when `row` is no row.
  int Replace(int row, PhoneBookEntry entry);
  // False when `row` is no row.
  bool Erase(int row);
  void Clear() { m_rows.clear(); }

  // Rebuild from the document: the working PhBook_Count (taken as 0..100) and as many
  // records of the working values, each inserted in name order.
  void LoadFrom(const PhoneSettings& settings);
  // Store into the document: the working PhBook_Count becomes Count() and each row, in
  // order, goes into the record of its index; the records after them keep their values.
  // Nothing is committed.
  void StoreInto(PhoneSettings& settings) const;

 private:
  std::vector<PhoneBookEntry> m_rows;
};

// Name order of the list: true when a sorts before b (Latin-1 case folding).
bool NameLess(std::string_view a, std::string_view b);

}  // namespace mivo::pages
