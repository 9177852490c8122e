#include "pages/ring_tone_list.h"

#include <gtest/gtest.h>

#include "pages/phone_options_rows.h"
#include "ports/testing/fake_messages.h"
#include "settings/phone_settings.h"
#include "temp_dir.h"

namespace mivo::pages {
namespace {

using mivo::testing::FakeMessages;
using Items = std::vector<std::string>;

constexpr const char* kTwoRings =
    "<VeltoIPPhoneRingList>\n"
    "<Ring><DisplayName>Bell</DisplayName><FileName>tones/bell.raw</FileName></Ring>\n"
    "<Ring><DisplayName>Door\nChime</DisplayName><FileName>/opt/chime.raw</FileName></Ring>\n"
    "<Ring><DisplayName>Ring</DisplayName><FileName>ring.raw</FileName></Ring>\n"
    "</VeltoIPPhoneRingList>\n";

class RingToneListTest : public ::testing::Test {
 protected:
  std::string Name() const { return std::string(settings.WorkingText(kRowRingToneName)); }
  std::string File() const { return std::string(settings.WorkingText(kRowRingToneFile)); }
  int Index() const { return settings.WorkingNumber(kRowRingToneIndex); }
  void Fill(const std::string& path, const std::string& current) {
    longest =
        FillRingToneList(settings, path, ringList, list, current, display, &application, messages);
  }
  void Choose(int position, const std::string& path) {
    list.selected = position;
    ApplyRingToneSelection(&settings, path, ringList, list, display);
  }

  mivo::testing::TempDir dir;
  std::string listPath = dir.Write("ringlist.xml", kTwoRings);
  PhoneSettings settings;
  PhoneSettings application;
  FakeMessages messages;
  RingList ringList;
  RingToneChoice list;
  std::string display;
  size_t longest = 0;
};

TEST_F(RingToneListTest, FillListsBuiltInTonesThenTheRingListAndSelectsTheCurrentTone) {
  Fill(listPath, "bell");
  EXPECT_EQ(list.items, (Items{"Ring 1", "Ring 2", "Bell", "Door Chime", "Ring"}));
  EXPECT_EQ(longest, std::string("/opt/chime.raw").size());
  EXPECT_EQ(list.selected, 2);
  EXPECT_EQ(display, "Bell");
  EXPECT_EQ(Index(), 4);
  EXPECT_EQ(Name(), "Bell");
  EXPECT_EQ(File(), dir.Path("tones/bell.raw"));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RingToneListTest, ChoosingAToneSetsIndexNameAndFile) {
  Fill(listPath, "Ring 1");
  struct Case {
    int position;
    int index;
    std::string name;
    std::string file;
  };
  const Case cases[] = {
      {1, 2, "Ring 2", ""},
      {3, 4, "Door Chime", "/opt/chime.raw"},  // a full path is used as it is
      {0, 1, "Ring 1", ""},
      // A display name that begins like an earlier item is that item: "Ring" is Ring 1.
      {4, 1, "Ring", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    Choose(c.position, listPath);
    EXPECT_EQ(Index(), c.index);
    EXPECT_EQ(Name(), c.name);
    EXPECT_EQ(File(), c.file);
    EXPECT_EQ(display, c.name);
  }
}

TEST_F(RingToneListTest, CurrentNameNotInTheListIsAddedAndKeepsIndex3WithoutFile) {
  settings.SetWorkingText(kRowRingToneName, "Phone's own");
  settings.SetWorkingNumber(kRowRingToneIndex, 3);
  settings.SetWorkingText(kRowRingToneFile, "/old.raw");
  Fill(listPath, CurrentRingToneText(settings));
  EXPECT_EQ(list.items.back(), "Phone's own");
  EXPECT_EQ(list.selected, 5);
  EXPECT_EQ(Index(), 3);
  EXPECT_EQ(File(), "");

  // Its name matches no entry, even when the list is read again from another file.
  Fill("", "Phone's own");
  EXPECT_EQ(list.items, (Items{"Ring 1", "Ring 2", "Phone's own"}));
  EXPECT_EQ(Index(), 3);
  EXPECT_EQ(File(), "");
}

// A current tone that no item begins with leaves nothing selected and takes the name the
// phone last reported, without a file.
TEST_F(RingToneListTest, UnknownCurrentToneTakesTheImportedName) {
  application.SetWorkingText(kRowRingToneName, "From phone");
  application.Commit(CommitGroup::kPhoneOptions);
  settings.SetWorkingText(kRowRingToneFile, "/old.raw");
  Fill(listPath, "Nowhere");
  EXPECT_EQ(list.selected, -1);
  EXPECT_EQ(Index(), 3);
  EXPECT_EQ(Name(), "From phone");
  EXPECT_EQ(File(), "");
}

// A ring list that does not read gives the built-in tones (and the current name) only,
// and none of its entries lends a file to the current name.
TEST_F(RingToneListTest, BadRingListGivesOnlyBuiltInTonesAndNoFile) {
  const std::string bad =
      dir.Write("bad.xml",
                "<VeltoIPPhoneRingList><DisplayName>A</DisplayName><FileName>a.raw</FileName>"
                "<DisplayName>B</DisplayName></VeltoIPPhoneRingList>");
  settings.SetWorkingText(kRowRingToneName, "A");
  Fill(bad, "A");
  EXPECT_EQ(list.items, (Items{"Ring 1", "Ring 2", "A"}));
  EXPECT_EQ(Index(), 3);
  EXPECT_EQ(File(), "");
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{
                "The ring list Display Name and File Name is not matched in \"" + bad + "\""});

  messages.shown.clear();
  Fill(dir.Path("missing.xml"), "Ring 2");  // no message: Apply's check reports it
  EXPECT_EQ(list.items, (Items{"Ring 1", "Ring 2", "A"}));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RingToneListTest, SetRingListPathStoresThePathUnlessTooLong) {
  display = "Ring 2";
  EXPECT_EQ(SetRingListPath(settings, listPath, ringList, list, display, &application, messages),
            listPath);
  EXPECT_EQ(settings.WorkingText(kRowLocalRingListFilename), listPath);
  EXPECT_EQ(list.items.size(), 5u);
  EXPECT_EQ(list.selected, 1);
  EXPECT_EQ(Index(), 2);

  // A folder that leaves no room for the list's longest file name (14 bytes): refused.
  const std::string deep = dir.Path(std::string(127 - dir.Path("").size() - 14, 'd'));
  std::filesystem::create_directories(deep);
  const std::string deepList = deep + "/r.xml";
  std::filesystem::copy_file(listPath, deepList);
  EXPECT_EQ(RingListFolder(deepList).size() + 14, 128u);
  EXPECT_EQ(SetRingListPath(settings, deepList, ringList, list, display, &application, messages),
            "");
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Ring list filename and path is too long!"});
  EXPECT_EQ(settings.WorkingText(kRowLocalRingListFilename), "");

  messages.shown.clear();
  EXPECT_EQ(SetRingListPath(settings, std::string(128, 'p'), ringList, list, display, &application,
                            messages),
            "");
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Ring list filename and path is too long!"});
}

// The wizard applies a choice without settings: only the text and the tone's path.
TEST_F(RingToneListTest, ApplyWithoutSettingsOnlyComputesTextAndPath) {
  Fill(listPath, "Ring 1");
  const PhoneSettings before = settings;
  std::string path = "stale";
  list.selected = 2;
  ApplyRingToneSelection(nullptr, listPath, ringList, list, display, &path);
  EXPECT_EQ(display, "Bell");
  EXPECT_EQ(path, dir.Path("tones/bell.raw"));
  list.selected = 1;
  ApplyRingToneSelection(nullptr, listPath, ringList, list, display, &path);
  EXPECT_EQ(display, "Ring 2");
  EXPECT_EQ(path, "");
  EXPECT_EQ(settings.WorkingValueText(kRowRingToneIndex),
            before.WorkingValueText(kRowRingToneIndex));
  EXPECT_EQ(Name(), "Ring 1");
}

}  // namespace
}  // namespace mivo::pages
