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

// A phone's configuration file.
struct RenderedPhone {
  std::string text;                 // lines ended by CR LF; security settings included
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
// column NAME", "SECRETS:LINE") with the check's error text, never with its value.
// Files named by cells are relative to the inventory's folder.
RenderedPhone RenderPhone(const Inventory& inventory, const InventoryRow& row,
                          const FleetTemplates& templates);

// Renders every row: the errors of all of them, in row order.
std::vector<std::string> ValidateFleet(const Inventory& inventory, const FleetTemplates& templates);

}  // namespace mivo::fleet
