/*
 * Turns the live state of a bench's ports into aligned terminal lines. Widths count UTF-8
 * characters by skipping continuation bytes. Column cuts or pads a text to an exact width, and Cut
 * only shortens lines that are too long. The label and group columns size themselves to their
 * widest entry, up to a cap. The group column is dropped when no port has a group. The counts line
 * closes the board.
 */
#include "fleet/bench_board.h"

#include <algorithm>

#include "text/eight_bit.h"
#include "text/terminal.h"

namespace mivo::fleet {
namespace {

// Caps on the label and group columns; the step column is always this wide.
constexpr size_t kLabelWidth = 16;
constexpr size_t kGroupWidth = 12;
constexpr size_t kStepWidth = 28;

// Characters of a UTF-8 text (bytes that do not continue a character).
size_t Width(std::string_view text) {
  // A byte of the form 10xxxxxx continues a character, so "é" (0xC3 0xA9) counts as one.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The text cut to `width` characters (a cut one ends in '~'), then padded to it.
std::string Column(std::string_view text, size_t width) {
  std::string out;
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // On the first character past `width`, the last kept character is dropped whole and '~' takes
    // its place; "Bench-A1" at width 5 gives "Benc~", exactly 5 characters.
    if (starts && ++characters > width) {
      while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80)
        out.pop_back();
      if (!out.empty()) out.pop_back();
      out += '~';
      return out;
    }
    out += text[i];
  }
  // Text that fits is padded with spaces to exactly `width` characters.
  out.append(width - characters, ' ');
  return out;
}

std::string Cut(const std::string& line, size_t width) {
  // Unlike Column, a line that fits is returned without padding.
  return Width(line) <= width ? line : Column(line, width);
}

}  // namespace

std::string CountsText(const RunCounts& counts) {
  return std::to_string(counts.done) + " done, " + std::to_string(counts.failed) + " failed, " +
         std::to_string(counts.skipped) + " skipped";
}

std::vector<std::string> BoardLines(const std::vector<PortView>& ports, const RunCounts& counts,
                                    int64_t nowMs, size_t width) {
  // The label column is at least 4 wide; the group column starts at 0, so it is left out when
  // every group is empty.
  size_t labelWidth = 4;
  size_t groupWidth = 0;
  for (const PortView& port : ports) {
    labelWidth = std::max(labelWidth, Width(text::EscapeForTerminal(port.label)));
    groupWidth =
        std::max(groupWidth, Width(text::EscapeForTerminal(text::Utf8OrLatin1(port.group))));
  }
  labelWidth = std::min(labelWidth, kLabelWidth);
  groupWidth = std::min(groupWidth, kGroupWidth);
  std::vector<std::string> lines;
  for (const PortView& port : ports) {
    // Whole seconds in the step, never negative when the clock reads earlier than the step's
    // start.
    const int64_t seconds = std::max<int64_t>(0, (nowMs - port.stepSinceMs) / 1000);
    std::string line = Column(text::EscapeForTerminal(port.label), labelWidth) + "  " +
                       Column(text::EscapeForTerminal(port.mac), 17) + "  ";
    if (groupWidth > 0) {
      line += Column(text::EscapeForTerminal(text::Utf8OrLatin1(port.group)), groupWidth) + "  ";
    }
    line += Column(text::EscapeForTerminal(port.step), kStepWidth) + " " +
            Column(std::to_string(seconds) + "s", 5);
    if (!port.last.empty())
      line += " last: " + text::EscapeForTerminal(text::Utf8OrLatin1(port.last));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(Cut(line, width));
  }
  lines.push_back(Cut(std::to_string(ports.size()) + (ports.size() == 1 ? " port; " : " ports; ") +
                          CountsText(counts),
                      width));
  return lines;
}

}  // namespace mivo::fleet
