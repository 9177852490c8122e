#include "pages/ring_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ports/testing/fake_messages.h"
#include "settings/testing/hang_guard.h"
#include "temp_dir.h"

namespace mivo::pages {
namespace {

using mivo::testing::FakeMessages;
using Names = std::vector<std::string>;

struct ReadCase {
  const char* name;
  std::string xml;
  bool ok;
  Names displayNames;  // the list after the read
  Names fileNames;
  std::string message;  // what the read shows, "%s" for the file's path; empty: nothing
};

// Ring list files and what reading them gives.
const ReadCase kReadCases[] = {
    {"TwoRings",
     "<?xml version=\"1.0\"?>\n<VeltoIPPhoneRingList>\n"
     "  <Ring><DisplayName>Bell</DisplayName><FileName>tones\\bell.raw</FileName></Ring>\n"
     "  <Ring>\n    <DisplayName>Chime</DisplayName>\n    <FileName>D:\\chime.raw</FileName>\n"
     "  </Ring>\n</VeltoIPPhoneRingList>\n",
     true,
     {"Bell", "Chime"},
     {"tones\\bell.raw", "D:\\chime.raw"},
     ""},
    {"MissingFileName",
     "<VeltoIPPhoneRingList><Ring><DisplayName>Bell</DisplayName><FileName>b.raw</FileName>"
     "</Ring><Ring><DisplayName>Chime</DisplayName></Ring></VeltoIPPhoneRingList>",
     false,
     {},
     {},
     "The ring list Display Name and File Name is not matched in \"%s\""},
    {"NameOf25CharactersKeeps19",
     "<VeltoIPPhoneRingList><Ring><DisplayName>ABCDEFGHIJKLMNOPQRSTUVWXY</DisplayName>"
     "<FileName>a.raw</FileName></Ring></VeltoIPPhoneRingList>",
     true,
     {"ABCDEFGHIJKLMNOPQRS"},
     {"a.raw"},
     ""},
    // expat hands a line break inside the text over as one LF, whatever the file has.
    {"NameAcrossTwoLines",
     "<VeltoIPPhoneRingList><Ring><DisplayName>Door\r\nBell</DisplayName>"
     "<FileName>door.raw</FileName></Ring></VeltoIPPhoneRingList>",
     true,
     {"Door\nBell"},
     {"door.raw"},
     ""},
    {"UnclosedRootIsAccepted",
     "<VeltoIPPhoneRingList>\n<Ring><DisplayName>Bell</DisplayName><FileName>b.raw</FileName>"
     "</Ring>\n",
     true,
     {"Bell"},
     {"b.raw"},
     ""},
    // An element of another name hides its text and the start tags in it until the next
    // end tag; here that end tag is the DisplayName's own, so Skipped is lost and the
    // counts differ.
    {"ForeignElementSuspendsCollection",
     "<VeltoIPPhoneRingList><Ring><Note>x</Note><DisplayName>Bell</DisplayName>"
     "<FileName>b.raw</FileName></Ring><Ring><Extra><DisplayName>Skipped</DisplayName>"
     "<FileName>s.raw</FileName></Extra></Ring></VeltoIPPhoneRingList>",
     false,
     {},
     {},
     "The ring list Display Name and File Name is not matched in \"%s\""},
    // Nesting is not checked, and attributes, comments and processing instructions are
    // ignored; a name's text runs to the next end tag.
    {"FlatListWithAttributesAndComments",
     "<VeltoIPPhoneRingList><!-- tones --><?pi x?><DisplayName lang=\"en\"> Bell </DisplayName>"
     "<FileName>b.raw</FileName><DisplayName/><FileName></FileName></VeltoIPPhoneRingList>",
     true,
     {" Bell ", ""},
     {"b.raw", ""},
     ""},
    {"MismatchedTagIsAFormatError",
     "<VeltoIPPhoneRingList>\n<Ring>\n<DisplayName>Bell</FileName>\n</Ring>",
     false,
     {},
     {},
     "Ring list file format error: mismatched tag at line 3 in \"%s\""},
    {"EmptyFileIsAnEmptyList", "", true, {}, {}, ""},
    // The phone's texts are 8-bit: a name keeps Latin-1 letters and loses the rest.
    {"NamesBecomeLatin1",
     "<VeltoIPPhoneRingList><DisplayName>Caf\xC3\xA9 \xE2\x82\xAC</DisplayName>"
     "<FileName>caf\xC3\xA9.raw</FileName></VeltoIPPhoneRingList>",
     true,
     {"Caf\xE9 ?"},
     {"caf\xC3\xA9.raw"},
     ""},
};

class RingListReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RingListReadTest, ReadsTheFile) {
  const ReadCase& c = GetParam();
  mivo::testing::TempDir dir;
  const std::string path = dir.Write("ringlist.xml", c.xml);
  FakeMessages messages;
  RingList list{{"stale"}, {"stale.raw"}};
  EXPECT_EQ(ReadRingList(path, list, messages), c.ok);
  EXPECT_EQ(list.displayNames, c.displayNames);
  EXPECT_EQ(list.fileNames, c.fileNames);
  if (c.message.empty()) {
    EXPECT_TRUE(messages.shown.empty());
  } else {
    ASSERT_EQ(messages.shown.size(), 1u);
    std::string expected = c.message;
    expected.replace(expected.find("%s"), 2, path);
    EXPECT_EQ(messages.shown[0].text, expected);
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::kNone);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RingListReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(RingListRead, MissingFileFailsSilentlyAndEmptiesTheList) {
  mivo::testing::TempDir dir;
  FakeMessages messages;
  RingList list{{"stale"}, {"stale.raw"}};
  EXPECT_FALSE(ReadRingList(dir.Path("none.xml"), list, messages));
  EXPECT_FALSE(ReadRingList(dir.Path(""), list, messages));  // a folder
  // A FIFO or a device is no file either, and is not waited on.
  ASSERT_EQ(::mkfifo(dir.Path("fifo.xml").c_str(), 0600), 0);
  const mivo::testing::HangGuard guard;
  EXPECT_FALSE(ReadRingList(dir.Path("fifo.xml"), list, messages));
  EXPECT_FALSE(ReadRingList("/dev/zero", list, messages));
  EXPECT_TRUE(list.displayNames.empty());
  EXPECT_TRUE(list.fileNames.empty());
  EXPECT_TRUE(messages.shown.empty());
}

// Long texts: the collection keeps at most 255 bytes of an element, and a file name its
// first 126 bytes, never half a character.
TEST(RingListParse, LongTextsAreBounded) {
  const std::string longName(300, 'f');
  const std::string umlauts = std::string(125, 'u') + "\xC3\xBC" + "tail";
  RingList list;
  const RingListParse parse = ParseRingList(
      "<VeltoIPPhoneRingList><DisplayName>" + std::string(300, 'd') + "</DisplayName><FileName>" +
          longName + "</FileName><DisplayName>x</DisplayName><FileName>" + umlauts + "</FileName>",
      list);
  EXPECT_EQ(parse.status, RingListParse::kOk);
  EXPECT_EQ(list.displayNames, (Names{std::string(19, 'd'), "x"}));
  EXPECT_EQ(list.fileNames, (Names{std::string(126, 'f'), std::string(125, 'u')}));
  EXPECT_EQ(list.LongestFileName(), 126u);
}

struct PathCase {
  std::string listPath;
  std::string fileName;
  std::string folder;
  std::string tonePath;
};

TEST(RingListPaths, FolderAndToneFile) {
  const std::string folder120 = "/" + std::string(118, 'r') + "/";
  const PathCase cases[] = {
      {"C:\\rings\\ringlist.xml", "tones\\a.raw", "C:\\rings\\", "C:\\rings\\tones\\a.raw"},
      {"C:\\rings\\ringlist.xml", "D:\\a.raw", "C:\\rings\\", "D:\\a.raw"},
      {"/home/ann/rings/ringlist.xml", "tones/a.raw", "/home/ann/rings/",
       "/home/ann/rings/tones/a.raw"},
      {"/home/ann/rings/ringlist.xml", "/opt/tones/a.raw", "/home/ann/rings/", "/opt/tones/a.raw"},
      {"ringlist.xml", "a.raw", "", "a.raw"},
      // A separator only at the very start gives no folder.
      {"\\ringlist.xml", "a.raw", "", "a.raw"},
      {"/ringlist.xml", "a.raw", "", "a.raw"},
      // Folder and file name together: 127 bytes fit, 128 do not.
      {folder120 + "list.xml", std::string(7, 'a'), folder120, folder120 + std::string(7, 'a')},
      {folder120 + "list.xml", std::string(8, 'a'), folder120, ""},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.listPath + " + " + c.fileName);
    EXPECT_EQ(RingListFolder(c.listPath), c.folder);
    EXPECT_EQ(RingToneFilePath(c.listPath, c.fileName), c.tonePath);
  }
}

}  // namespace
}  // namespace mivo::pages
