#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mivo::fleet {

// What the operator sees of one port of a bench.
struct PortView {
  std::string label;
  std::string mac;          // of the phone on it; empty while there is none
  std::string group;        // its group in the inventory (Latin-1, as the inventory holds it)
  std::string step;         // what the port does now ("waiting for a phone", "export", ...)
  int64_t stepSinceMs = 0;  // when that began (the caller's clock)
  std::string last;         // the result of the port's last phone; empty before the first

  bool operator==(const PortView&) const = default;
};

struct RunCounts {
  int done = 0;
  int failed = 0;
  int skipped = 0;
};

// The counts as the bench says them: "3 done, 1 failed, 0 skipped".
std::string CountsText(const RunCounts& counts);

// The live lines of a bench on a terminal: one per port (label, MAC, group, step, whole
// seconds in the step, the last phone's result), the columns aligned, then the counts;
// each line cut to `width` characters. Texts from the inventory and the phones are
// escaped for the terminal: no line holds a control character.
std::vector<std::string> BoardLines(const std::vector<PortView>& ports, const RunCounts& counts,
                                    int64_t nowMs, size_t width);

}  // namespace mivo::fleet
