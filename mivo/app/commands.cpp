/*
 * Holds the constant tables from which the main frame builds its actions, menus and toolbar.
 * kCommands gives each command id its menu text, status text, shortcut list, icon and checkable
 * flag. The menu and toolbar arrays refer to commands only by id, with 0 for a separator and
 * kRecentFilesSlot for the place of the recent files. Each table is a constexpr array handed out
 * as a span, so callers read it without copying and it lives for the whole run.
 */
#include "app/commands.h"

#include <array>

namespace mivo::app {
namespace {

using enum CommandIcon;

// The text after the tab in menuText is only what the menu shows. The actual key bindings come
// from the shortcuts field, which may list several sequences, as "Ctrl+X; Shift+Del" does for Cut.
// The five View entries are the only checkable ones. The last three entries have empty menu text
// and appear in no menu array, so their shortcuts are their only way in.
constexpr std::array kCommands = {
    CommandInfo{kCommandFileNew, "&New\tCtrl+N", "New Phone Preference Window\nNew", "Ctrl+N", kNew,
                false},
    CommandInfo{kCommandFileOpen, "&Open...\tCtrl+O", "Load settings from user's disk\nOpen",
                "Ctrl+O", kOpen, false},
    CommandInfo{kCommandFileSave, "&Save\tCtrl+S", "Save current settings\nSave", "Ctrl+S", kSave,
                false},
    CommandInfo{kCommandFileSaveAs, "Save &As...",
                "Save current settings with different filename\nSave As", "", kNone, false},
    CommandInfo{kCommandAppExit, "E&xit", "Quit the application; prompts to save log history\nExit",
                "", kNone, false},
    CommandInfo{kCommandEditCut, "Cu&t\tCtrl+X", "Cut the selection to the clipboard\nCut",
                "Ctrl+X; Shift+Del", kCut, false},
    CommandInfo{kCommandEditCopy, "&Copy\tCtrl+C", "Copy the selection to the clipboard\nCopy",
                "Ctrl+C; Ctrl+Ins", kCopy, false},
    CommandInfo{kCommandEditPaste, "&Paste\tCtrl+V", "Insert the clipboard contents\nPaste",
                "Ctrl+V; Shift+Ins", kPaste, false},
    CommandInfo{kCommandWizard, "Configuration &Wizard\tCtrl+W", "Data input wizard\nWizard",
                "Ctrl+W", kWizard, false},
    CommandInfo{kCommandChangeAdminPassword, "Change &Admin Password",
                "Change Administrator Password\nChang Admin Password", "", kNone, false},
    CommandInfo{kCommandSafeChangesOptions, "Safe Changes &Options...",
                "Backup, read-back and security question of exports\nSafe Changes Options", "",
                kNone, false},
    CommandInfo{kCommandCurrentSettings, "Current Phone Settings",
                "Show or hide the phone's current settings\nCurrent Phone Settings", "", kNone,
                true},
    CommandInfo{kCommandLogHistory, "&Log History", "Show or hide the log history\nLog History", "",
                kNone, true},
    CommandInfo{kCommandPhoneHistory, "Phone &History",
                "Show or hide the history of the phones' settings\nPhone History", "", kNone, true},
    CommandInfo{kCommandViewToolbar, "&Toolbar", "Show or hide the toolbar\nToggle ToolBar", "",
                kNone, true},
    CommandInfo{kCommandViewStatusBar, "&Status Bar",
                "Show or hide the status bar\nToggle StatusBar", "", kNone, true},
    CommandInfo{kCommandLogin, "Log&in", "Login Phone\nLogin", "", kLogin, false},
    CommandInfo{kCommandLogout, "Log&out", "Logout Phone\nLogout", "", kLogout, false},
    CommandInfo{kCommandUploadFirmware, "&Upload Firmware Image",
                "Upload firmware image to phone\nUpload Firmware Image", "", kUpload, false},
    CommandInfo{kCommandResetFactory, "&Reset To Factory Default",
                "Reset to factory default\nRest To Factory Default", "", kNone, false},
    CommandInfo{kCommandCompareWithPhone, "Compare with &Phone",
                "Show what an export of the active window would change on the phone\nCompare "
                "with Phone",
                "", kNone, false},
    CommandInfo{kCommandWindowCascade, "&Cascade",
                "Arrange windows so they overlap\nCascade Windows", "", kNone, false},
    CommandInfo{kCommandWindowTile, "&Tile",
                "Arrange windows as non-overlapping tiles\nTile Windows", "", kNone, false},
    CommandInfo{kCommandAppAbout, "&About",
                "Display program information, version number and copyright\nAbout", "", kAbout,
                false},
    CommandInfo{kCommandEditUndo, "", "Undo the last action\nUndo", "Ctrl+Z; Alt+Backspace", kNone,
                false},
    CommandInfo{kCommandNextPane, "", "Switch to the next window pane\nNext Pane", "F6", kNone,
                false},
    CommandInfo{kCommandPreviousPane, "", "Switch back to the previous window pane\nPrevious Pane",
                "Shift+F6", kNone, false},
};

// The recent file entries sit between the separator and Exit.
constexpr std::array kFileMenu = {
    kCommandFileNew,  kCommandFileOpen, kCommandFileSave, kCommandFileSaveAs, 0,
    kRecentFilesSlot, kCommandAppExit};
// Separators split the clipboard commands from the wizard and password commands, and those from
// the options.
constexpr std::array kEditMenu = {kCommandEditCut,
                                  kCommandEditCopy,
                                  kCommandEditPaste,
                                  0,
                                  kCommandWizard,
                                  kCommandChangeAdminPassword,
                                  0,
                                  kCommandSafeChangesOptions};
constexpr std::array kViewMenu = {kCommandCurrentSettings, kCommandLogHistory,
                                  kCommandPhoneHistory,    0,
                                  kCommandViewToolbar,     kCommandViewStatusBar};
// Separators split logging in and out, the commands that change the phone, and the comparison.
constexpr std::array kConnectionMenu = {kCommandLogin,           kCommandLogout,       0,
                                        kCommandUploadFirmware,  kCommandResetFactory, 0,
                                        kCommandCompareWithPhone};
constexpr std::array kWindowMenu = {kCommandWindowCascade, kCommandWindowTile};
constexpr std::array kHelpMenu = {kCommandAppAbout};

// Each title marks its mnemonic letter with &. The menus are listed from File to Help.
constexpr std::array kMenus = {
    MenuInfo{"&File", kFileMenu},     MenuInfo{"&Edit", kEditMenu},
    MenuInfo{"&View", kViewMenu},     MenuInfo{"&Connection", kConnectionMenu},
    MenuInfo{"&Window", kWindowMenu}, MenuInfo{"&Help", kHelpMenu},
};

// The toolbar holds 11 commands in four groups, divided by three separators. Every one of them has
// an icon other than kNone in kCommands, and together they use each of the 11 drawn icons once.
constexpr std::array kToolbar = {kCommandFileNew,
                                 kCommandFileOpen,
                                 kCommandFileSave,
                                 0,
                                 kCommandEditCut,
                                 kCommandEditCopy,
                                 kCommandEditPaste,
                                 kCommandWizard,
                                 0,
                                 kCommandLogin,
                                 kCommandLogout,
                                 kCommandUploadFirmware,
                                 0,
                                 kCommandAppAbout};

}  // namespace

// The span views the static array directly, so it stays valid for the whole run.
std::span<const CommandInfo> CommandTable() { return kCommands; }

std::span<const MenuInfo> MenuTable() { return kMenus; }
std::span<const int> ToolbarTable() { return kToolbar; }

}  // namespace mivo::app
