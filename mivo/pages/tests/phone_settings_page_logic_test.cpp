/*
 * Tests the phone settings page logic over a PhoneSettings document. It covers the parameter names
 * of the option rows and the typing checks that write working values at once. It also covers
 * change tracking, Apply with its range and file-existence checks, and the ring tone list read
 * from a ring list file. Refusals are recorded by FakeMessages, files live in a TempDir, and a
 * refresh rereads the ring list and finds the stored tone by name. The last test covers
 * ClampedNumberText on its own.
 */
#include "pages/phone_settings_page_logic.h"

#include <gtest/gtest.h>

#include "pages/phone_lock_page_logic.h"
#include "pages/phone_options_rows.h"
#include "ports/testing/fake_messages.h"
#include "settings/phone_settings.h"
#include "temp_dir.h"
#include "text/utf8.h"

namespace mivo::pages {
namespace {

using mivo::testing::FakeMessages;
using Texts = std::vector<std::string>;

TEST(PhoneOptionsRows, NameTheirParameters) {
  const PhoneSettings settings;
  // Each row constant must be the row FindParameter returns for its parameter name, so renumbering
  // rows or renaming parameters fails here.
  const std::pair<int, const char*> rows[] = {
      {kRowPhoneLockEnable, "PhoneLock"},
      {kRowResetPhoneLockPw, "ResetPhoneLockPW"},
      {kRowChangePhoneLockPw, "ChangePhoneLockPW"},
      {kRowPhoneLockPw, "PhoneLockPW"},
      {kRowVdpEnable, "VDP"},
      {kRowVdpTransmitInterval, "VDPtransmitInterval"},
      {kRowVdpTtl, "VDPTTL"},
      {kRowNewFirmwareUpgrade, "NewFirmwareImageUpgrade"},
      {kRowNewFirmwareFilename, "NewFirmwareImageFilename"},
      {kRowLocalRingListFilename, "LocalRingListFilename"},
      {kRowRingToneIndex, "RingToneIndex"},
      {kRowRingToneOutput, "RingToneOutput"},
      {kRowRingToneName, "RingToneName"},
      {kRowRingToneFile, "RingToneFile"},
      {kRowDispGreetingMsg, "DispGreetingMsg"},
      {kRowDispWelcomeMsg, "DispWelcomeMsg"},
      {kRowBackLightType, "BackLightType"},
      {kRowPhoneLogTftpWlan, "PhoneLog_TFTP_WLAN"},
      {kRowSoftKeyIdle, "SoftKey_Idle"},
      {kRowSoftkeyCallUp, "Softkey_CallUp"},
      {kRowKeypadLockType, "KeypadLockType"},
  };
  for (const auto& [row, name] : rows) EXPECT_EQ(settings.FindParameter(name), row) << name;
}

class PhoneSettingsPageTest : public ::testing::Test {
 protected:
  // Each test starts from a refreshed page. The tests then expect a tone list of two built-in
  // entries.
  PhoneSettingsPageTest() { page.RefreshFromDocument(messages); }

  bool Type(PhoneSettingsField field, std::u32string text) {
    return page.OnFieldChanged(field, text, true, messages);
  }

  // Declared first, so the directory outlives the page and the settings that hold paths into it.
  mivo::testing::TempDir dir;
  PhoneSettings settings;
  FakeMessages messages;
  PhoneSettingsPageLogic page{settings};
};

TEST_F(PhoneSettingsPageTest, TypedFieldsAreCheckedAndWrittenAtOnce) {
  struct Case {
    PhoneSettingsField field;
    std::u32string typed;
    bool accepted;
    int row;
    std::string stored;  // the working value afterwards, as the file would write it
  };
  // The cases run in order on one page, so each stored value follows from the earlier cases. The
  // refused "Café" leaves "Hello *all*", and "070" is stored as the number 70.
  const Case cases[] = {
      {PhoneSettingsField::kGreeting, U"Hello *all*", true, kRowDispGreetingMsg, "Hello *all*"},
      {PhoneSettingsField::kGreeting, U"Caf\u00e9", false, kRowDispGreetingMsg, "Hello *all*"},
      {PhoneSettingsField::kWelcome, U"Hi", true, kRowDispWelcomeMsg, "Hi"},
      {PhoneSettingsField::kWelcome, U"", true, kRowDispWelcomeMsg, ""},
      {PhoneSettingsField::kVdpInterval, U"070", true, kRowVdpTransmitInterval, "70"},
      {PhoneSettingsField::kVdpInterval, U"999999", true, kRowVdpTransmitInterval, "999999"},
      {PhoneSettingsField::kVdpTtl, U"1a", false, kRowVdpTtl, "180"},
      {PhoneSettingsField::kVdpTtl, U"", true, kRowVdpTtl, "0"},
      {PhoneSettingsField::kRingListPath, U"/no/such.xml", true, kRowLocalRingListFilename,
       "/no/such.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.field)) + " " +
                 text::Utf8FromCodePoints(c.typed));
    // Counting the boxes first makes each refusal add exactly one message and each acceptance
    // none.
    const size_t boxes = messages.shown.size();
    EXPECT_EQ(Type(c.field, c.typed), c.accepted);
    EXPECT_EQ(settings.WorkingValueText(c.row), c.stored);
    EXPECT_EQ(messages.shown.size(), boxes + (c.accepted ? 0 : 1));
  }
  // The refused character is reported as its UTF-8 bytes.
  EXPECT_EQ(messages.Texts(),
            (Texts{"Greeting Msg Edit : You Input the Invalidate character : \xC3\xA9",
                   "VDP Time To Live Edit : You Input the Invalidate character : a"}));
  // Refused: the field goes back to what it accepted last.
  EXPECT_EQ(page.FieldText(PhoneSettingsField::kGreeting), "Hello *all*");
  // Typing a path does not read it: the ring tone list is unchanged.
  EXPECT_EQ(page.RingTones().items.size(), 2u);
}

TEST_F(PhoneSettingsPageTest, HasChangesFollowsTheTabsSettingsButNotTheToneFile) {
  EXPECT_FALSE(page.HasChanges());
  // The ring tone file row is not among the tracked settings, so changing it alone is no change.
  settings.SetWorkingText(kRowRingToneFile, "/x.raw");
  EXPECT_FALSE(page.HasChanges());
  for (int row : {kRowVdpEnable, kRowNewFirmwareUpgrade, kRowRingToneOutput, kRowBackLightType,
                  kRowSoftKeyIdle, kRowSoftkeyCallUp, kRowKeypadLockType}) {
    SCOPED_TRACE(row);
    const int before = settings.WorkingNumber(row);
    // 1 - before flips a 0/1 choice (for example 0 becomes 1). Each tracked row must register a
    // change, and setting it back must clear it.
    page.SetChoice(row, 1 - before);
    EXPECT_TRUE(page.HasChanges());
    page.SetChoice(row, before);
    EXPECT_FALSE(page.HasChanges());
  }
  // An address row counts as well.
  settings.SetWorkingAddress(kRowPhoneLogTftpWlan, {10, 0, 0, 7});
  EXPECT_TRUE(page.HasChanges());
}

// Apply runs the phone settings checks on the working values and commits only when they
// pass.
TEST_F(PhoneSettingsPageTest, ApplyChecksThenCommits) {
  // 65536 passes typing, but Apply refuses it. The greeting typed alongside is not committed
  // either, because the apply commits only as a whole.
  Type(PhoneSettingsField::kVdpInterval, U"65536");
  Type(PhoneSettingsField::kGreeting, U"Changed");
  EXPECT_FALSE(page.StoreIntoDocument(messages));
  EXPECT_EQ(messages.Texts(),
            Texts{"Please input the VDP Transmit Interval value between 0 to 65535 !!!"});
  // The committed greeting is still the document's default.
  EXPECT_EQ(settings.CommittedText(kRowDispGreetingMsg), "Velto Systems");

  messages.shown.clear();
  Type(PhoneSettingsField::kVdpInterval, U"65535");
  const std::string missing = dir.Path("missing.xml");
  // The path is typed but never read. Apply then reports the missing file with a warning icon and
  // commits nothing.
  Type(PhoneSettingsField::kRingListPath, std::u32string(missing.begin(), missing.end()));
  EXPECT_FALSE(page.StoreIntoDocument(messages));
  EXPECT_EQ(messages.shown.at(0).text, "Ring list file \"" + missing +
                                           "\" does not exist!\n\nPlease specify a proper "
                                           "filename and path.");
  EXPECT_EQ(messages.shown.at(0).icon, MessageIcon::kWarning);

  // With the path emptied no existence check fails, and both pending values are committed.
  Type(PhoneSettingsField::kRingListPath, U"");
  EXPECT_TRUE(page.StoreIntoDocument(messages));
  EXPECT_EQ(settings.CommittedText(kRowDispGreetingMsg), "Changed");
  EXPECT_EQ(settings.CommittedNumber(kRowVdpTransmitInterval), 65535);
  EXPECT_FALSE(page.HasChanges());
}

TEST_F(PhoneSettingsPageTest, RingListFileFillsTheToneListAndChoiceSetsTheTone) {
  const std::string list = dir.Write(
      "ringlist.xml",
      "<VeltoIPPhoneRingList><Ring><DisplayName>Bell</DisplayName><FileName>bell.raw</FileName>"
      "</Ring></VeltoIPPhoneRingList>");
  // Choosing a file stores its path in the field and the working value. It also rebuilds the tone
  // list as the two built-in entries followed by the file's display names.
  page.ChooseRingListFile(list, messages);
  EXPECT_EQ(page.FieldText(PhoneSettingsField::kRingListPath), list);
  EXPECT_EQ(settings.WorkingText(kRowLocalRingListFilename), list);
  EXPECT_EQ(page.RingTones().items, (Texts{"Ring 1", "Ring 2", "Bell"}));
  EXPECT_EQ(page.CurrentRingTone(), "Ring 1");

  page.ChooseRingTone(2);
  EXPECT_EQ(page.CurrentRingTone(), "Bell");
  // List position 2 is stored as tone index 4. The tone path is the file name joined to the list's
  // folder.
  EXPECT_EQ(settings.WorkingNumber(kRowRingToneIndex), 4);
  EXPECT_EQ(settings.WorkingText(kRowRingToneFile), dir.Path("bell.raw"));
  // The tone file does not exist: Apply says so.
  EXPECT_FALSE(page.StoreIntoDocument(messages));
  EXPECT_EQ(messages.shown.back().text,
            "Ring tone file \"" + dir.Path("bell.raw") +
                "\" is not exist!\n\nPlease specify the correct filename and path in ring list "
                "file.");
  // Creating the tone file is enough for the same apply to pass.
  dir.Write("bell.raw", "tone");
  EXPECT_TRUE(page.StoreIntoDocument(messages));

  // A refresh reads the list again and finds the tone by its name.
  page.RefreshFromDocument(messages);
  // The refresh finds "Bell" by name at position 2 again. Because the index stays 4, nothing is
  // pending.
  EXPECT_EQ(page.RingTones().selected, 2);
  EXPECT_EQ(settings.WorkingNumber(kRowRingToneIndex), 4);
  EXPECT_FALSE(page.HasChanges());
}

// A file whose tone settings the list shows in another form (a built-in tone under a name
// of its own) opens without a change; a pending edit elsewhere stays pending, and a tone
// the user changed stays a change.
TEST(PhoneSettingsPageRefresh, ListFormOfAnUnchangedToneIsNoChange) {
  PhoneSettings settings;
  // "Classic" is committed as the tone name. After refresh both copies read "Ring 1", and
  // "Classic" appears as the list's last entry, all without creating a change.
  settings.SetWorkingText(kRowRingToneName, "Classic");
  settings.Commit(CommitGroup::kPhoneOptions);
  // This working-only edit comes before the refresh and must survive it, since the refresh leaves
  // pending values alone.
  settings.SetWorkingText(kRowDispWelcomeMsg, "Pending");
  FakeMessages messages;
  PhoneSettingsPageLogic page(settings);
  page.RefreshFromDocument(messages);
  EXPECT_EQ(settings.WorkingText(kRowRingToneName), "Ring 1");
  EXPECT_EQ(settings.CommittedText(kRowRingToneName), "Ring 1");
  EXPECT_EQ(page.RingTones().items.back(), "Classic");
  EXPECT_EQ(settings.CommittedText(kRowDispWelcomeMsg), "VELTO");
  EXPECT_EQ(settings.WorkingText(kRowDispWelcomeMsg), "Pending");
  EXPECT_TRUE(page.HasChanges());
  settings.SetWorkingText(kRowDispWelcomeMsg, "VELTO");
  EXPECT_FALSE(page.HasChanges());

  // After choosing entry 1 and refreshing, the working index 2 differs from the committed 1, so
  // the tone choice remains a change.
  page.ChooseRingTone(1);
  page.RefreshFromDocument(messages);
  EXPECT_EQ(settings.WorkingNumber(kRowRingToneIndex), 2);
  EXPECT_EQ(settings.CommittedNumber(kRowRingToneIndex), 1);
  EXPECT_TRUE(page.HasChanges());
}

TEST(WizardVdpNumbers, AboveTheMaximumBecomeTheMaximum) {
  // In-range text is kept as typed, leading zeros included. Text above the maximum becomes the
  // maximum (256 with maximum 255 gives "255"), and empty text stays empty.
  EXPECT_EQ(ClampedNumberText(U"65535", 65535), U"65535");
  EXPECT_EQ(ClampedNumberText(U"65536", 65535), U"65535");
  EXPECT_EQ(ClampedNumberText(U"999999", 65535), U"65535");
  EXPECT_EQ(ClampedNumberText(U"070", 255), U"070");
  EXPECT_EQ(ClampedNumberText(U"256", 255), U"255");
  EXPECT_EQ(ClampedNumberText(U"", 255), U"");
}

}  // namespace
}  // namespace mivo::pages
