/*
 * Tests the phone book table, which keeps its rows sorted by name and holds a limited number of
 * them. Rows are inserted, replaced and erased, and the table is written to and read from the
 * working rows of a PhoneSettings document. Entry builds the rows and Names reads them back in
 * Rows() order, which is the order each sort assertion lists.
 */
#include "pages/phone_book_table.h"

#include <gtest/gtest.h>

#include "settings/phone_settings.h"

namespace mivo::pages {
namespace {

// Sets only the name and office fields. Office defaults to "1", so two rows differ only by name
// unless a test passes another office.
PhoneBookEntry Entry(std::string name, std::string office = "1") {
  PhoneBookEntry entry;
  entry[PhoneBookField::kName] = std::move(name);
  entry[PhoneBookField::kOffice] = std::move(office);
  return entry;
}

// Collects the name field of every row in the order Rows() yields them.
std::vector<std::string> Names(const PhoneBookTable& table) {
  std::vector<std::string> names;
  for (const PhoneBookEntry& entry : table.Rows()) names.push_back(entry[PhoneBookField::kName]);
  return names;
}

TEST(PhoneBookTable, RowsStayInNameOrderIgnoringCase) {
  PhoneBookTable table;
  table.Insert(Entry("Zed"));
  table.Insert(Entry("adam"));
  table.Insert(Entry("\xC9mile"));  // E acute sorts as e acute, after the ASCII letters
  table.Insert(Entry("bob", "1"));
  table.Insert(Entry("Bob", "2"));  // equal names keep the order they came in
  EXPECT_EQ(Names(table), (std::vector<std::string>{"adam", "bob", "Bob", "Zed", "\xC9mile"}));
  // Row 2 is the second "Bob". Its office "2" shows that the later insert of an equal name sits
  // after the earlier one.
  EXPECT_EQ(table.Row(2)[PhoneBookField::kOffice], "2");

  // A replaced row moves to its new place.
  EXPECT_EQ(table.Replace(0, Entry("zz")), 3);
  // Replace returned 3 because, with "adam" gone, "zz" sorts after bob, Bob and Zed and before the
  // last name.
  EXPECT_EQ(Names(table), (std::vector<std::string>{"bob", "Bob", "Zed", "zz", "\xC9mile"}));
  // Out-of-range indices are refused: Replace gives -1 for index 9 in a five-row table, and Erase
  // gives false for -1.
  EXPECT_EQ(table.Replace(9, Entry("x")), -1);
  EXPECT_FALSE(table.Erase(-1));
}

TEST(PhoneBookTable, HoldsAtMostOneHundredEntries) {
  PhoneBookTable table;
  // Insert returns the new row's index, so any non-negative value means it was accepted. ASSERT
  // stops at the first refusal.
  for (int i = 0; i < 100; ++i) ASSERT_GE(table.Insert(Entry("n" + std::to_string(i))), 0);
  EXPECT_TRUE(table.IsFull());
  // The 101st insert is refused with -1 and leaves the count at 100.
  EXPECT_EQ(table.Insert(Entry("one more")), -1);
  EXPECT_EQ(table.Count(), 100);
}

TEST(PhoneBookTable, StoresIntoAndLoadsFromTheWorkingValues) {
  PhoneSettings settings;
  // Three records in the document; the list stores two over them.
  settings.SetWorkingNumber(kRowPhBookCount, 3);
  // Each record spans kRowsPerRecord rows from kRowPhBookFirst. The offsets asserted below put the
  // second record's name at +5 and its cell and email at +8 and +9.
  for (int record = 0; record < 3; ++record) {
    settings.SetWorkingText(kRowPhBookFirst + record * kRowsPerRecord,
                            "old" + std::to_string(record));
  }
  PhoneBookTable table;
  PhoneBookEntry full = Entry("Zed", "123");
  full[PhoneBookField::kHome] = "4";
  full[PhoneBookField::kCell] = "0912*#";
  full[PhoneBookField::kEmail] = "z@example.org";
  table.Insert(full);
  table.Insert(Entry("adam"));
  // Rows are written in sorted order, so adam becomes record 0 and Zed record 1. Only the working
  // values change.
  table.StoreInto(settings);
  EXPECT_EQ(settings.WorkingNumber(kRowPhBookCount), 2);
  EXPECT_EQ(settings.WorkingText(kRowPhBookFirst), "adam");
  EXPECT_EQ(settings.WorkingText(kRowPhBookFirst + 5), "Zed");
  EXPECT_EQ(settings.WorkingText(kRowPhBookFirst + 8), "0912*#");
  EXPECT_EQ(settings.WorkingText(kRowPhBookFirst + 9), "z@example.org");
  EXPECT_EQ(settings.WorkingText(kRowPhBookFirst + 10), "old2");  // beyond the count: kept
  EXPECT_EQ(settings.CommittedNumber(kRowPhBookCount), 0);        // nothing committed

  PhoneBookTable loaded;
  loaded.LoadFrom(settings);
  ASSERT_EQ(loaded.Count(), 2);
  // Loading the same working rows gives back every field of the full entry, including the dial
  // characters.
  EXPECT_EQ(loaded.Row(1), full);
}

}  // namespace
}  // namespace mivo::pages
