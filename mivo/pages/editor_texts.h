#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Every text the editors' cores show the user, and the fixed words of their dialogs.
// Patterns keep their printf placeholders; Format fills them. Message texts are UTF-8.
namespace mivo::pages::texts {

// Field change check.
inline constexpr std::string_view kInvalidCharacter =
    "%s : You Input the Invalidate character : %s";

// Phone book page.
inline constexpr std::string_view kBookFull = "Phone Book Data Can Not Exceed %d !!";
inline constexpr std::string_view kNumberRequired = "Phone Number Required!";
inline constexpr std::string_view kItemSaved = "Item Saved!";
inline constexpr std::string_view kBookEmpty = "Phone Book is empty!";

// Phone book CSV file.
inline constexpr std::string_view kCannotSave = "Can not Save %s file !!";
inline constexpr std::string_view kSaveError = "Phone Book Save Error !!";
inline constexpr std::string_view kCannotOpen =
    "Can not Open %s file !!\nPlease Check the File Is Locked by Other Applications or Not.";
inline constexpr std::string_view kFileEmpty = "File is Empty !!";
inline constexpr std::string_view kFormatError =
    "File Format Error in record number %d!!\nYou may have invalid column fomat or there is no "
    "number in any of \"Office Num\" , \"Home Num\" or \"Cellphone Num\" column.";
inline constexpr std::string_view kTooManyEntries =
    "Phone Book data are over %d !! The surplus will be truncated.";
// Hints after kFormatError, each after an empty line: the layout the file was read in, or
// every layout when its first record already failed, then the limits of an entry.
inline constexpr std::string_view kCsvExpectLabelled =
    "The file is read in the phone book's own format, one entry per line:\n"
    "Name:name,O-Num:office,H-Num:home,C_Num:cellphone,eMail:e-mail";
inline constexpr std::string_view kCsvExpectHeader =
    "The file is read as a table under its first row, whose columns are: %s.";
inline constexpr std::string_view kCsvExpectPlain =
    "The file is read as rows of five values: name, office number, home number, cellphone "
    "number, e-mail address.";
inline constexpr std::string_view kCsvExpectAny =
    "A phone book file holds one of (values separated by commas):\n"
    "- lines Name:name,O-Num:office,H-Num:home,C_Num:cellphone,eMail:e-mail\n"
    "- a first row naming the columns (Name, Office, Home, Cell, Email, in any order), then "
    "rows of values\n"
    "- rows of five values: name, office number, home number, cellphone number, e-mail address";
inline constexpr std::string_view kCsvLimits =
    "Each entry needs a number. A name holds at most 20 characters, a number at most 23 of "
    "0123456789*#, an e-mail address at most 48 characters.";
inline constexpr std::string_view kCsvHeaderUnknown =
    "The first row names the columns, but \"%s\" is none of the phone book's: Name, Office, "
    "Home, Cell, Email.";
inline constexpr std::string_view kCsvHeaderTwice =
    "The first row names the %s column twice (\"%s\").";
inline constexpr std::string_view kCsvHeaderNoNumber =
    "The first row names the columns, but none of the numbers: Office, Home or Cell.";
// A record that cannot be stored as it is: refused with its reason instead of being
// changed. The character: "\"e\" (U+00E9)", or "U+0009" for a control character.
inline constexpr std::string_view kUnstorableCharacter =
    "File Format Error in record number %d!!\nIts %s holds %s, a character that the phone "
    "book cannot store.";
inline constexpr std::string_view kNotUtf8 =
    "File Format Error in record number %d!!\nThe file begins with a UTF-8 byte order mark, "
    "but this record is not UTF-8 text.";
inline constexpr std::string_view kUtf16File =
    "Can not Open %s file !!\nThe file is UTF-16 (Unicode) text. Please save it as CSV "
    "(comma delimited) or as CSV UTF-8.";
inline constexpr std::string_view kFileTooLarge =
    "Can not Open %s file !!\nThe file is too large for a phone book.";

// Phone book CSV dialogs.
inline constexpr std::string_view kCsvDefaultName = "PhoneBook.csv";
inline constexpr std::string_view kCsvFilter = "CSV Files(*.csv)";

// Labels of the fields in the invalid-character message.
inline constexpr std::string_view kNameLabel = "Name Edit";
inline constexpr std::string_view kOfficeLabel = "Office Num Edit";
inline constexpr std::string_view kHomeLabel = "Home Num Edit";
inline constexpr std::string_view kCellLabel = "Cellphone Num Edit";
inline constexpr std::string_view kEmailLabel = "Email Address Edit";
inline constexpr std::string_view kSpeedButtonLabel = "Speed Button %d Edit";
inline constexpr std::string_view kSpeedDialImportLabel = "Import from PhoneBook Edit";
inline constexpr std::string_view kProfileNameLabel = "Profile Name Edit";
inline constexpr std::string_view kSsidLabel = "SSID Edit";
inline constexpr std::string_view kHexPasswordLabel = "HEX password Edit";
inline constexpr std::string_view kAsciiPasswordLabel = "ASCII password Edit";
inline constexpr std::string_view kEapUserNameLabel = "LEAP username Edit";
inline constexpr std::string_view kEapPasswordLabel = "LEAP password Edit";
inline constexpr std::string_view kWepKeyLabel = "WEP key %d Edit";
inline constexpr std::string_view kGreetingLabel = "Greeting Msg Edit";
inline constexpr std::string_view kWelcomeLabel = "Welcome Msg Edit";
inline constexpr std::string_view kVdpIntervalLabel = "VDP Transmit Interval Edit";
inline constexpr std::string_view kVdpTtlLabel = "VDP Time To Live Edit";
inline constexpr std::string_view kRingListPathLabel = "RingList File Path Edit";
inline constexpr std::string_view kNewPasswordLabel = "New Password Edit";
inline constexpr std::string_view kVerifyPasswordLabel = "Verify New Password Edit";

// Preference window: tab captions in tab order, and its buttons.
inline constexpr std::string_view kTabNetworkProfile = "Network Profile";
inline constexpr std::string_view kTabPhoneSettings = "Phone Settings";
inline constexpr std::string_view kTabUserProfile = "User Profile";
inline constexpr std::string_view kTabPhoneLock = "Phone Lock Password";
inline constexpr std::string_view kTabPhoneBook = "Phone Book";
inline constexpr std::string_view kTabSpeedDial = "Speed Dial";

// Configuration wizard.
inline constexpr std::string_view kWizardTitle = "Data Input Wizard";
inline constexpr std::string_view kWizardNext = "&Next >";
inline constexpr std::string_view kWizardFinish = "&Finish";
inline constexpr std::string_view kWizardNoWindow =
    "Please activate a Phone Preference Window then perform the Settings Wizard.";
inline constexpr std::string_view kWizardBadPage = "Error Show Data Format!!";
inline constexpr std::string_view kMainMenuPrompt = "Select the setting type to be configured:";
inline constexpr std::string_view kProfileMenuPrompt =
    "Select the network profile setting to configure:";

// printf-style formatting of one of the patterns above with int and C-string arguments.
template <typename... Args>
std::string Format(std::string_view pattern, Args... args) {
  const std::string format(pattern);
  const int size = std::snprintf(nullptr, 0, format.c_str(), args...);
  if (size <= 0) return format;
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format.c_str(), args...);
  text.resize(static_cast<size_t>(size));
  return text;
}

}  // namespace mivo::pages::texts
