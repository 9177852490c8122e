#include "fleet/inventory.h"

#include <gtest/gtest.h>

namespace mivo::fleet {
namespace {

struct InventoryCase {
  const char* what;
  std::string csv;
  std::vector<std::string> errors;  // exact messages, in order
  size_t rows = 0;                  // rows read when there is no error
};

TEST(InventoryTest, SpreadsheetFilesAreReadAndEveryProblemIsNamedWithItsRowAndColumn) {
  const InventoryCase cases[] = {
      {"plain LF, empty cells set nothing",
       "MAC,Group,Prof1_SSID\n02:00:00:00:00:01,Sales,shop\n020000000002,,\n",
       {},
       2},
      {"BOM, CR LF, quotes with comma and doubled quote",
       "\xEF\xBB\xBFMAC,DispWelcomeMsg\r\n\"02-00-00-00-00-01\",\"Hi, \"\"you\"\"\"\r\n",
       {},
       1},
      {"header names ignore case and blanks, empty rows and trailing empty columns skipped",
       " mac , GROUP ,\n\n02:00:00:00:00:01,Sales,\n,,\n",
       {},
       1},
      {"empty file", "", {"inv.csv: the inventory is empty"}},
      {"header only, no MAC column",
       "Group,Prof1_SSID\r\n",
       {"inv.csv:1: no MAC column in the header row"}},
      {"unknown column",
       "MAC,Colour\n02:00:00:00:00:01,red\n",
       {"inv.csv:1: column Colour: unknown column (neither MAC, Group, PhoneBook, RingList nor a "
        "setting)"}},
      {"column twice",
       "MAC,Prof1_SSID,prof1_ssid\n",
       {"inv.csv:1: column prof1_ssid: named twice"}},
      {"phone book record column",
       "MAC,PhBook_Name\n",
       {"inv.csv:1: column PhBook_Name: phone book entries come from a PhoneBook column (a phone "
        "book CSV file)"}},
      {"bad value: number out of range",
       "MAC,VDPTTL\n02:00:00:00:00:01,500\n",
       {"inv.csv:2: column VDPTTL: Number is out of range."}},
      {"bad value: string too long",
       "MAC,Prof1_SSID\n02:00:00:00:00:01,abcdefghijklmnopqrstuvwxyz0123456789\n",
       {"inv.csv:2: column Prof1_SSID: String length is too long. (at most 32 characters)"}},
      {"bad value: choice",
       "MAC,Prof1_DHCPclient\n02:00:00:00:00:01,Maybe\n",
       {"inv.csv:2: column Prof1_DHCPclient: Setting value is not available."}},
      {"duplicate MAC in another spelling",
       "MAC\n02:00:00:00:00:01\n\n0200.0000.0001\n",
       {"inv.csv:4: MAC 02:00:00:00:00:01: also in row 2"}},
      {"bad MAC",
       "MAC\n02:00:00:00:00\n",
       {"inv.csv:2: column MAC: \"02:00:00:00:00\" is no MAC address"}},
      {"row without MAC", "MAC,Group\n,Sales\n", {"inv.csv:2: no MAC address"}},
      {"more cells than columns",
       "MAC\n02:00:00:00:00:01,x,\n",
       {"inv.csv:2: 2 cells, the header row names 1 columns"}},
      {"quote not closed",
       "MAC,Prof1_SSID\n02:00:00:00:00:01,\"open\n",
       {"inv.csv:2: a quoted cell is not closed"}},
      {"group that cannot name a file",
       "MAC,Group\n02:00:00:00:00:01,../x\n",
       {"inv.csv:2: column Group: \"../x\" cannot name a file"}},
      {"UTF-8 beyond Latin-1",
       "MAC,DispWelcomeMsg\n02:00:00:00:00:01,\xE2\x82\xAC\n",
       {"inv.csv:2: column DispWelcomeMsg: holds a character the phone cannot hold (only "
        "Latin-1)"}},
      {"UTF-16",
       std::string("\xFF\xFEM\0A\0", 6),
       {"inv.csv: UTF-16; save the spreadsheet as CSV (UTF-8)"}},
      {"every problem of the file, in order",
       "MAC,Prof1_TransmitPower\n02:00:00:00:00:01,500\n02:00:00:00:00:01,5\nzz,5\n",
       {"inv.csv:2: column Prof1_TransmitPower: Setting value is not available.",
        "inv.csv:3: MAC 02:00:00:00:00:01: also in row 2",
        "inv.csv:4: column MAC: \"zz\" is no MAC address"}},
  };
  for (const InventoryCase& c : cases) {
    SCOPED_TRACE(c.what);
    const InventoryRead read = ReadInventory(c.csv, "inv.csv");
    EXPECT_EQ(read.errors, c.errors);
    if (c.errors.empty()) {
      EXPECT_EQ(read.inventory.rows.size(), c.rows);
    }
  }
}

struct EncodingCase {
  const char* what;
  std::string csv;
  std::vector<std::string> errors;  // exact messages, in order
  std::string group;                // of the first row read, when there is no error
  std::string value;                // its DispWelcomeMsg as the phone gets it
};

TEST(InventoryTest, SpreadsheetEncodingsReachThePhoneInLatin1AndTheFilesInUtf8) {
  const std::string header = "MAC,Group,DispWelcomeMsg\n02:00:00:00:00:01,";
  const EncodingCase cases[] = {
      {"UTF-8: the group stays UTF-8, the value becomes Latin-1",
       header + "B\xC3\xBCro,Caf\xC3\xA9\n",
       {},
       "B\xC3\xBCro",
       "Caf\xE9"},
      {"UTF-8: a group beyond Latin-1 names files and sections all the same",
       header + "\xE6\x9D\xB1\xE4\xBA\xAC,x\n",
       {},
       "\xE6\x9D\xB1\xE4\xBA\xAC",
       "x"},
      {"Windows-1252: letters as Latin-1 has them, the group in UTF-8",
       header + "B\xFCro,Caf\xE9\n",
       {},
       "B\xC3\xBCro",
       "Caf\xE9"},
      {"Windows-1252: the euro sign is no Latin-1 control byte but refused",
       header + "Lab,5\x80\n",
       {"inv.csv:2: column DispWelcomeMsg: holds a character the phone cannot hold (only "
        "Latin-1)"},
       "",
       ""},
      {"Windows-1252: a curly quote is refused too",
       header + "Lab,O\x92"
                "Brien\n",
       {"inv.csv:2: column DispWelcomeMsg: holds a character the phone cannot hold (only "
        "Latin-1)"},
       "",
       ""},
      {"Windows-1252: a byte the code page leaves undefined is a control character",
       header + "Lab,a\x81\n",
       {"inv.csv:2: column DispWelcomeMsg: holds the control character U+0081, which the phone "
        "cannot hold"},
       "",
       ""},
      {"UTF-8: a C1 control",
       header + "Lab,a\xC2\x9B"
                "2J\n",
       {"inv.csv:2: column DispWelcomeMsg: holds the control character U+009B, which the phone "
        "cannot hold"},
       "",
       ""},
      {"an escape sequence",
       header + "Lab,\x1B[2J\n",
       {"inv.csv:2: column DispWelcomeMsg: holds the control character U+001B, which the phone "
        "cannot hold"},
       "",
       ""},
      {"semicolons, as spreadsheets in many locales save CSV",
       "MAC;Group;DispWelcomeMsg\r\n02:00:00:00:00:01;Lab;\"Hi; you\"\r\n",
       {},
       "Lab",
       "Hi; you"},
      {"semicolons: a comma is text", "MAC;DispWelcomeMsg\n02:00:00:00:00:01;1,5\n", {}, "", "1,5"},
      {"a quoted line break is read and refused, the next row counts its lines",
       header + "Lab,\"two\nlines\"\n02:00:00:00:00:02,Lab,ok\n",
       {"inv.csv:2: column DispWelcomeMsg: the cell holds a line break; a cell of the inventory "
        "is one line"},
       "",
       ""},
      {"text after a closing quote",
       header + "\"Lab\"x,ok\n",
       {"inv.csv:2: text after the closing quote of a quoted cell (a quote inside a cell is "
        "written twice)"},
       "",
       ""},
      {"larger than 1 MiB",
       std::string(kMaxInventorySize + 1, ','),
       {"inv.csv: larger than 1 MiB"},
       "",
       ""},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.what);
    const InventoryRead read = ReadInventory(c.csv, "inv.csv");
    EXPECT_EQ(read.errors, c.errors);
    if (!c.errors.empty()) continue;
    ASSERT_FALSE(read.inventory.rows.empty());
    const InventoryRow& row = read.inventory.rows.front();
    EXPECT_EQ(row.group, c.group);
    ASSERT_EQ(row.values.size(), 1u);
    EXPECT_EQ(row.values[0].value, c.value);
  }
  // The row after a cell of two lines is read, at its own line.
  const InventoryRead read = ReadInventory(cases[10].csv, "inv.csv");
  ASSERT_EQ(read.inventory.rows.size(), 1u);
  EXPECT_EQ(read.inventory.rows[0].line, 4);
}

TEST(InventoryTest, RowsHoldTheSchemaNamesLatin1ValuesAndFileColumns) {
  const InventoryRead read = ReadInventory(
      "MAC,Group,prof1_ssid,DispWelcomeMsg,PhoneBook,RingList,PhoneLockPW\r\n"
      "02:00:00:00:00:0a,Lab,lab-net,Caf\xC3\xA9,books/lab.csv,rings.xml,2468\r\n",
      "inv.csv");
  ASSERT_TRUE(read.errors.empty()) << read.errors.front();
  ASSERT_EQ(read.inventory.rows.size(), 1u);
  const InventoryRow& row = read.inventory.rows[0];
  EXPECT_EQ(row.line, 2);
  EXPECT_EQ(row.mac, "02:00:00:00:00:0A");
  EXPECT_EQ(row.group, "Lab");
  ASSERT_EQ(row.values.size(), 3u);
  EXPECT_EQ(row.values[0].name, "Prof1_SSID");
  EXPECT_EQ(row.values[1].value, "Caf\xE9");  // Latin-1, as the phone holds it
  EXPECT_EQ(row.values[2].name, "PhoneLockPW");
  EXPECT_EQ(row.phoneBook, "books/lab.csv");
  EXPECT_EQ(row.ringList, "rings.xml");
  EXPECT_EQ(read.inventory.Find("02:00:00:00:00:0A"), &row);
  EXPECT_EQ(read.inventory.Find("02:00:00:00:00:0B"), nullptr);
}

}  // namespace
}  // namespace mivo::fleet
