/*
 * Tests the REGEDIT4 text reader and writer and the RegistryTree built on it. A sample holding
 * every value form is parsed and must be written back byte for byte. Other cases cover long hex
 * lists wrapping and reading back, the first bad line being reported, and the 512-level key depth
 * limit. The tree tests show that names compare ignoring case but keep the case they were first
 * written with, and that the SetStore callback runs once per successful change.
 */
#include "reg_text.h"

#include <gtest/gtest.h>

namespace nexinst {
namespace {

// The sample covers the default value (@), escaped quotes and backslashes, dword, hex, a padded
// hex(1), an empty hex(1), hex(7), a key with no values and a second hive. It ends with a blank
// line because the writer's output must equal it exactly.
constexpr char kSample[] =
    "REGEDIT4\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trevo\\Card]\n"
    "@=\"default\"\n"
    "\"Text\"=\"a \\\"quoted\\\" c:\\\\path\"\n"
    "\"Count\"=dword:0000000f\n"
    "\"Blob\"=hex:01,02,ff\n"
    "\"Short\"=hex(1):31,35,00,00\n"
    "\"Empty\"=hex(1):\n"
    "\"Multi\"=hex(7):61,00,62,00,00\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trevo\\Card\\Empty Key]\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Other]\n"
    "\"Kept\"=\"yes\"\n"
    "\n";

TEST(RegTextTest, ParsesEveryValueFormAndWritesItBackUnchanged) {
  RegTextError error;
  std::unique_ptr<RegKey> top = ParseRegText(kSample, &error);
  ASSERT_TRUE(top) << error.line << ": " << error.reason;
  RegistryTree tree(std::move(top));
  // The key is written in mixed case to show that lookups of keys and values ignore case.
  const std::string key = "software\\TREVO\\card";
  EXPECT_EQ(tree.QueryValue(key, ""), RegValue::String("default"));
  EXPECT_EQ(tree.QueryValue(key, "text"), RegValue::String("a \"quoted\" c:\\path"));
  EXPECT_EQ(tree.QueryValue(key, "COUNT"), RegValue::Dword(15));
  EXPECT_EQ(tree.QueryValue(key, "Blob"), (RegValue{kRegBinary, {1, 2, 0xff}}));
  // The bytes 31,35 are ASCII "15", followed by two zero bytes, so the value is FixedString("15",
  // 4): the string padded with zeros to 4 bytes.
  EXPECT_EQ(tree.QueryValue(key, "Short"), RegValue::FixedString("15", 4));
  EXPECT_EQ(tree.QueryValue(key, "Multi"), (RegValue{kRegMultiSz, {'a', 0, 'b', 0, 0}}));
  EXPECT_TRUE(tree.KeyExists("SOFTWARE\\Trevo\\Card\\Empty Key"));
  // SubKeys gives names in their stored case ("Card"), not the case used in the query.
  EXPECT_EQ(tree.SubKeys("Software\\Trevo"), std::vector<std::string>{"Card"});
  EXPECT_EQ(WriteRegText(tree.top()), kSample);
}

TEST(RegTextTest, LongHexListsWrapAndReadBack) {
  RegistryTree tree;
  tree.CreateKey("K");
  tree.SetValue("K", "Padded", RegValue::FixedString("5Ghz + 2.4Ghz", 32));
  tree.SetValue("K", "Bytes", RegValue{kRegBinary, std::vector<uint8_t>(100, 0xab)});
  std::string text = WriteRegText(tree.top());
  // 100 bytes cannot fit on one line, so the writer breaks the list with a backslash-newline and a
  // two-space indent.
  EXPECT_NE(text.find("\\\n  "), std::string::npos);
  std::unique_ptr<RegKey> again = ParseRegText(text, nullptr);
  ASSERT_TRUE(again);
  // Parsing the wrapped text and writing it again must give the same text, so continuation lines
  // are joined on reading.
  EXPECT_EQ(WriteRegText(*again), text);
  RegistryTree reread(std::move(again));
  EXPECT_EQ(reread.QueryValue("k", "padded"), RegValue::FixedString("5Ghz + 2.4Ghz", 32));
}

TEST(RegTextTest, ReportsTheFirstBadLine) {
  struct Case {
    const char* text;
    int line;
  };
  // An empty text fails without a line. Each other case fails on the line given: a non-REGEDIT4
  // header, a value before any key, an unclosed key bracket, a three-digit dword, one-digit hex
  // bytes, a continuation at end of text, an unbalanced quote in a name, and the "[-" key form.
  const Case cases[] = {
      {"", 0},
      {"Windows Registry Editor Version 5.00\n", 1},
      {"REGEDIT4\n\"a\"=\"b\"\n", 2},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\n", 2},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=dword:123\n", 3},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:1,2\n", 3},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:01,\\\n", 3},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a=\"b\"\n", 3},
      {"REGEDIT4\n[-HKEY_LOCAL_MACHINE\\A]\n", 2},
  };
  for (const Case& c : cases) {
    RegTextError error;
    EXPECT_EQ(ParseRegText(c.text, &error), nullptr) << c.text;
    // A line of 0 marks a case whose line is not checked.
    if (c.line > 0) {
      EXPECT_EQ(error.line, c.line) << c.text;
    }
  }
}

// The hive counts as level 1, so KeyPath(3) is HKEY_LOCAL_MACHINE\k\k.
std::string KeyPath(size_t depth) {
  std::string path = "HKEY_LOCAL_MACHINE";
  for (size_t level = 1; level < depth; ++level) path += "\\k";
  return path;
}

// The registry allows 512 levels of keys: a file at the limit reads and writes
// back unchanged; one level more (or 50,000) is refused on its own line.
TEST(RegTextTest, KeysNestAtMost512Levels) {
  const std::string deepest = "REGEDIT4\n\n[" + KeyPath(kMaxKeyDepth) + "]\n\"v\"=\"x\"\n\n";
  RegTextError error;
  std::unique_ptr<RegKey> top = ParseRegText(deepest, &error);
  ASSERT_TRUE(top) << error.line << ": " << error.reason;
  EXPECT_EQ(WriteRegText(*top), deepest);

  for (size_t depth : {kMaxKeyDepth + 1, size_t{50000}}) {
    const std::string text = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\n[" + KeyPath(depth) + "]\n";
    EXPECT_EQ(ParseRegText(text, &error), nullptr) << depth;
    EXPECT_EQ(error.line, 4) << depth;
    EXPECT_NE(error.reason.find("512"), std::string::npos) << error.reason;
  }
}

TEST(RegistryTreeTest, NamesCompareIgnoringCaseAndKeepTheirCase) {
  RegistryTree tree;
  int stores = 0;
  tree.SetStore([&](const RegKey&) {
    ++stores;
    return true;
  });
  // The second call finds Software\Trevo ignoring case and only adds Sub under it.
  EXPECT_TRUE(tree.CreateKey("Software\\Trevo"));
  EXPECT_TRUE(tree.CreateKey("SOFTWARE\\TREVO\\Sub"));
  EXPECT_TRUE(tree.SetValue("software\\trevo", "Name", RegValue::Dword(1)));
  // This overwrites the same value; its name keeps the case "Name" from the first write.
  EXPECT_TRUE(tree.SetValue("SOFTWARE\\TREVO", "NAME", RegValue::Dword(2)));
  EXPECT_EQ(tree.Values("Software\\Trevo")->size(), 1u);
  EXPECT_EQ(tree.Values("Software\\Trevo")->front().first, "Name");
  EXPECT_FALSE(tree.SetValue("Software\\Missing", "x", RegValue::Dword(1)));
  // DeleteKey returns 0 on success and 2 when the key is missing, as the second call shows.
  EXPECT_EQ(tree.DeleteKey("software\\TREVO"), 0);
  EXPECT_EQ(tree.DeleteKey("software\\TREVO"), 2);
  EXPECT_FALSE(tree.KeyExists("Software\\Trevo\\Sub"));
  // Five stores: the two CreateKey calls, the two SetValue calls and the first DeleteKey. The
  // failed SetValue and the failed DeleteKey store nothing.
  EXPECT_EQ(stores, 5);
}

// Removing a value or a key leaves the others findable by name, in their order.
TEST(RegistryTreeTest, RemovalsKeepTheOthersInPlace) {
  RegistryTree tree;
  ASSERT_TRUE(tree.CreateKey("K\\A"));
  ASSERT_TRUE(tree.CreateKey("K\\B"));
  ASSERT_TRUE(tree.CreateKey("K\\C"));
  for (const char* name : {"one", "two", "three", "four"}) {
    ASSERT_TRUE(tree.SetValue("K", name, RegValue::String(name)));
  }
  EXPECT_TRUE(tree.DeleteValue("K", "TWO"));
  EXPECT_FALSE(tree.DeleteValue("K", "two"));
  // Setting "Four" replaces "four" where it stands and keeps its name and place, while "two",
  // deleted above, is added again at the end.
  EXPECT_TRUE(tree.SetValue("K", "Four", RegValue::Dword(4)));
  EXPECT_TRUE(tree.SetValue("K", "two", RegValue::Dword(2)));
  std::vector<std::string> names;
  const auto values = tree.Values("K");
  ASSERT_TRUE(values);
  for (const auto& [name, value] : *values) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"one", "three", "four", "two"}));
  EXPECT_EQ(tree.QueryValue("K", "FOUR"), RegValue::Dword(4));
  EXPECT_EQ(tree.QueryValue("K", "three"), RegValue::String("three"));

  // Deleting B and creating "b" puts the new key last, in its new case.
  EXPECT_EQ(tree.DeleteKey("k\\b"), 0);
  EXPECT_TRUE(tree.CreateKey("K\\b"));
  EXPECT_EQ(tree.SubKeys("K"), (std::vector<std::string>{"A", "C", "b"}));
  EXPECT_TRUE(tree.KeyExists("K\\C"));
}

}  // namespace
}  // namespace nexinst
