/*
 * Tests the phone lock page logic in its preference-tab and wizard forms, both bound to one shared
 * PhoneSettings document. Field edits go through OnFieldChanged, which checks each typed
 * character, reports a refusal through FakeMessages and writes the new password into the working
 * value at once. StoreIntoDocument and StoreWizard run the mismatch and blank checks before they
 * commit or store. The fixture refreshes the tab from the document before each test. The wizard
 * test calls Prepare before using the wizard and refreshes the tab after the wizard stores.
 */
#include "pages/phone_lock_page_logic.h"

#include <gtest/gtest.h>

#include "pages/phone_options_rows.h"
#include "ports/testing/fake_messages.h"
#include "settings/phone_settings.h"

namespace mivo::pages {
namespace {

using mivo::testing::FakeMessages;
using Texts = std::vector<std::string>;

// These are exact message texts, compared whole, so any change of wording in the page fails these
// tests.
constexpr const char* kMismatch = "The phone lock passwords do not match!";
constexpr const char* kBlank = "The phone lock password can not be blank!";

class PhoneLockPageTest : public ::testing::Test {
 protected:
  // Only the tab is loaded here. The wizard gets its state from Prepare in its own test.
  PhoneLockPageTest() { tab.RefreshFromDocument(); }

  // Types the new password first, then the verification. Results are ignored, so a refused
  // character shows only as a message.
  void Type(PhoneLockPageLogic& page, std::u32string password, std::u32string verify) {
    page.OnFieldChanged(PhoneLockField::kNewPassword, password, true, messages);
    page.OnFieldChanged(PhoneLockField::kVerifyPassword, verify, true, messages);
  }
  std::string Text(const PhoneLockPageLogic& page, PhoneLockField field) {
    return page.FieldText(field);
  }
  int Working(int row) const { return settings.WorkingNumber(row); }
  // Reads the password's working value, which OnFieldChanged writes as soon as the new password is
  // accepted.
  std::string Password() const { return std::string(settings.WorkingText(kRowPhoneLockPw)); }

  PhoneSettings settings;
  FakeMessages messages;
  // Both pages share one settings object. Whatever the wizard stores, the tab sees after
  // RefreshFromDocument.
  PhoneLockPageLogic tab{PhoneLockPageKind::kPreferenceTab, settings};
  PhoneLockPageLogic wizard{PhoneLockPageKind::kWizard, settings};
};

// The two password options exclude each other; the fields are open only with Change.
TEST_F(PhoneLockPageTest, ResetAndChangeAreNeverBothChecked) {
  // In a fresh document Change is unchecked, so the password fields start closed.
  EXPECT_FALSE(tab.PasswordsEnabled());
  tab.SetChange(true);
  EXPECT_TRUE(tab.PasswordsEnabled());
  EXPECT_EQ(Working(kRowChangePhoneLockPw), kEnable);
  Type(tab, U"12*#", U"12*#");
  EXPECT_EQ(Password(), "12*#");
  EXPECT_TRUE(tab.HasChanges());

  // Checking Reset unchecks Change and empties both fields and the working password, so a typed
  // password is never kept alongside a reset.
  tab.SetReset(true);
  EXPECT_TRUE(tab.ResetChecked());
  EXPECT_FALSE(tab.ChangeChecked());
  EXPECT_FALSE(tab.PasswordsEnabled());
  EXPECT_EQ(Text(tab, PhoneLockField::kNewPassword), "");
  EXPECT_EQ(Text(tab, PhoneLockField::kVerifyPassword), "");
  EXPECT_EQ(Password(), "");
  EXPECT_EQ(Working(kRowResetPhoneLockPw), kEnable);
  EXPECT_EQ(Working(kRowChangePhoneLockPw), kDisable);

  tab.SetChange(true);
  EXPECT_FALSE(tab.ResetChecked());
  EXPECT_TRUE(tab.PasswordsEnabled());
  EXPECT_EQ(Working(kRowResetPhoneLockPw), kDisable);

  // Turning the lock on writes kEnable to the lock row and leaves Change as it was.
  tab.SetLockEnabled(true);
  EXPECT_EQ(Working(kRowPhoneLockEnable), kEnable);
  EXPECT_EQ(Working(kRowChangePhoneLockPw), kEnable);
}

TEST_F(PhoneLockPageTest, TypedPasswordsAreCheckedAsDialCharacters) {
  tab.SetChange(true);
  EXPECT_TRUE(tab.OnFieldChanged(PhoneLockField::kNewPassword, U"12", true, messages));
  // A character outside the dial set refuses the whole edit. The field and the working password
  // keep "12", and the message names the field and the offending character.
  EXPECT_FALSE(tab.OnFieldChanged(PhoneLockField::kNewPassword, U"12a", true, messages));
  EXPECT_EQ(messages.Texts(), Texts{"New Password Edit : You Input the Invalidate character : a"});
  EXPECT_EQ(Text(tab, PhoneLockField::kNewPassword), "12");
  EXPECT_EQ(Password(), "12");
  EXPECT_FALSE(tab.OnFieldChanged(PhoneLockField::kVerifyPassword, U"x", true, messages));
  EXPECT_EQ(messages.shown.back().text,
            "Verify New Password Edit : You Input the Invalidate character : x");
  // The verification is the page's own text, no setting.
  EXPECT_TRUE(tab.OnFieldChanged(PhoneLockField::kVerifyPassword, U"99", true, messages));
  // The accepted verification "99" leaves the stored password at "12".
  EXPECT_EQ(Password(), "12");
}

TEST_F(PhoneLockPageTest, ApplyChecksInOrderThenCommits) {
  // Each case gives the checked boxes, the typed texts, the single message expected (if any) and
  // the password committed afterwards.
  struct Case {
    const char* name;
    bool reset;
    bool change;
    std::u32string password;
    std::u32string verify;
    std::string message;  // empty: applied
    std::string committedPassword;
  };
  // The cases show the order of the checks. A mismatch is reported even when the new password is
  // blank. The blank message comes only with Change checked and both fields empty.
  const Case cases[] = {
      {"DifferentInOneCharacter", false, true, U"1234", U"1235", kMismatch, ""},
      {"MismatchBeforeBlank", false, true, U"", U"1", kMismatch, ""},
      {"BlankWithChange", false, true, U"", U"", kBlank, ""},
      {"Changed", false, true, U"1234#", U"1234#", "", "1234#"},
      {"ResetWithEmptyFields", true, false, U"", U"", "", ""},
      {"NeitherBox", false, false, U"", U"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own document and page, so commits cannot carry over. Messages is shared,
    // which is why it is cleared before each apply.
    PhoneSettings document;
    PhoneLockPageLogic page(PhoneLockPageKind::kPreferenceTab, document);
    page.RefreshFromDocument();
    page.SetReset(c.reset);
    page.SetChange(c.change);
    Type(page, c.password, c.verify);
    messages.shown.clear();
    const bool applied = page.StoreIntoDocument(messages);
    EXPECT_EQ(applied, c.message.empty());
    EXPECT_EQ(messages.Texts(), c.message.empty() ? Texts{} : Texts{c.message});
    EXPECT_EQ(document.CommittedText(kRowPhoneLockPw), c.committedPassword);
    // Reset and Change are committed as 1 only when the apply succeeded with that box checked. A
    // refused apply commits neither.
    EXPECT_EQ(document.CommittedNumber(kRowResetPhoneLockPw), applied && c.reset ? 1 : 0);
    EXPECT_EQ(document.CommittedNumber(kRowChangePhoneLockPw), applied && c.change ? 1 : 0);
    // Applied: nothing left to apply once the fields were emptied.
    if (applied && c.password.empty()) {
      EXPECT_FALSE(page.HasChanges());
    }
  }
}

TEST_F(PhoneLockPageTest, ResetAfterImportClearsTheOptionsInBothCopies) {
  tab.SetLockEnabled(true);
  tab.SetChange(true);
  Type(tab, U"55", U"55");
  ASSERT_TRUE(tab.StoreIntoDocument(messages));
  // Unchecking the lock after the commit makes its working and committed values differ, and the
  // checks below expect ResetAfterImport to keep both.
  tab.SetLockEnabled(false);  // working Disable, committed Enable

  // Expected to clear Reset, Change and the password in both copies and to empty the page's fields
  // and boxes.
  tab.ResetAfterImport();
  for (int row : {kRowResetPhoneLockPw, kRowChangePhoneLockPw}) {
    EXPECT_EQ(settings.WorkingNumber(row), kDisable);
    EXPECT_EQ(settings.CommittedNumber(row), kDisable);
  }
  EXPECT_EQ(settings.WorkingText(kRowPhoneLockPw), "");
  EXPECT_EQ(settings.CommittedText(kRowPhoneLockPw), "");
  EXPECT_EQ(settings.WorkingNumber(kRowPhoneLockEnable), kDisable);
  EXPECT_EQ(settings.CommittedNumber(kRowPhoneLockEnable), kEnable);
  EXPECT_FALSE(tab.ChangeChecked());
  EXPECT_FALSE(tab.LockEnabled());
  EXPECT_EQ(Text(tab, PhoneLockField::kNewPassword), "");
}

// The wizard's page: no change check, the blank rule does not apply, and what it stores
// the tab takes (its verification from the new password) after the window's refresh.
TEST_F(PhoneLockPageTest, WizardStoresBoxesAndPasswordUnlessTheyDiffer) {
  // Prepare receives the tab's verification text. The end of this test shows the wizard displaying
  // it in its verify field.
  wizard.Prepare(tab.VerifyText());
  wizard.SetLockEnabled(true);
  wizard.SetChange(true);
  // Unlike the tab, the wizard writes its boxes only when StoreWizard runs.
  EXPECT_EQ(Working(kRowChangePhoneLockPw), kDisable);  // not before the store
  Type(wizard, U"77", U"78");
  // Mismatched fields refuse the store with the tab's own mismatch message, and no password is
  // written.
  EXPECT_FALSE(wizard.StoreWizard(messages));
  EXPECT_EQ(messages.Texts(), Texts{kMismatch});
  EXPECT_EQ(Password(), "");

  Type(wizard, U"", U"");
  EXPECT_TRUE(wizard.StoreWizard(messages));  // blank is allowed here
  Type(wizard, U"77", U"77");
  EXPECT_TRUE(wizard.StoreWizard(messages));
  EXPECT_EQ(Working(kRowPhoneLockEnable), kEnable);
  EXPECT_EQ(Working(kRowChangePhoneLockPw), kEnable);
  EXPECT_EQ(Password(), "77");

  // After the refresh the tab shows the stored password but an empty verification.
  // TakeVerifyFromNewPassword copies the password over, so the tab's apply passes the mismatch
  // check and commits "77".
  tab.RefreshFromDocument();
  EXPECT_EQ(Text(tab, PhoneLockField::kNewPassword), "77");
  EXPECT_EQ(Text(tab, PhoneLockField::kVerifyPassword), "");
  tab.TakeVerifyFromNewPassword(messages);
  EXPECT_EQ(Text(tab, PhoneLockField::kVerifyPassword), "77");
  EXPECT_TRUE(tab.StoreIntoDocument(messages));
  EXPECT_EQ(settings.CommittedText(kRowPhoneLockPw), "77");

  // Prepared again, it shows the stored password and the tab's verification.
  wizard.Prepare(tab.VerifyText());
  // Prepared again, the wizard's fields are open because Change was stored as kEnable.
  EXPECT_EQ(Text(wizard, PhoneLockField::kNewPassword), "77");
  EXPECT_EQ(Text(wizard, PhoneLockField::kVerifyPassword), "77");
  EXPECT_TRUE(wizard.PasswordsEnabled());
}

}  // namespace
}  // namespace mivo::pages
