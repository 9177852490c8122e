#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mivo::fleet {

struct Inventory;

// One line of configuration text and where it came from.
struct SourcedLine {
  std::string text;
  std::string origin;   // "FILE:LINE" (an inventory cell: "INV:ROW")
  std::string column;   // an inventory cell: the name of its column
  std::string section;  // a line under a section of the secrets file: its header as written

  // Where the line came from, for a message: "FILE:LINE" or "INV:ROW: column NAME".
  std::string Where() const;
  // The same for a listing: "FILE:LINE", "INV:ROW column NAME", "SECRETS:LINE [group Lab]".
  std::string Explained() const;
};

// The secrets file of a fleet (--secrets of render, validate, plan and bench):
// configuration lines of the security list, for every phone, for the phones of a group,
// or for one phone:
//
//   PhoneLockPW=2468          (every phone)
//   [group Sales]             (the phones whose Group is Sales, ignoring case; UTF-8,
//                              or Windows-1252 in a file that is no UTF-8)
//   Prof1_KeyASCIIpassword=...
//   [02:00:00:00:58:37]       (one phone, by its MAC address)
//   Prof1_KeyASCIIpassword=...
//
// A line beginning with `#` is a comment. A phone gets the lines for every phone, then its group's,
// then its own, each overriding what came before.
class FleetSecrets {
 public:
  // Parses `text` (already read as an owner-only file); nullopt with `error` ("PATH:LINE:
  // TEXT", never a value) for a section header of another form, a section given twice
  // (group names ignoring case, MAC addresses in any spelling), a setting set twice in
  // one section (names ignoring case), a line that is no setting of the security list or
  // whose value the check refuses, or a file without a single setting.
  static std::optional<FleetSecrets> Parse(std::string_view text, const std::string& path,
                                           std::string& error);

  // The lines for the phone `mac` (as NormalizeMac writes it) of group `group`, in the
  // order they apply.
  std::vector<SourcedLine> LinesFor(std::string_view mac, std::string_view group) const;

  // The groups that [group NAME] sections name, as written, in file order.
  std::vector<std::string> Groups() const;

  // Every section that matches no phone of `inventory` (its rows, refused ones included,
  // so that a row with a bad cell does not make its section look mistyped), as
  // "PATH:LINE: TEXT", in file order. Such a section is a mistyped group or MAC whose
  // phones would get the secrets for every phone instead.
  std::vector<std::string> Unmatched(const Inventory& inventory) const;

 private:
  enum class Scope { kAll, kGroup, kPhone };
  struct Section {
    Scope scope = Scope::kAll;
    std::string key;     // the group as written, or the MAC as NormalizeMac writes it
    std::string header;  // as written, trimmed
    int line = 0;
  };
  struct Line {
    size_t section = 0;  // into m_sections; 0 is the lines for every phone
    SourcedLine line;
  };
  bool Matches(const Section& section, std::string_view mac, std::string_view group) const;

  std::string m_path;
  std::vector<Section> m_sections;
  std::vector<Line> m_lines;
};

// Group names compare as the inventory's columns do: ignoring the case of ASCII letters.
bool SameGroup(std::string_view a, std::string_view b);

}  // namespace mivo::fleet
