#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/fleet_secrets.h"
#include "fleet/inventory.h"

namespace mivo {
class PhoneSettings;
}

namespace mivo::fleet {

// Reads a whole file; nullopt when it cannot be read. Tests give files from memory.
using FileSource = std::function<std::optional<std::string>(const std::string& path)>;

// Files from disk: regular files only (a FIFO or device is never waited for), each read
// up to `maxSize` + 1 bytes, so that a larger file costs no more memory than that and its
// reader refuses it by its size (the inventory, a phone book file, a template that would
// not fit into a configuration file) without taking it in whole.
FileSource DiskFiles(std::size_t maxSize = kMaxInventorySize);

// What a phone's configuration file is made of: the base template (a configuration
// file), the folder of the group templates (DIR/GROUP.txt: only the lines a group
// changes), and the secrets of the fleet.
struct FleetTemplates {
  std::string basePath;
  std::string baseText;
  std::string groupDir;  // empty: no group templates
  const FleetSecrets* secrets = nullptr;
  FileSource files = DiskFiles();
};

// A line of a lower layer that a line of a higher layer replaced.
struct Replacement {
  std::string name;  // the setting, as the replacing line writes it; "phone book" for its lines
  SourcedLine by;
  SourcedLine replaced;
};

// A phone's configuration file.
struct RenderedPhone {
  std::string text;                       // lines ended by CR LF; security settings included
  std::vector<SourcedLine> lines;         // the lines of `text`, each with its origin
  std::vector<Replacement> replacements;  // in the order the layers were laid
  std::vector<std::string> errors;  // as ReadInventory gives them; `text` unusable unless empty
};

// Renders the file of the inventory's `row`, in layers, each line of a later layer
// replacing the lines of the same setting (names ignoring case) where they stood, else
// added at the end: the base template, the row's group template, the row's setting
// cells, LocalRingListFilename for its RingList file, its PhoneBook file's entries
// (PhBook_Count and the records, replacing those of the templates), then the secrets
// for the phone. The result is checked as the export check checks a file (every line,
// the phone book records against PhBook_Count, the size of the settings buffer); a bad
// line is reported where it came from ("BASE:LINE", "DIR/GROUP.txt:LINE", "INV:ROW:
// column NAME", "SECRETS:LINE") with the check's error text, never with its value. Then
// the files the phone's settings name are checked as an export checks them before it
// asks anything (operations::CheckNamedFiles: the ring tone in the ring list and on
// disk, the firmware image), and the RingList and PhoneBook files must be readable. Files
// named by cells are relative to the inventory's folder. With `document`, it receives the
// settings of a document opened from the rendered file (committed, the phone book and
// speed dials in step): what a bench exports; unusable unless `errors` is empty.
RenderedPhone RenderPhone(const Inventory& inventory, const InventoryRow& row,
                          const FleetTemplates& templates, PhoneSettings* document = nullptr);

// Every file a render of the inventory's rows reads: the base template, the group
// templates of the groups its rows name, and the phone book and ring list files of its
// cells (as RenderPhone finds them), each once.
std::vector<std::string> RenderInputs(const Inventory& inventory, const FleetTemplates& templates);

// The lines of group templates that every phone of their group replaces with a line of a
// higher layer (its own cell, its PhoneBook file, the secrets file): a change of such a
// line reaches no phone. Add every phone of a group, or the group's notes are wrong.
class GroupLineNotes {
 public:
  explicit GroupLineNotes(const FleetTemplates& templates) : m_templates(templates) {}

  void Add(const InventoryRow& row, const RenderedPhone& rendered);
  // Once per line ("DIR/GROUP.txt:LINE: note: ..."), in the order first met; a group's
  // phone book lines once for all of them.
  std::vector<std::string> Notes() const;

 private:
  struct Line {
    int order = 0;
    int phones = 0;
    Replacement replacement;  // the first phone's
  };
  struct Group {
    int phones = 0;
    std::map<std::string, Line> lines;
  };
  const FleetTemplates& m_templates;
  std::map<std::string, Group> m_groups;
  int m_order = 0;
};

// What validate finds.
struct FleetCheck {
  // Every section of the secrets file that matches no phone, then every row's errors,
  // in row order.
  std::vector<std::string> errors;
  // GroupLineNotes of every phone.
  std::vector<std::string> notes;
};

// Renders every row and checks the secrets' sections against the inventory.
FleetCheck ValidateFleet(const Inventory& inventory, const FleetTemplates& templates);

}  // namespace mivo::fleet
