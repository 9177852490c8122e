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
