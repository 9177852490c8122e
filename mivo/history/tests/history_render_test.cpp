/*
 * Checks the plain-text tables drawn for revisions and for audit rows. Each column is padded to
 * its widest cell plus two spaces, a missing value is shown as -, changed names are joined by
 * commas, and an empty list of revisions draws nothing, not even a header.
 */
#include "history/history_render.h"

#include <gtest/gtest.h>

namespace mivo::history {
namespace {

TEST(HistoryRender, TablesAlignTheirColumnsAndEscapeStoredTexts) {
  const std::vector<RevisionInfo> revisions = {
      {"02:00:00:00:58:37",
       1,
       {"2024-05-01T10:00:00Z", "admin", "pc"},
       "backup",
       "ok",
       "P006.1.20",
       std::nullopt,
       ""},
      {"02:00:00:00:58:37",
       12,
       {"2024-05-01T10:01:00Z", "J\xC3\xB6rg", "bench\x1B[2J"},
       "export",
       "read-back differs",
       "P006.1.21",
       3,
       ""},
  };
  // Widths count characters, not bytes, and are measured after escaping. The user name with a
  // two-byte letter is 4 characters wide, so 3 spaces fill USER's 7. The host's escape byte is
  // written out as the four characters \x1B, which makes the host 12 wide and HOST 14.
  EXPECT_EQ(RenderRevisionsText(revisions),
            "N   TIME (UTC)            OPERATION  RESULT             USER   HOST          "
            "FIRMWARE   BENCH RUN\n"
            "1   2024-05-01T10:00:00Z  backup     ok                 admin  pc            "
            "P006.1.20  -\n"
            "12  2024-05-01T10:01:00Z  export     read-back differs  J\xC3\xB6rg   "
            "bench\\x1B[2J  P006.1.21  3\n");
  EXPECT_EQ(RenderRevisionsText({}), "");
  // The audit row with no MAC and no changed names shows - in both of those columns.
  EXPECT_EQ(RenderAuditText(
                {{1, {"2024-05-01T10:00:00Z", "admin", "pc"}, "", "admin-password", "ok", {}, ""},
                 {2,
                  {"2024-05-01T10:00:01Z", "admin", "pc"},
                  "02:00:00:00:58:37",
                  "export",
                  "ok",
                  {"Prof1_SSID", "VDP"},
                  ""}}),
            "TIME (UTC)            MAC                OPERATION       RESULT  USER   HOST  "
            "CHANGED\n"
            "2024-05-01T10:00:00Z  -                  admin-password  ok      admin  pc    -\n"
            "2024-05-01T10:00:01Z  02:00:00:00:58:37  export          ok      admin  pc    "
            "Prof1_SSID,VDP\n");
}

}  // namespace
}  // namespace mivo::history
