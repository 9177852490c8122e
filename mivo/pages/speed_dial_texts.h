#pragma once

#include <string_view>

// The words of the Speed Dial tab, its picker window and the wizard's speed dial page. The
// field labels of the invalid-character message are with the other labels in
// editor_texts.h; "Phone Book is empty!" is the phone book's own text there too.
namespace mivo::pages::texts {

// The import button: its caption without a selected key, the caption with key %d (2..9),
// and its tooltips on the tab and on the wizard's page.
inline constexpr std::string_view kSpeedDialImport = "Import from Phone Book";
inline constexpr std::string_view kSpeedDialSetKey = "Set Speed Dial %d Phone Number";
inline constexpr std::string_view kSpeedDialImportTip =
    "Please first move your cursor on a dail number column, then click this button";
inline constexpr std::string_view kWizardSpeedDialImportTip =
    "Please first move your cursor on a dail number column, then click......";

// The labels of the wizard page's fields, with the key (the tab's labels are the keys).
inline constexpr std::string_view kWizardSpeedDialLabel = "Speed  Dial %d :";

inline constexpr std::string_view kSpeedDialNoKey = "Please select a Speed Dial number.";
inline constexpr std::string_view kSpeedDialReceiveError = "Rcv Error , please Try again !!";

// The picker window: its caption, its columns, the message for a click outside the number
// columns and the confirmation with the entry's name and the number.
inline constexpr std::string_view kPickerTitle = "Select Speed Dial Num";
inline constexpr std::string_view kPickerName = "Name";
inline constexpr std::string_view kPickerOffice = "Office Number";
inline constexpr std::string_view kPickerHome = "Home Number";
inline constexpr std::string_view kPickerCell = "Cell Number";
inline constexpr std::string_view kPickerNumberColumns =
    "Please Click Any Item of \"Office Number\" , \"Home Number\", or \"Cell Number\"";
inline constexpr std::string_view kPickerConfirm =
    "Do you want to add Name : %s , Num : %s to Speed Dial ?";

}  // namespace mivo::pages::texts
