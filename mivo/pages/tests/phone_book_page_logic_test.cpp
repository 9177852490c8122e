/*
 * Tests PhoneBookPageLogic, the UI-free state of the phone book page in its preference-tab and
 * wizard kinds. That state is five edit fields, a table of entries, a remembered row, a changed
 * flag, and a one-shot request to focus the name field. The fixture drives it as a user would:
 * OnFieldChanged for each field, then Add, Modify, Delete, Load or Save. FakeMessages collects the
 * message boxes, and FileChooser callbacks return the path a file dialog would. Load and Save work
 * on real files in a TempDir. The last tests cover exchange with a PhoneSettings document and the
 * typing filters of each kind.
 */
#include "pages/phone_book_page_logic.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pages/phone_book_csv.h"
#include "ports/testing/fake_messages.h"
#include "settings/phone_settings.h"
#include "settings/testing/hang_guard.h"
#include "temp_dir.h"

namespace mivo::pages {
namespace {

using mivo::testing::FakeMessages;
using Texts = std::vector<std::string>;

// The format error's own text, then the hint at the format the file was read in.
constexpr const char* kFormatErrorAt2 =
    "File Format Error in record number 2!!\nYou may have invalid column fomat or there is no "
    "number in any of \"Office Num\" , \"Home Num\" or \"Cellphone Num\" column.\n\n"
    "The file is read in the phone book's own format, one entry per line:\n"
    "Name:name,O-Num:office,H-Num:home,C_Num:cellphone,eMail:e-mail\n\n"
    "Each entry needs a number. A name holds at most 20 characters, a number at most 23 of "
    "0123456789*#, an e-mail address at most 48 characters.";

// Both page kinds share one FakeMessages, so shown messages pile up across calls until a test
// clears them.
class PhoneBookPageTest : public ::testing::Test {
 protected:
  // Types the five fields as the user would (with the focus in each).
  void Type(PhoneBookPageLogic& page, std::u32string name, std::u32string office,
            std::u32string home = U"", std::u32string cell = U"", std::u32string email = U"") {
    // Every value is sent with focus set to true, so the tab's per-field change check runs on each
    // one. Values go in PhoneBookField order.
    const std::u32string values[] = {name, office, home, cell, email};
    for (int i = 0; i < kPhoneBookFieldCount; ++i) {
      page.OnFieldChanged(static_cast<PhoneBookField>(i), values[i], true, messages);
    }
  }
  std::vector<std::string> Names(const PhoneBookPageLogic& page) {
    std::vector<std::string> names;
    for (const PhoneBookEntry& entry : page.Table().Rows()) {
      names.push_back(entry[PhoneBookField::kName]);
    }
    return names;
  }
  // The callback returns path, where nullopt acts as Cancel. When calls is given, it counts the
  // calls, so a test can show that the dialog was never opened.
  static FileChooser Choose(std::optional<std::string> path, int* calls = nullptr) {
    return [path, calls] {
      if (calls != nullptr) ++*calls;
      return path;
    };
  }

  FakeMessages messages;
  PhoneBookPageLogic tab{PhoneBookPageKind::kPreferenceTab};
  PhoneBookPageLogic wizard{PhoneBookPageKind::kWizard};
};

// Add stores the name untrimmed, clears all fields, and raises the focus request once, so a second
// Take returns false. Save then writes own-format CR LF lines in the list's order.
TEST_F(PhoneBookPageTest, AddKeepsNameOrderAndClearsTheFields) {
  Type(tab, U"Zed", U"1");
  tab.Add(messages);
  EXPECT_TRUE(tab.TakeNameFocusRequest());
  EXPECT_FALSE(tab.TakeNameFocusRequest());
  Type(tab, U" adam ", U"", U"", U"2");
  tab.Add(messages);
  EXPECT_EQ(Names(tab), (std::vector<std::string>{" adam ", "Zed"}));  // as typed, not trimmed
  EXPECT_TRUE(tab.HasChanges());
  EXPECT_TRUE(messages.shown.empty());
  for (int i = 0; i < kPhoneBookFieldCount; ++i) {
    EXPECT_EQ(tab.FieldText(static_cast<PhoneBookField>(i)), "");
  }

  // Save writes the rows in list order.
  mivo::testing::TempDir dir;
  tab.Save(messages, Choose(dir.Path("book.csv")));
  EXPECT_EQ(
      mivo::testing::ReadWholeFile(dir.Path("book.csv")),
      "Name: adam ,O-Num:,H-Num:,C_Num:2,eMail:\r\nName:Zed,O-Num:1,H-Num:,C_Num:,eMail:\r\n");
}

// A refused Add shows the message, keeps the typed fields, adds nothing and leaves HasChanges
// false. A Modify that empties the only number is refused the same way and leaves the stored row
// as it was.
TEST_F(PhoneBookPageTest, AddAndModifyRefuseAnEntryWithoutNumber) {
  Type(tab, U"x", U"", U"", U"", U"x@example.org");
  tab.Add(messages);
  EXPECT_EQ(messages.Texts(), Texts{"Phone Number Required!"});
  EXPECT_TRUE(tab.IsEmpty());
  EXPECT_FALSE(tab.HasChanges());
  EXPECT_EQ(tab.FieldText(PhoneBookField::kEmail), "x@example.org");  // fields keep their texts

  Type(tab, U"x", U"1");
  tab.Add(messages);
  tab.SelectRow(0);
  tab.OnFieldChanged(PhoneBookField::kOffice, U"", true, messages);
  tab.Modify(messages);
  EXPECT_EQ(messages.Texts(), (Texts{"Phone Number Required!", "Phone Number Required!"}));
  EXPECT_EQ(tab.Table().Row(0)[PhoneBookField::kOffice], "1");
  EXPECT_EQ(tab.FieldText(PhoneBookField::kName), "x");
}

// After 100 entries, a further Add is refused with the limit message and the fields are kept.
// Prepare copies the tab's table into the wizard. With 100 rows and no number, the wizard reports
// the missing number rather than the limit.
TEST_F(PhoneBookPageTest, AddRefusesTheHundredAndFirstEntry) {
  for (int i = 0; i < 100; ++i) {
    Type(tab, U"n", U"1");
    tab.Add(messages);
  }
  Type(tab, U"one more", U"1");
  tab.Add(messages);
  EXPECT_EQ(messages.Texts(), Texts{"Phone Book Data Can Not Exceed 100 !!"});
  EXPECT_EQ(tab.Table().Count(), 100);
  EXPECT_EQ(tab.FieldText(PhoneBookField::kName), "one more");

  // The wizard asks for a number first.
  wizard.Prepare(tab.Table());
  messages.shown.clear();
  Type(wizard, U"x", U"");
  wizard.Add(messages);
  EXPECT_EQ(messages.Texts(), Texts{"Phone Number Required!"});
}

// Modify trims the name ("  zoe " becomes "zoe"), re-sorts it after "bob", shows an information
// message, forgets the remembered row and clears the fields. With no remembered row, the tab
// clears the fields with no message, while the wizard keeps them.
TEST_F(PhoneBookPageTest, ModifyTrimsAndMovesTheRememberedRow) {
  Type(tab, U"adam", U"1");
  tab.Add(messages);
  Type(tab, U"bob", U"2");
  tab.Add(messages);
  tab.SelectRow(0);
  EXPECT_EQ(tab.FieldText(PhoneBookField::kName), "adam");
  EXPECT_EQ(tab.FieldText(PhoneBookField::kOffice), "1");
  tab.OnFieldChanged(PhoneBookField::kName, U"  zoe ", true, messages);
  tab.Modify(messages);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Item Saved!");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kInformation);
  EXPECT_EQ(Names(tab), (std::vector<std::string>{"bob", "zoe"}));
  EXPECT_FALSE(tab.RememberedRow());
  EXPECT_EQ(tab.FieldText(PhoneBookField::kName), "");

  // Without a remembered row the tab clears the fields silently; the wizard keeps them.
  Type(tab, U"carl", U"3");
  tab.Modify(messages);
  EXPECT_EQ(tab.FieldText(PhoneBookField::kName), "");
  EXPECT_EQ(messages.shown.size(), 1u);
  Type(wizard, U"carl", U"3");
  wizard.Modify(messages);
  EXPECT_EQ(wizard.FieldText(PhoneBookField::kName), "carl");
}

// Deleting the remembered row forgets it and requests focus for the name field. On an empty page,
// Delete with no row or with an index past the end changes nothing.
TEST_F(PhoneBookPageTest, DeleteForgetsTheRememberedRow) {
  Type(tab, U"adam", U"1");
  tab.Add(messages);
  Type(tab, U"bob", U"2");
  tab.Add(messages);
  tab.SelectRow(0);
  tab.Delete(0);
  EXPECT_EQ(Names(tab), std::vector<std::string>{"bob"});
  EXPECT_FALSE(tab.RememberedRow());
  EXPECT_TRUE(tab.TakeNameFocusRequest());
  // So a Modify that follows does not change bob.
  Type(tab, U"carl", U"3");
  tab.Modify(messages);
  EXPECT_EQ(Names(tab), std::vector<std::string>{"bob"});

  PhoneBookPageLogic fresh(PhoneBookPageKind::kPreferenceTab);
  fresh.Delete(std::nullopt);
  fresh.Delete(3);
  EXPECT_FALSE(fresh.HasChanges());
}

// With the focus in a tab field, a character that field refuses makes the call return false. It
// shows the character in UTF-8 and puts back that field's own last text, so the name reverts to
// "adam" and the e-mail to its earlier text. The count of 2 shows that only the two focused tab
// calls raised messages.
TEST_F(PhoneBookPageTest, ChangeCheckReturnsTheFieldToItsOwnLastText) {
  Type(tab, U"adam", U"1");
  tab.Add(messages);
  tab.SelectRow(0);
  EXPECT_FALSE(tab.OnFieldChanged(PhoneBookField::kName, U"adam\u00e9", true, messages));
  EXPECT_EQ(messages.Texts(), Texts{"Name Edit : You Input the Invalidate character : \xC3\xA9"});
  EXPECT_EQ(tab.FieldText(PhoneBookField::kName), "adam");
  EXPECT_FALSE(tab.OnFieldChanged(PhoneBookField::kEmail, U"a\u20acb", true, messages));
  EXPECT_EQ(messages.shown.back().text,
            "Email Address Edit : You Input the Invalidate character : \xE2\x82\xAC");
  // A text set while the field has no focus, and any text on the wizard, is taken as it is.
  EXPECT_TRUE(tab.OnFieldChanged(PhoneBookField::kOffice, U"12a", false, messages));
  EXPECT_TRUE(wizard.OnFieldChanged(PhoneBookField::kName, U"\u00e9", true, messages));
  EXPECT_EQ(messages.shown.size(), 2u);
}

// With no row given, the tab remembers nothing, but the wizard selects row 0 and fills the fields
// from it. Deleting that only row in the freshly prepared wizard leaves HasChanges false here.
TEST_F(PhoneBookPageTest, WizardSelectWithoutRowShowsTheFirstRow) {
  tab.SelectRow(std::nullopt);
  EXPECT_FALSE(tab.RememberedRow());
  Type(tab, U"adam", U"1");
  tab.Add(messages);
  wizard.Prepare(tab.Table());
  wizard.SelectRow(std::nullopt);
  EXPECT_EQ(wizard.RememberedRow(), 0);
  EXPECT_EQ(wizard.FieldText(PhoneBookField::kName), "adam");
  wizard.Delete(0);
  EXPECT_TRUE(wizard.IsEmpty());
  EXPECT_FALSE(wizard.HasChanges());
}

// Each refused Load keeps the list as it was ("keep"). A missing file is created and then reported
// as empty, and a path that cannot be opened is named in its message. A byte order mark, a quoted
// comma and a UTF-8 name are all read, and the name comes out as one 8-bit letter. A header-row
// table loads too, with its Mobile column going to the cell number.
TEST_F(PhoneBookPageTest, LoadReplacesTheListOrRefusesWithItsMessage) {
  mivo::testing::TempDir dir;
  Type(tab, U"keep", U"1");
  tab.Add(messages);
  const std::string good =
      "Name:b,O-Num:2,H-Num:,C_Num:,eMail:\r\nName:a,O-Num:1,H-Num:,C_Num:,eMail:\r\n";
  struct Refusal {
    const char* what;
    std::string path;
    std::string expected;
  };
  const std::string missing = dir.Path("new.csv");
  const std::string noFolder = dir.Path("no/such/folder.csv");
  const Refusal refusals[] = {
      {"missing file is created empty", missing, "File is Empty !!"},
      {"cannot be opened", noFolder,
       "Can not Open " + noFolder +
           " file !!\nPlease Check the File Is Locked by Other Applications or Not."},
      {"bad second record",
       dir.Write("bad.csv",
                 "Name:a,O-Num:1,H-Num:,C_Num:,eMail:\nName:b,O-Num:,H-Num:,C_Num:,eMail:\n"),
       kFormatErrorAt2},
      {"only empty lines", dir.Write("blank.csv", "\r\n\r\n\n"), "File is Empty !!"},
      {"UTF-8 beyond Latin-1",
       dir.Write("euro.csv",
                 "\xEF\xBB\xBF" + good + "Name:\xE2\x82\xAC,O-Num:1,H-Num:,C_Num:,eMail:"),
       "File Format Error in record number 3!!\nIts Name holds \"\xE2\x82\xAC\" (U+20AC), a "
       "character that the phone book cannot store."},
      {"a spreadsheet's header row naming an unknown column",
       dir.Write("company.csv", "Name,Company,Mobile\r\nAnn,Velto,1\r\n"),
       "File Format Error in record number 1!!\nYou may have invalid column fomat or there is no "
       "number in any of \"Office Num\" , \"Home Num\" or \"Cellphone Num\" column.\n\nThe first "
       "row names the columns, but \"Company\" is none of the phone book's: Name, Office, Home, "
       "Cell, Email."},
  };
  for (const Refusal& r : refusals) {
    messages.shown.clear();
    tab.Load(messages, Choose(r.path));
    EXPECT_EQ(messages.Texts(), Texts{r.expected}) << r.what;
    EXPECT_EQ(Names(tab), std::vector<std::string>{"keep"}) << r.what;
  }
  // Load created the missing file on disk.
  EXPECT_TRUE(std::filesystem::exists(missing));

  // Cancel in the dialog does nothing.
  messages.shown.clear();
  tab.Load(messages, Choose(std::nullopt));
  EXPECT_TRUE(messages.shown.empty());

  // A file saved by a spreadsheet program: byte order mark, quoted cells, LF.
  const std::string sheet =
      "\xEF\xBB\xBF\"Name:Smith, John\",O-Num:1,H-Num:,C_Num:,eMail:\n"
      "Name:\xC3\x89mile,O-Num:,H-Num:2,C_Num:,eMail:e@example.org\n";
  tab.Load(messages, Choose(dir.Write("sheet.csv", sheet)));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Names(tab), (std::vector<std::string>{"Smith, John", "\xC9mile"}));

  // A spreadsheet's own table: a header row and plain values.
  tab.Load(messages, Choose(dir.Write("table.csv", "Mobile,Name\r\n0912,Zo\xC3\xAB\r\n")));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Names(tab), std::vector<std::string>{"Zo\xEB"});
  EXPECT_EQ(tab.Table().Row(0)[PhoneBookField::kCell], "0912");
}

// A FIFO (no writer will come) or a device is refused at once as a file that cannot be
// opened, and the list stays.
TEST_F(PhoneBookPageTest, LoadRefusesWhatIsNoRegularFileAtOnce) {
  mivo::testing::TempDir dir;
  Type(tab, U"keep", U"1");
  tab.Add(messages);
  const std::string fifo = dir.Path("fifo.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const mivo::testing::HangGuard guard;
  // A FIFO without a writer and the endless /dev/zero are both refused with the same message as a
  // path that cannot be opened, so the list stays.
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    messages.shown.clear();
    tab.Load(messages, Choose(path));
    EXPECT_EQ(messages.Texts(),
              Texts{"Can not Open " + path +
                    " file !!\nPlease Check the File Is Locked by Other Applications or Not."});
    EXPECT_EQ(Names(tab), std::vector<std::string>{"keep"});
  }
}

// The names n1000 to n1100 share one length. The first 100 are kept, ending at n1099, with the
// truncation message, and the page counts as changed.
TEST_F(PhoneBookPageTest, LoadOfMoreThanHundredEntriesKeepsTheFirstHundred) {
  mivo::testing::TempDir dir;
  std::string text;
  for (int i = 0; i < 101; ++i)
    text += "Name:n" + std::to_string(1000 + i) + ",O-Num:1,H-Num:,C_Num:,eMail:\r\n";
  tab.Load(messages, Choose(dir.Write("many.csv", text)));
  EXPECT_EQ(messages.Texts(),
            Texts{"Phone Book data are over 100 !! The surplus will be truncated."});
  EXPECT_EQ(tab.Table().Count(), 100);
  EXPECT_EQ(Names(tab).back(), "n1099");
  EXPECT_TRUE(tab.HasChanges());
}

// Saving an empty book is refused before the dialog, so the chooser is called 0 times. A path in a
// missing folder fails to open ("Can not Save"). /dev/full opens but rejects the write, which
// gives the separate save error.
TEST_F(PhoneBookPageTest, SaveMessages) {
  mivo::testing::TempDir dir;
  int chooserCalls = 0;
  tab.Save(messages, Choose(dir.Path("x.csv"), &chooserCalls));
  EXPECT_EQ(messages.Texts(), Texts{"Phone Book is empty!"});
  EXPECT_EQ(chooserCalls, 0);

  Type(tab, U"a", U"1");
  tab.Add(messages);
  const std::string noFolder = dir.Path("no/such/folder.csv");
  messages.shown.clear();
  tab.Save(messages, Choose(noFolder));
  EXPECT_EQ(messages.Texts(), Texts{"Can not Save " + noFolder + " file !!"});
  messages.shown.clear();
  tab.Save(messages, Choose("/dev/full"));
  EXPECT_EQ(messages.Texts(), Texts{"Phone Book Save Error !!"});
}

// The document keeps the entry count in kRowPhBookCount and five rows per entry from
// kRowPhBookFirst, so kRowPhBookFirst + 5 is the second entry's name. Refresh fills an unmodified
// page and keeps a modified one. ReloadAfterImport always replaces the list, forgets the row,
// clears the fields and asks for the name focus. Stored entries follow list order, so "doc" comes
// before "wiz".
TEST_F(PhoneBookPageTest, DocumentExchange) {
  PhoneSettings document;
  document.SetWorkingNumber(kRowPhBookCount, 1);
  document.SetWorkingText(kRowPhBookFirst, "doc");
  document.SetWorkingText(kRowPhBookFirst + 1, "1");

  tab.RefreshFromDocument(document);
  EXPECT_EQ(Names(tab), std::vector<std::string>{"doc"});

  // Once modified, refreshes keep the page's list; reload after import does not.
  Type(tab, U"mine", U"2");
  tab.Add(messages);
  tab.RefreshFromDocument(document);
  EXPECT_EQ(Names(tab), (std::vector<std::string>{"doc", "mine"}));
  tab.SelectRow(1);
  tab.ReloadAfterImport(document);
  EXPECT_EQ(Names(tab), std::vector<std::string>{"doc"});
  EXPECT_FALSE(tab.RememberedRow());
  EXPECT_EQ(tab.FieldText(PhoneBookField::kName), "");
  EXPECT_TRUE(tab.TakeNameFocusRequest());

  // An empty document does not empty an unmodified page on refresh.
  PhoneBookPageLogic other(PhoneBookPageKind::kPreferenceTab);
  other.RefreshFromDocument(document);
  PhoneSettings empty;
  other.RefreshFromDocument(empty);
  EXPECT_EQ(Names(other), std::vector<std::string>{"doc"});
  other.ReloadAfterImport(empty);
  EXPECT_TRUE(other.IsEmpty());

  // Store writes the list; the wizard's page stores its own list the same way.
  wizard.Prepare(tab.Table());
  Type(wizard, U"wiz", U"3");
  wizard.Add(messages);
  wizard.StoreIntoDocument(document);
  EXPECT_EQ(document.WorkingNumber(kRowPhBookCount), 2);
  EXPECT_EQ(document.WorkingText(kRowPhBookFirst + 5), "wiz");

  // The tab takes the wizard's list even while modified, and even when it is empty, so
  // Apply cannot write the tab's older list over the wizard's edits.
  tab.AdoptList(wizard.Table());
  EXPECT_EQ(Names(tab), (std::vector<std::string>{"doc", "wiz"}));
  wizard.Delete(0);
  wizard.Delete(0);
  tab.AdoptList(wizard.Table());
  EXPECT_TRUE(tab.IsEmpty());
  tab.StoreIntoDocument(document);
  EXPECT_EQ(document.WorkingNumber(kRowPhBookCount), 0);
  // Taking an equal list leaves an unmodified tab unmodified.
  PhoneBookPageLogic fresh(PhoneBookPageKind::kPreferenceTab);
  fresh.AdoptList(PhoneBookTable{});
  EXPECT_FALSE(fresh.HasChanges());
  fresh.AdoptList(tab.Table());
  EXPECT_FALSE(fresh.HasChanges());
}

// The leading empty line is skipped and the empty line after "a" stops the wizard, so "c" is never
// read. The two entries come back sorted by name, not in file order.
TEST_F(PhoneBookPageTest, WizardLoadsAFileThatBeginsWithAnEmptyLine) {
  mivo::testing::TempDir dir;
  wizard.Load(messages, Choose(dir.Write("lead.csv",
                                         "\r\nName:b,O-Num:2,H-Num:,C_Num:,eMail:\r\n"
                                         "Name:a,O-Num:1,H-Num:,C_Num:,eMail:\r\n\r\n"
                                         "Name:c,O-Num:3,H-Num:,C_Num:,eMail:\r\n")));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Names(wizard), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace mivo::pages

namespace mivo::pages {
namespace {

// DecideTyped is asked about one character typed into an empty field. The wizard beeps on '*' in a
// number and on an 8-bit letter in a name, but still processes Ctrl+V. Its e-mail field caps at 48
// characters. Only the tab runs the change check on its fields.
TEST(PhoneBookFieldSettings, TheWizardTypesFewerCharacters) {
  const auto typed = [](PhoneBookPageKind kind, PhoneBookField field, char32_t ch) {
    return DecideTyped(ch, U"", 0, FieldSettings(kind, field).filter).action;
  };
  using enum PhoneBookPageKind;
  EXPECT_EQ(typed(kPreferenceTab, PhoneBookField::kHome, U'*'), TypedAction::kProcess);
  EXPECT_EQ(typed(kWizard, PhoneBookField::kHome, U'*'), TypedAction::kBeep);
  EXPECT_EQ(typed(kWizard, PhoneBookField::kHome, kCtrlV), TypedAction::kProcess);
  EXPECT_EQ(typed(kPreferenceTab, PhoneBookField::kName, U'\u00e9'), TypedAction::kProcess);
  EXPECT_EQ(typed(kWizard, PhoneBookField::kName, U'\u00e9'), TypedAction::kBeep);
  EXPECT_EQ(FieldSettings(kWizard, PhoneBookField::kEmail).filter.maxLength, 48);
  EXPECT_TRUE(FieldSettings(kPreferenceTab, PhoneBookField::kEmail).changeCheck);
  EXPECT_FALSE(FieldSettings(kWizard, PhoneBookField::kEmail).changeCheck);
}

}  // namespace
}  // namespace mivo::pages
