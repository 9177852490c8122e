/*
 * Checks the bench's text board. Each port gets one line whose columns are padded to the widest
 * entry plus two blanks, counted in characters: "Lab" takes six columns beside the four-letter
 * Latin-1 group, which is five bytes once written as UTF-8. A phone's and the inventory's text is
 * escaped, and the board ends in a count line.
 */
#include "fleet/bench_board.h"

#include <gtest/gtest.h>

namespace mivo::fleet {
namespace {

TEST(BenchBoardTest, OneAlignedLinePerPortThenTheCounts) {
  const std::vector<PortView> ports = {
      {"1-1.2", "02:00:00:00:00:01", "Lab", "export", 1000, "provisioned 02:00:00:00:00:07"},
      {"usb10", "", "", "waiting for a phone", 9500, ""},
      // Texts of a phone and of the inventory reach the terminal escaped.
      {"hub\x1b[2J", "02:00:00:00:00:03", "Caf\xE9", "read-back", 0,
       "failed at read-back: rejected Prof1_SSID=\"\x07\""},
  };
  // Elapsed time is the current 12400 ms less each port's start, in whole seconds rounded down:
  // 11400 ms shows 11s and 2900 ms shows 2s.
  const std::vector<std::string> lines = BoardLines(ports, {3, 1, 2}, 12400, 200);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "1-1.2       02:00:00:00:00:01  Lab   export                       11s   "
                       "last: provisioned 02:00:00:00:00:07",
                       "usb10                                waiting for a phone          2s",
                       "hub\\x1B[2J  02:00:00:00:00:03  Caf\xC3\xA9  read-back                    "
                       "12s   last: failed at read-back: rejected Prof1_SSID=\"\\x07\"",
                       "3 ports; 3 done, 1 failed, 2 skipped",
                   }));
  // At a width of 30, a longer line keeps 29 characters and ends in "~". Empty counts read as 0.
  const std::vector<std::string> narrow = BoardLines(ports, {}, 12400, 30);
  EXPECT_EQ(narrow[0], "1-1.2       02:00:00:00:00:01~");
  EXPECT_EQ(narrow[3], "3 ports; 0 done, 0 failed, 0 ~");
}

}  // namespace
}  // namespace mivo::fleet
