#include "pages/speed_dial_page_logic.h"

#include <gtest/gtest.h>

#include "ports/testing/fake_messages.h"
#include "settings/phone_settings.h"

namespace mivo::pages {
namespace {

using mivo::testing::FakeMessages;
using Texts = std::vector<std::string>;

PhoneBookEntry Entry(std::string name, std::string office, std::string home, std::string cell) {
  PhoneBookEntry entry;
  entry.fields = {std::move(name), std::move(office), std::move(home), std::move(cell), "e@x"};
  return entry;
}

std::string Working(const PhoneSettings& settings, int key) {
  return std::string(settings.WorkingText(SpeedDialRow(key)));
}

class SpeedDialPageTest : public ::testing::Test {
 protected:
  // Types into a key's field with the focus in it, as the tab's user does.
  bool Type(int key, std::u32string text) {
    return tab.OnFieldChanged(key, text, true, settings, messages);
  }

  PhoneSettings settings;
  FakeMessages messages;
  SpeedDialPageLogic tab{SpeedDialPageKind::kPreferenceTab};
  SpeedDialPageLogic wizard{SpeedDialPageKind::kWizard};
};

TEST(SpeedDialFields, FiltersLabelsAndCaptions) {
  for (int key = kFirstSpeedDialKey; key <= kLastSpeedDialKey; ++key) {
    const FieldFilterSpec tab = SpeedDialFieldSettings(SpeedDialPageKind::kPreferenceTab, key);
    EXPECT_EQ(tab.label, "Speed Button " + std::to_string(key) + " Edit");
    EXPECT_EQ(tab.filter.allowed, U"0123456789*#\b");
    EXPECT_EQ(tab.filter.maxLength, 23);
    EXPECT_EQ(tab.filter.kind, FilterKind::Dial);
    EXPECT_TRUE(tab.changeCheck);
    const FieldFilterSpec wizard = SpeedDialFieldSettings(SpeedDialPageKind::kWizard, key);
    EXPECT_EQ(wizard.filter.allowed, WithClipboardKeys(U"0123456789*#"));
    EXPECT_EQ(wizard.filter.maxLength, 23);
    EXPECT_FALSE(wizard.changeCheck);
    EXPECT_EQ(PhoneSettings().Parameter(SpeedDialRow(key)).Name(),
              "SpeedDial_Num" + std::to_string(key));
  }
  EXPECT_EQ(SpeedDialImportCaption(std::nullopt), "Import from Phone Book");
  EXPECT_EQ(SpeedDialImportCaption(2), "Set Speed Dial 2 Phone Number");
  EXPECT_EQ(SpeedDialImportCaption(9), "Set Speed Dial 9 Phone Number");
}

TEST(SpeedDialPicker, CellRules) {
  PhoneBookTable book;
  book.Insert(Entry("Ann", "", "5551", "0912*#"));
  book.Insert(Entry("Bob", "22", "", ""));
  struct Case {
    int row, column;
    PickerChoice::Action action;
    std::string name, number;
  };
  using A = PickerChoice::Action;
  const Case cases[] = {
      {0, 0, A::kNotANumber, "", ""},  // the Name column
      {0, 1, A::kNothing, "", ""},     // an empty Office Number
      {0, 2, A::kAsk, "Ann", "5551"},  // its Home Number
      {0, 3, A::kAsk, "Ann", "0912*#"}, {1, 1, A::kAsk, "Bob", "22"},
      {1, 3, A::kNothing, "", ""},      {2, 1, A::kNothing, "", ""},  // below the last row
      {-1, 1, A::kNothing, "", ""},     {0, 4, A::kNothing, "", ""},  // no such column
  };
  for (const Case& c : cases) {
    const PickerChoice choice = ChoosePickerCell(book, c.row, c.column);
    EXPECT_EQ(choice.action, c.action) << c.row << "," << c.column;
    EXPECT_EQ(choice.name, c.name) << c.row << "," << c.column;
    EXPECT_EQ(choice.number, c.number) << c.row << "," << c.column;
  }
}

// The tab looks at the phone book first, the wizard's page at the selected key first;
// with an empty phone book the picker never opens.
TEST_F(SpeedDialPageTest, ImportChecksInEachPagesOrder) {
  struct Case {
    SpeedDialPageKind kind;
    bool bookEmpty;
    bool keySelected;
    bool opens;
    Texts shown;
  };
  const std::string empty = "Phone Book is empty!";
  const std::string noKey = "Please select a Speed Dial number.";
  const Case cases[] = {
      {SpeedDialPageKind::kPreferenceTab, true, false, false, {empty}},
      {SpeedDialPageKind::kPreferenceTab, true, true, false, {empty}},
      {SpeedDialPageKind::kPreferenceTab, false, false, false, {noKey}},
      {SpeedDialPageKind::kPreferenceTab, false, true, true, {}},
      {SpeedDialPageKind::kWizard, true, false, false, {noKey}},
      {SpeedDialPageKind::kWizard, true, true, false, {empty}},
      {SpeedDialPageKind::kWizard, false, false, false, {noKey}},
      {SpeedDialPageKind::kWizard, false, true, true, {}},
  };
  for (const Case& c : cases) {
    SpeedDialPageLogic page(c.kind);
    if (c.keySelected) page.SelectKey(4);
    FakeMessages shown;
    EXPECT_EQ(page.CanImport(c.bookEmpty, shown), c.opens);
    EXPECT_EQ(shown.Texts(), c.shown);
  }
}

TEST_F(SpeedDialPageTest, AcceptedChangesReachTheWorkingValuesAtOnce) {
  tab.RefreshFromDocument(settings);
  EXPECT_FALSE(tab.HasChanges());
  EXPECT_TRUE(Type(3, U"12*#"));
  EXPECT_EQ(Working(settings, 3), "12*#");
  EXPECT_TRUE(tab.HasChanges());
  EXPECT_TRUE(Type(3, U""));  // an empty field empties the number
  EXPECT_EQ(Working(settings, 3), "");

  // A character outside the dial set: the message with the key's label, the field back to
  // its last accepted text, the working value unchanged.
  EXPECT_TRUE(Type(7, U"77"));
  EXPECT_FALSE(Type(7, U"7a7-"));
  EXPECT_EQ(messages.Texts(),
            Texts{"Speed Button 7 Edit : You Input the Invalidate character : a-"});
  EXPECT_EQ(tab.FieldText(7), "77");
  EXPECT_EQ(Working(settings, 7), "77");

  // A change made without the focus (none reaches the user) waits for Store.
  SpeedDialPageLogic other(SpeedDialPageKind::kPreferenceTab);
  other.RefreshFromDocument(settings);
  EXPECT_TRUE(other.OnFieldChanged(9, U"99", false, settings, messages));
  EXPECT_EQ(Working(settings, 9), "");
  EXPECT_FALSE(other.HasChanges());
  other.StoreIntoDocument(settings);
  EXPECT_EQ(Working(settings, 9), "99");
  EXPECT_TRUE(other.HasChanges());
}

// The flag is set by a text that differs from the working value; a change back to it
// clears the flag only when every field matches its working value.
TEST_F(SpeedDialPageTest, HasChangesFlag) {
  settings.SetWorkingText(SpeedDialRow(2), "2");
  tab.RefreshFromDocument(settings);
  EXPECT_TRUE(Type(2, U"22"));
  EXPECT_TRUE(tab.HasChanges());
  tab.OnFieldChanged(4, U"4", false, settings, messages);  // not yet stored
  EXPECT_TRUE(Type(2, U"22"));                             // equal, but key 4 differs
  EXPECT_TRUE(tab.HasChanges());
  tab.OnFieldChanged(4, U"", false, settings, messages);
  EXPECT_TRUE(Type(2, U"22"));
  EXPECT_FALSE(tab.HasChanges());

  // Store without a difference leaves it clear; the wizard's page never has one.
  tab.StoreIntoDocument(settings);
  EXPECT_FALSE(tab.HasChanges());
  wizard.OnFieldChanged(5, U"5", true, settings, messages);
  wizard.StoreIntoDocument(settings);
  EXPECT_FALSE(wizard.HasChanges());
}

TEST_F(SpeedDialPageTest, NumberFromThePicker) {
  tab.RefreshFromDocument(settings);
  EXPECT_FALSE(tab.TakeNumber("123", settings, messages));
  EXPECT_EQ(messages.Texts(), Texts{"Rcv Error , please Try again !!"});
  EXPECT_FALSE(tab.HasChanges());

  // Into the selected key, cleaned as the field cleans set text; 23 characters whole.
  tab.SelectKey(6);
  const std::string longest = "0123456789*#0123456789*";
  EXPECT_TRUE(tab.TakeNumber(longest + "5", settings, messages));
  EXPECT_EQ(tab.FieldText(6), longest);
  EXPECT_EQ(Working(settings, 6), longest);
  EXPECT_TRUE(tab.HasChanges());
  EXPECT_TRUE(tab.TakeNumber("(02) 1234-5", settings, messages));
  EXPECT_EQ(Working(settings, 6), "0212345");
  EXPECT_EQ(messages.shown.size(), 1u);

  // The wizard's page takes it into the field only; Store copies all eight.
  wizard.RefreshFromDocument(settings);
  EXPECT_FALSE(wizard.TakeNumber("1", settings, messages));
  EXPECT_EQ(messages.shown.size(), 1u);
  wizard.SelectKey(2);
  EXPECT_TRUE(wizard.TakeNumber("0912*#", settings, messages));
  EXPECT_EQ(wizard.FieldText(2), "0912*#");
  EXPECT_EQ(Working(settings, 2), "");
  wizard.OnFieldChanged(6, U"", true, settings, messages);
  wizard.StoreIntoDocument(settings);
  EXPECT_EQ(Working(settings, 2), "0912*#");
  EXPECT_EQ(Working(settings, 6), "");
}

// A number the picker brings in counts as a change, as typing does; so does a number the
// wizard's page stored into the tab.
TEST_F(SpeedDialPageTest, NumbersFromElsewhereMarkTheTabChanged) {
  settings.SetWorkingText(SpeedDialRow(8), "88");
  tab.RefreshFromDocument(settings);
  tab.SelectKey(8);
  EXPECT_TRUE(tab.TakeNumber("88", settings, messages));
  EXPECT_FALSE(tab.HasChanges());

  std::array<std::string, kSpeedDialKeyCount> numbers = tab.Numbers();
  tab.AdoptNumbers(numbers);
  EXPECT_FALSE(tab.HasChanges());
  numbers[0] = "2";
  tab.AdoptNumbers(numbers);
  EXPECT_TRUE(tab.HasChanges());
  EXPECT_EQ(tab.FieldText(2), "2");
}

}  // namespace
}  // namespace mivo::pages
