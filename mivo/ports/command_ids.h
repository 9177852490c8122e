#pragma once

// Every command identifier of mivo: the menu and accelerator commands, the child windows
// (a window carries the command that opens it) and the messages posted to windows. The
// cores name windows by these numbers when they open or notify them; the program gives
// each menu command its texts in app/commands.cpp and its handler and enabling rule in
// app/frame_commands.cpp.

namespace mivo {

// File menu.
inline constexpr int kCommandFileNew = 32786;
inline constexpr int kCommandFileOpen = 32787;
inline constexpr int kCommandFileSave = 32785;
inline constexpr int kCommandFileSaveAs = 32784;
inline constexpr int kCommandAppExit = 57665;

// Edit menu; Undo only from the keyboard.
inline constexpr int kCommandEditCut = 57635;
inline constexpr int kCommandEditCopy = 57634;
inline constexpr int kCommandEditPaste = 57637;
inline constexpr int kCommandEditUndo = 57643;
inline constexpr int kCommandWizard = 32788;
inline constexpr int kCommandChangeAdminPassword = 32799;
inline constexpr int kCommandSafeChangesOptions = 32812;

// View menu: the three toggled windows and the two bars.
inline constexpr int kCommandCurrentSettings = 32795;
inline constexpr int kCommandLogHistory = 32794;
inline constexpr int kCommandPhoneHistory = 32811;
inline constexpr int kCommandViewToolbar = 59392;
inline constexpr int kCommandViewStatusBar = 59393;

// Connection menu; Login, Logout and Upload Firmware Image are also their windows.
inline constexpr int kCommandLogin = 32772;
inline constexpr int kCommandLogout = 32773;
inline constexpr int kCommandUploadFirmware = 32774;
inline constexpr int kCommandResetFactory = 32800;
inline constexpr int kCommandCompareWithPhone = 32810;

// Window and Help menus; the two pane commands only from the keyboard (F6, Shift+F6).
inline constexpr int kCommandWindowCascade = 57650;
inline constexpr int kCommandWindowTile = 57651;
inline constexpr int kCommandNextPane = 57680;
inline constexpr int kCommandPreviousPane = 57681;
inline constexpr int kCommandAppAbout = 57664;

// The phone preference window has two numbers. 32796 is the command New, Open and the
// wizard open it with: every preference window carries it, so the window list counts
// and finds preference windows by it and the enabling rules look for it. 32780 is the
// number the export and import ask CheckPhoneReady with when the phone starts a transfer
// of the settings file. No window carries 32780, so it never equals the active window's
// command and in the busy states (BootCodeMode aside) that check refuses in silence: a
// transfer the phone starts is never answered with "Phone Status : Connection is busy
// please try again later...".
inline constexpr int kCommandPhonePreference = 32796;
inline constexpr int kCommandPreference = 32780;

// Posted to the firmware upload windows when the link goes off-line (WM_USER + 1005).
inline constexpr int kMessageFirmwareReset = 2029;

}  // namespace mivo
