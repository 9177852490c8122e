#pragma once

#include <string_view>

#include "pages/editor_texts.h"

// The texts of the Phone Settings and Phone Lock Password tabs, of their wizard pages and
// of the ring list file. Patterns keep their printf placeholders; texts::Format fills them.
namespace mivo::pages::texts {

// Ring list file.
inline constexpr std::string_view kRingListNoMemory =
    "Insufficient memory to process the ring list file: %s";
inline constexpr std::string_view kRingListFormatError =
    "Ring list file format error: %s at line %d in \"%s\"";
inline constexpr std::string_view kRingListNotMatched =
    "The ring list Display Name and File Name is not matched in \"%s\"";
inline constexpr std::string_view kRingListPathTooLong = "Ring list filename and path is too long!";

// The two built-in tones, "Ring 1" and "Ring 2".
inline constexpr std::string_view kBuiltInRingFormat = "%s %d";
inline constexpr std::string_view kBuiltInRingWord = "Ring";

// File dialogs.
inline constexpr std::string_view kRingListDefaultName = "ringlist.xml";
inline constexpr std::string_view kRingListFilter = "Ring List Files (*.xml)";
inline constexpr std::string_view kFirmwareImageFilter = "Firmware Image Files (*.bin)";

// Phone Lock Password tab and wizard page.
inline constexpr std::string_view kPhoneLockMismatch = "The phone lock passwords do not match!";
inline constexpr std::string_view kPhoneLockBlank = "The phone lock password can not be blank!";

}  // namespace mivo::pages::texts
