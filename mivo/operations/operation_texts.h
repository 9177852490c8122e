#pragma once

// Texts of the operations that are not the phone's error table, in one place.

namespace mivo::operations::texts {

inline constexpr char kBootCodeOnly[] =
    "The phone runs its boot code; only a firmware upload is possible.";
inline constexpr char kNoModeConfirmation[] = "No mode confirmation from the phone.";
inline constexpr char kNoLoginConfirmation[] = "No login confirmation from the phone.";
inline constexpr char kNoIdentity[] =
    "The phone did not send its MAC address and firmware versions.";
inline constexpr char kLinkLost[] = "The connection to the phone was lost.";

// Login, logout and the administrator password.
inline constexpr char kConnectingPleaseWait[] = "Connecting to phone, please wait...";
inline constexpr char kOnLineMode[] = "On-Line Mode";
inline constexpr char kOffLineMode[] = "Off-Line Mode";
inline constexpr char kUnknownLoginError[] = "Unknown Login Error !";
inline constexpr char kLoginCaptionSuffix[] = "Login";
inline constexpr char kLogoutBusy[] = "Logout : Connection is busy please try again later...";
inline constexpr char kAdminPrivilegeNeeded[] = "Please log in with Admin privilege.";
inline constexpr char kAdminPasswordEmpty[] = "The Admin's password can not empty!";
inline constexpr char kPasswordsDoNotMatch[] = "The passwords do not match!";
inline constexpr char kAdminPasswordChanged[] =
    "The Admin's password has been successfully changed.";

}  // namespace mivo::operations::texts
