#pragma once

#include <string_view>

// Texts of the operations that are not the phone's error table, in one place.

namespace mivo::operations::texts {

inline constexpr char kBootCodeOnly[] =
    "The phone runs its boot code; only a firmware upload is possible.";
inline constexpr char kNoModeConfirmation[] = "No mode confirmation from the phone.";
inline constexpr char kNoLoginConfirmation[] = "No login confirmation from the phone.";
inline constexpr char kNoIdentity[] =
    "The phone did not send its MAC address and firmware versions.";
inline constexpr char kLinkLost[] = "The connection to the phone was lost.";

inline constexpr std::string_view kModelName = "Velto 5837";

// Export and import.
inline constexpr std::string_view kPathTooLong = "Configuration filename and path is too long!";
inline constexpr std::string_view kPhoneBookEmpty =
    "PhoneBook is EMPTY!Export will delete all existent entries in phone.\nDo you want to "
    "continue?";
inline constexpr std::string_view kSaveBeforeExport =
    "Before exporting settings to phone, please save settings to the configuration file.\n\n"
    "Continue ?";
inline constexpr std::string_view kRebootQuestion = "The %s phone needs to be rebooted %s%s";
inline constexpr std::string_view kRebootForImage =
    "\nto complete the process of uploading Firmware Image.";
inline constexpr std::string_view kContinue = "\n\nContinue ?";
// A ring tone file that the ring list of the settings does not name, and a file named by
// settings that an import took from the phone.
inline constexpr std::string_view kRingToneNotListed =
    "Ring tone file \"%s\" is not in the ring list file \"%s\" !\n\nPlease choose the ring "
    "tone again from a ring list file.";
inline constexpr std::string_view kSendFileFromPhone =
    "The settings imported from the phone name the file \"%s\" for the phone to read.\n\n"
    "Continue ?";
inline constexpr std::string_view kUploadSucceeded = "Upload succeeded !";
inline constexpr std::string_view kUnknownUploadError = "Unknown Upload Error !";
inline constexpr std::string_view kImportFinished = "Import settings is finished.";
inline constexpr std::string_view kUnknownImportError = "Unknown Import Error !";
inline constexpr std::string_view kUploadCaption = "Upload";
inline constexpr std::string_view kImportCaption = "Import";
// The security settings did not fit into the settings buffer beside the file's text.
inline constexpr std::string_view kSecurityDoesNotFit =
    "Configuration file size exceeds the internal buffer (%dKBytes) !";

// An operation waiting for the phone's confirmation: told once the phone has been silent
// for a while (filled with the limit in seconds and "export", "import" or "firmware
// upload"; the limit comes first, the status bar's pane may cut the end), given up at the
// limit (the name, then the seconds).
inline constexpr std::string_view kConfirmationLate =
    "%d s at most: waiting for the phone's %s confirmation...";
inline constexpr std::string_view kNoConfirmation =
    "No response from phone! The %s was not confirmed within %d seconds.";
inline constexpr char kExportWhat[] = "export";
inline constexpr char kImportWhat[] = "import";
inline constexpr char kFirmwareWhat[] = "firmware upload";

// Texts that go into a request line to the phone; a control character in one (a line
// break) would start a request of its own.
inline constexpr std::string_view kPasswordHasControlCharacter =
    "The password can not contain control characters (line breaks, tabs)!";
inline constexpr std::string_view kPathHasControlCharacter =
    "Configuration filename and path can not contain control characters!";
inline constexpr std::string_view kImagePathHasControlCharacter =
    "Firmware image filename and path can not contain control characters!";

// The guarded export.
inline constexpr std::string_view kNotImported = "The phone's settings could not be imported.";
inline constexpr std::string_view kOtherPhone =
    "this is the phone %s, not %s, for which the export was prepared";
inline constexpr std::string_view kPlanNamesNoPhone =
    "the plan names no phone, so it could be any phone's";
inline constexpr std::string_view kNoDigestKey =
    "without the history, the digest of the phone's settings cannot be checked";
inline constexpr std::string_view kPhoneDrifted =
    "the phone's settings changed since the plan was made";
inline constexpr std::string_view kChangesDrifted =
    "the export would now make other changes than the plan shows";

// Change Phone.
inline constexpr std::string_view kAdminPrivilegeNeeded = "Please log in with Admin privilege.";
inline constexpr std::string_view kUnplugForNextPhone =
    "Please unplug USB cable and connect to another phone.";

// Firmware upload and factory reset.
inline constexpr std::string_view kBootCodeMode =
    "[ Boot Code Mode ] : \n\nPlease upload firmware image first!";
inline constexpr std::string_view kFirmwareStatus = "Status : %d%c   %s";
inline constexpr std::string_view kFirmwareTransferPhase = "(Upload Firmware Image)";
inline constexpr std::string_view kFirmwareWritePhase = "Status : %d%c   (Write Firmware Image)";
inline constexpr std::string_view kFirmwareWritten = "Status : 100%   (Write Firmware Image)";
inline constexpr std::string_view kUnknownFirmwareError = "Unknown Upload Firmware Image Error !";
inline constexpr std::string_view kFirmwareCaption = "Upload Firmware Image";
inline constexpr std::string_view kPowerDownQuestion = "The %s phone needs to power down %s%s";
inline constexpr std::string_view kPowerDownForReset =
    "\nto complete the process of resetting with factory default values.";
// The phone took the reset: it closes the connection as it powers down.
inline constexpr std::string_view kResettingPowersDown =
    "The %s phone is resetting with factory default values and powering down...";

// Current phone settings.
inline constexpr std::string_view kNoImportData = "Have no Import Data!!\n";
inline constexpr std::string_view kUtilityVersion = "3.0";
// Login, logout and the administrator password.
inline constexpr char kConnectingPleaseWait[] = "Connecting to phone, please wait...";
inline constexpr char kOnLineMode[] = "On-Line Mode";
inline constexpr char kOffLineMode[] = "Off-Line Mode";
inline constexpr char kUnknownLoginError[] = "Unknown Login Error !";
inline constexpr char kLoginCaptionSuffix[] = "Login";
inline constexpr char kLogoutBusy[] = "Logout : Connection is busy please try again later...";
inline constexpr char kAdminPasswordEmpty[] = "The Admin's password can not empty!";
inline constexpr char kPasswordsDoNotMatch[] = "The passwords do not match!";
inline constexpr char kAdminPasswordChanged[] =
    "The Admin's password has been successfully changed.";

}  // namespace mivo::operations::texts
