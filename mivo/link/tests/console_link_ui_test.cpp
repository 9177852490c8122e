#include "link/console_link_ui.h"

#include <gtest/gtest.h>

#include <sstream>

namespace mivo::link {
namespace {

// Texts from a peer reach the terminal with their control characters escaped, as
// everywhere in mivo-cli; line ends and tabs of the system's own messages stay.
TEST(ConsoleLinkUi, PeerTextsCannotDriveTheTerminal) {
  struct Case {
    std::string text;
    std::string shown;
  } const cases[] = {
      {"plain text", "plain text"},
      {"line\r\n\nnext\tcolumn", "line\n\nnext\tcolumn"},
      {"\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
      {std::string("nul\0in", 6), "nul\\x00in"},
      {"cr\ralone\x7f", "cr\\ralone\\x7F"},
      // C1 controls: a lone byte of an 8-bit text (0x9B is CSI), or U+009B in UTF-8.
      {"B\xfcro\x9b[2J\x80", "B\\xFCro\\x9B[2J\\x80"},
      {"utf8 \xc2\x9b[2J", "utf8 \\x9B[2J"},
      // UTF-8 characters stay whole, their continuation bytes of 0x80 to 0x9F too.
      {"Zo\xc3\xab \xc5\x91 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0",
       "Zo\xc3\xab \xc5\x91 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0"},
      // Broken or overlong sequences are no characters: their bytes count one by one.
      {"\xe2\x82 \xc0\x9b \xed\xa0\x80", "\\xE2\\x82 \\xC0\\x9B \\xED\\xA0\\x80"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    ConsoleLinkUi ui(out);
    ui.MessageBox(c.text, "", MessageIcon::kInformation);
    EXPECT_EQ(out.str(), c.shown + "\n");
  }

  std::ostringstream out;
  ConsoleLinkUi ui(out);
  ui.MessageBox("TFTP Server : \x1b[2J\n", "Warning", MessageIcon::kWarning);
  EXPECT_EQ(out.str(), "Warning: TFTP Server : \\x1B[2J\n");
}

}  // namespace
}  // namespace mivo::link
