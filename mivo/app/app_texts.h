/*
 * Keeps the shell's fixed texts as compile-time string_view constants, so none of them needs a
 * null terminator. Callers convert them explicitly, as QString::fromUtf8 on data() does, or fill
 * their placeholders first.
 */
#pragma once

#include <string_view>

// Every text the program's shell shows the user, spelled as the program shows it.
// Patterns keep their printf placeholders.
namespace mivo::app::texts {

inline constexpr std::string_view kAppName = "Velto 5837 Configuration Utility";
// Same text as kAppName but a separate constant.
inline constexpr std::string_view kProfileKey = "Velto 5837 Configuration Utility";
inline constexpr std::string_view kVersion = "3.0";
inline constexpr std::string_view kModelName = "Velto 5837";
inline constexpr std::string_view kAboutCaption = "About Velto 5837 Configuration Utility";
inline constexpr std::string_view kAboutLine = "Velto 5837 Configuration Utility Version";

// Status bar panes and the clock.
inline constexpr std::string_view kPaneLineStatus = "Line Status";
inline constexpr std::string_view kPaneProgressBar = "Progress Bar";
// A strftime-style pattern rather than printf: month/day/year, then 24-hour hours, minutes and
// seconds.
inline constexpr std::string_view kClockFormat = "Local Time : %m/%d/%Y   %H:%M:%S";

// Start-up.
inline constexpr std::string_view kAsyncClientFailed = "Failed to create Async Client!";

// Windows and documents.
inline constexpr std::string_view kNoFrame = "No frame defined: Menu ID = %i";
// Its placeholders come in order: a string, then an integer.
inline constexpr std::string_view kNoView = "No view defined: %s ID= %i";
inline constexpr std::string_view kWindowLimit =
    "The limit on the number of Phone Preference Window has been reached!";
inline constexpr std::string_view kSaveNewSettings = "Save new settings to configuration file?";
inline constexpr std::string_view kSaveChanges = "Save changes to configuration file?";
inline constexpr std::string_view kVerifySecurity =
    "Please verify Network Security settings before exporting.";
// With a name "a.txt" this gives "Phone Profile - a.txt *".
inline constexpr std::string_view kTitleModified = "Phone Profile - %s *";
// Ends in two spaces where kTitleModified ends in " *", so both titles have the same length for
// the same name.
inline constexpr std::string_view kTitleUnmodified = "Phone Profile - %s  ";
inline constexpr std::string_view kUntitled = "Untitled";
// Has the extension that kConfigExtension spells without its dot.
inline constexpr std::string_view kConfigDefaultName = "PhoneCNF.txt";
inline constexpr std::string_view kConfigExtension = "txt";
// Caption and pattern are separated by a bar, and the list ends with a double bar.
inline constexpr std::string_view kConfigFilter = "Configuration Files (*.txt)|*.txt||";
// An integer code kept beside the texts.
inline constexpr int kDiskFullCode = 200;

// Log history.
inline constexpr std::string_view kLogHistoryTitle = "Log History";
inline constexpr std::string_view kCurrentSettingsTitle = "Current Phone Settings";
inline constexpr std::string_view kLoginTitle = "Login";
inline constexpr std::string_view kSaveLogQuestion = "Do you want to save the Log History ?";
inline constexpr std::string_view kLogExtension = "log";
// Uses the same bar-separated layout as kConfigFilter.
inline constexpr std::string_view kLogFilter = "Phone Log Files (*.log)|*.log||";
inline constexpr std::string_view kLogNoMemory = "Insufficient memory to process the history file!";
inline constexpr std::string_view kLogCannotCreate = "Unable to create log file!";

}  // namespace mivo::app::texts
