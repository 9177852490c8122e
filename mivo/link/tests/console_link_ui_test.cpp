#include "link/console_link_ui.h"

#include <gtest/gtest.h>

#include <sstream>

namespace mivo::link {
namespace {

// Texts from a peer reach the terminal with their control characters escaped; line ends
// and tabs of the system's own messages stay.
TEST(ConsoleLinkUi, PeerTextsCannotDriveTheTerminal) {
  struct Case {
    std::string text;
    std::string shown;
  } const cases[] = {
      {"plain text", "plain text"},
      {"line\r\n\nnext\tcolumn", "line\n\nnext\tcolumn"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {std::string("nul\0in", 6), "nul\\x00in"},
      {"cr\ralone\x7f", "cr\\x0dalone\\x7f"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeForTerminal(c.text), c.shown);

  std::ostringstream out;
  ConsoleLinkUi ui(out);
  ui.MessageBox("TFTP Server : \x1b[2J\n", "Warning", MessageIcon::kWarning);
  EXPECT_EQ(out.str(), "Warning: TFTP Server : \\x1b[2J\n");
}

}  // namespace
}  // namespace mivo::link
