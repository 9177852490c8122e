#pragma once

#include <span>
#include <string_view>

#include "ports/window_port.h"

// The program's commands by their identifiers, and the one table that gives each its
// menu text, status text and shortcuts. The main frame builds its QActions from it.

namespace mivo::app {

inline constexpr int kCommandStartup = 9999;  // posted once the main frame shows
inline constexpr int kCommandFileSaveAs = 32784;
inline constexpr int kCommandFileSave = 32785;
inline constexpr int kCommandFileNew = 32786;
inline constexpr int kCommandFileOpen = 32787;
inline constexpr int kCommandWizard = 32788;
inline constexpr int kCommandLogHistory = 32794;
inline constexpr int kCommandCurrentSettings = 32795;
inline constexpr int kCommandPhonePreference = 32796;
inline constexpr int kCommandChangeAdminPassword = 32799;
inline constexpr int kCommandResetFactory = 32800;
inline constexpr int kCommandEditCopy = 57634;
inline constexpr int kCommandEditCut = 57635;
inline constexpr int kCommandEditPaste = 57637;
inline constexpr int kCommandWindowCascade = 57650;
inline constexpr int kCommandWindowTile = 57651;
inline constexpr int kCommandAppAbout = 57664;
inline constexpr int kCommandAppExit = 57665;
inline constexpr int kCommandViewToolbar = 59392;
inline constexpr int kCommandViewStatusBar = 59393;
// Safe changes to a phone.
inline constexpr int kCommandCompareWithPhone = 32810;
inline constexpr int kCommandPhoneHistory = 32811;
inline constexpr int kCommandSafeChangesOptions = 32812;
// Not in the menus: panes of the frame's accelerator table.
inline constexpr int kCommandEditUndo = 57643;
inline constexpr int kCommandNextPane = 57680;
inline constexpr int kCommandPreviousPane = 57681;
using mivo::kCommandLogin;
using mivo::kCommandLogout;
using mivo::kCommandUploadFirmware;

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
const CommandInfo* FindCommand(int id);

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
