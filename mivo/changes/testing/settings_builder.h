#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "changes/settings_text.h"
#include "settings/phone_settings.h"

namespace mivo::changes {

// A set built from configuration lines on top of the defaults (or of `base`), as the
// phone would hold it after receiving them.
inline PhoneSettings Settings(std::string_view lines, const PhoneSettings& base = {}) {
  PhoneSettings settings = base;
  ApplyConfigurationText(settings, lines);
  return settings;
}

// `text` with its first `from` replaced by `to`: a written document spoiled in one place.
inline std::string Spoiled(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "not in the text: " << from;
    return text;
  }
  return text.replace(at, from.size(), to);
}

// A phone set up the way the users met the fault: profile 1 on WPA (AKM) with an
// ASCII key, profile 2 on WEP, a phone book of two entries.
inline constexpr std::string_view kSecuredPhone =
    "Prof1_Authentication=AKM\r\nProf1_PresharedKey=ASCII\r\n"
    "Prof1_KeyASCIIpassword=correct horse\r\n"
    "Prof2_Authentication=SharedKey\r\nProf2_WEPkey1=0123456789\r\n"
    "Prof2_WEPkey1_EncryptionBit=64\r\n"
    "PhBook_Count=2\r\n"
    "PhBook_Name=Ann\r\nPhBook_OfficeNum=100\r\nPhBook_HomeNum=\r\nPhBook_CellNum=\r\n"
    "PhBook_EmailAddr=ann@example.org\r\n"
    "PhBook_Name=Bob\r\nPhBook_OfficeNum=200\r\nPhBook_HomeNum=201\r\nPhBook_CellNum=\r\n"
    "PhBook_EmailAddr=\r\n";

}  // namespace mivo::changes
