#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mivo::fleet {

// One line of configuration text and where it came from, for messages ("FILE:LINE" or
// "INV:ROW: column NAME").
struct SourcedLine {
  std::string text;
  std::string origin;
};

// The secrets file of a fleet (--secrets of validate and bench): configuration lines
// of the security list, for every phone, for the phones of a group, or for one phone:
//
//   PhoneLockPW=2468          (every phone)
//   [group Sales]             (the phones whose Group is Sales, exactly; UTF-8, or
//                              Windows-1252 in a file that is no UTF-8)
//   Prof1_KeyASCIIpassword=...
//   [02:00:00:00:58:37]       (one phone, by its MAC address)
//   Prof1_KeyASCIIpassword=...
//
// A line beginning with `#` is a comment. A phone gets the lines for every phone, then its group's,
// then its own, each overriding what came before.
class FleetSecrets {
 public:
  // Parses `text` (already read as an owner-only file); nullopt with `error` ("PATH:LINE:
  // TEXT", never a value) for a section header of another form, a line that is no
  // setting of the security list or whose value the check refuses, or a file without a
  // single setting.
  static std::optional<FleetSecrets> Parse(std::string_view text, const std::string& path,
                                           std::string& error);

  // The lines for the phone `mac` (as NormalizeMac writes it) of group `group`, in the
  // order they apply.
  std::vector<SourcedLine> LinesFor(std::string_view mac, std::string_view group) const;

  // The groups that [group NAME] sections name, in file order, each once.
  std::vector<std::string> Groups() const;

 private:
  enum class Scope { kAll, kGroup, kPhone };
  struct Line {
    Scope scope = Scope::kAll;
    std::string key;  // the group or the MAC
    SourcedLine line;
  };
  std::vector<Line> m_lines;
};

}  // namespace mivo::fleet
