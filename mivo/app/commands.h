#pragma once

#include <span>
#include <string_view>

#include "ports/command_ids.h"

// The one table that gives each command (its id in ports/command_ids.h) its menu text,
// status text and shortcuts, and the menus and toolbar that hold them. The main frame
// builds its QActions from it.

namespace mivo::app {

enum class CommandIcon {
  kNone,
  kNew,
  kOpen,
  kSave,
  kCut,
  kCopy,
  kPaste,
  kWizard,
  kLogin,
  kLogout,
  kUpload,
  kAbout
};

struct CommandInfo {
  int id;
  std::string_view menuText;    // "&New\tCtrl+N": after the tab, the shortcut shown
  std::string_view statusText;  // "prompt\ntool tip" of the string table
  std::string_view shortcuts;   // Qt key sequences separated by "; "
  CommandIcon icon;
  bool checkable;
};

// Every command in the order of the menus.
std::span<const CommandInfo> CommandTable();

// Top-level menus and their commands; 0 stands for a separator, kRecentFilesSlot for the
// recent file entries.
inline constexpr int kRecentFilesSlot = -1;
struct MenuInfo {
  std::string_view title;
  std::span<const int> commands;
};
std::span<const MenuInfo> MenuTable();
std::span<const int> ToolbarTable();

}  // namespace mivo::app
