/*
 * Checks a document's network-profile and phone-setting working values, stopping at the first
 * broken rule and reporting it through the message port. The profile check chains four helpers
 * with &&, so a later rule runs only when the earlier ones passed. Each helper walks the four
 * profiles in order and leaves through Fail, which shows the box and yields false. The
 * firmware-file check stands alone and is also called by the phone-settings check when the upgrade
 * switch is Enable.
 */
#include "settings/settings_validation.h"

#include <algorithm>

#include "ports/message_port.h"
#include "settings/phone_settings.h"
#include "settings/regular_file.h"
#include "settings/settings_messages.h"
#include "text/ascii.h"

namespace mivo {
namespace {

constexpr int kAuthSharedKey = 1;
constexpr int kAuthLeap = 2;
constexpr int kAuthAkm = 3;
constexpr int kEncryptionNone = 0;
constexpr int kEncryption64 = 1;
constexpr int kEncryption128 = 2;
constexpr int kPresharedHex = 0;
constexpr int kSsidSpecify = 1;
constexpr int kEnable = 1;
constexpr int kProfiles = 4;

// Shows the text and returns false, so a check can end with return Fail(...). MessageIcon::kNone
// also drops the caption, which gives the plain boxes the VDP range checks use.
bool Fail(MessagePort& ui, const std::string& text, MessageIcon icon = MessageIcon::kWarning) {
  ui.MessageBox(text, icon == MessageIcon::kNone ? std::string_view() : kWarningCaption, icon);
  return false;
}

bool CheckProfileNames(const PhoneSettings& s, MessagePort& ui) {
  for (int n = 0; n < kProfiles; ++n) {
    const std::string_view name = s.WorkingText(ProfileRow(n, kPosName));
    // Messages number profiles from 1, hence n + 1. An empty name fails before the duplicate test,
    // and each name is compared only with earlier ones, so the first repeat found is reported.
    if (name.empty()) return Fail(ui, messages::Format(messages::kProfileNameEmpty, n + 1));
    for (int earlier = 0; earlier < n; ++earlier) {
      if (s.WorkingText(ProfileRow(earlier, kPosName)) == name) {
        return Fail(ui, std::string(messages::kProfileNameDuplicate));
      }
    }
  }
  return true;
}

bool CheckSsids(const PhoneSettings& s, MessagePort& ui) {
  for (int n = 0; n < kProfiles; ++n) {
    if (s.WorkingNumber(ProfileRow(n, kPosSsidType)) == kSsidSpecify &&
        s.WorkingText(ProfileRow(n, kPosSsid)).empty()) {
      return Fail(ui, messages::Format(messages::kSsidEmpty, n + 1));
    }
  }
  return true;
}

bool CheckWepKeys(const PhoneSettings& s, MessagePort& ui) {
  for (int n = 0; n < kProfiles; ++n) {
    const int auth = s.WorkingNumber(ProfileRow(n, kPosAuthentication));
    const int k = s.WorkingNumber(ProfileRow(n, kPosWepKeyIdx));
    // The key index is 1..4 in any checked file; an index outside has no key, so it
    // counts as a key without encryption.
    const int bit = (k >= 1 && k <= 4)
                        ? s.WorkingNumber(ProfileRow(n, kPosWepKey1EncryptionBit + k - 1))
                        : kEncryptionNone;
    // Shared key needs the selected key to have an encryption bit, while LEAP and AKM need it to
    // have none. The message shows k as stored, even when it lies outside 1..4.
    const bool missing = (auth == kAuthSharedKey && bit == kEncryptionNone) ||
                         ((auth == kAuthLeap || auth == kAuthAkm) && bit != kEncryptionNone);
    if (missing) return Fail(ui, messages::Format(messages::kWepKeyMissing, n + 1, k));
    // All four keys are length-checked, not only the selected one: a 64-bit key must be 10
    // characters and a 128-bit key 26. A key with any other bit is not measured.
    for (int j = 1; j <= 4; ++j) {
      const int keyBit = s.WorkingNumber(ProfileRow(n, kPosWepKey1EncryptionBit + j - 1));
      const size_t length = s.WorkingText(ProfileRow(n, kPosWepKey1 + j - 1)).size();
      int wanted = 0;
      if (keyBit == kEncryption64) wanted = 10;
      if (keyBit == kEncryption128) wanted = 26;
      if (wanted != 0 && length != static_cast<size_t>(wanted)) {
        return Fail(ui, messages::Format(messages::kWepKeyLength, n + 1, j, wanted));
      }
    }
  }
  return true;
}

bool CheckPresharedKeys(const PhoneSettings& s, MessagePort& ui) {
  for (int n = 0; n < kProfiles; ++n) {
    const bool akm = s.WorkingNumber(ProfileRow(n, kPosAuthentication)) == kAuthAkm;
    // The pre-shared key format decides which of the two password rows is checked; the other row
    // is not looked at. An empty password passes whatever the authentication type.
    if (s.WorkingNumber(ProfileRow(n, kPosPresharedKey)) == kPresharedHex) {
      const std::string_view key = s.WorkingText(ProfileRow(n, kPosKeyHexPassword));
      if (key.empty()) continue;
      if (!akm) return Fail(ui, messages::Format(messages::kHexNotEmpty, n + 1));
      // Exactly 64 hex digits of either case are required; for example, 63 digits, or 64 with one
      // 'G', fail.
      const bool hex = key.size() == 64 &&
                       key.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos;
      if (!hex) return Fail(ui, messages::Format(messages::kHexFormat, n + 1, 64));
    } else {
      const std::string_view key = s.WorkingText(ProfileRow(n, kPosKeyAsciiPassword));
      if (key.empty()) continue;
      if (!akm) return Fail(ui, messages::Format(messages::kAsciiNotEmpty, n + 1));
      // Only bytes 32..126 count as printable, and the length must be 8..63. For example, a
      // 7-character key or one containing a tab fails.
      const bool printable = std::all_of(key.begin(), key.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 126;
      });
      if (key.size() < 8 || key.size() > 63 || !printable) {
        return Fail(ui, messages::Format(messages::kAsciiFormat, n + 1, 8, 63));
      }
    }
  }
  return true;
}

}  // namespace

bool CheckNetworkProfiles(const PhoneSettings* settings, MessagePort& ui) {
  if (settings == nullptr) return false;
  return CheckProfileNames(*settings, ui) && CheckSsids(*settings, ui) &&
         CheckWepKeys(*settings, ui) && CheckPresharedKeys(*settings, ui);
}

bool CheckPhoneSettings(const PhoneSettings* settings, MessagePort& ui) {
  if (settings == nullptr) return false;
  const PhoneSettings& s = *settings;
  const int ringList = s.FindParameter("LocalRingListFilename");
  const int ringTone = s.FindParameter("RingToneFile");
  const int upgrade = s.FindParameter("NewFirmwareImageUpgrade");
  const int image = s.FindParameter("NewFirmwareImageFilename");
  const int interval = s.FindParameter("VDPtransmitInterval");
  const int ttl = s.FindParameter("VDPTTL");

  // The name is copied into a std::string because the %s pattern needs c_str(). An empty name
  // means no file is set, and it passes.
  const std::string ringListName(s.WorkingText(ringList));
  if (!ringListName.empty() && !IsReadableRegularFile(ringListName)) {
    return Fail(ui, messages::Format(messages::kRingListMissing, ringListName.c_str()));
  }
  const std::string ringToneName(s.WorkingText(ringTone));
  if (!ringToneName.empty() && !IsReadableRegularFile(ringToneName)) {
    return Fail(ui, messages::Format(messages::kRingToneMissing, ringToneName.c_str()));
  }
  // The image path is checked only when the upgrade is Enable. CheckFirmwareImageFile shows its
  // own message, so this returns false without a second one.
  if (s.WorkingNumber(upgrade) == kEnable &&
      !CheckFirmwareImageFile(std::string(s.WorkingText(image)), ui)) {
    return false;
  }
  const int32_t intervalValue = s.WorkingNumber(interval);
  // The range is 0..65535 inclusive: 70000 fails and 65535 passes. The message is filled from the
  // same limits.
  if (intervalValue < 0 || intervalValue > 65535) {
    return Fail(ui, messages::Format(messages::kVdpInterval, 0, 65535), MessageIcon::kNone);
  }
  const int32_t ttlValue = s.WorkingNumber(ttl);
  if (ttlValue < 0 || ttlValue > 255) {
    return Fail(ui, messages::Format(messages::kVdpTtl, 0, 255), MessageIcon::kNone);
  }
  return true;
}

std::optional<std::string> CheckFirmwareImageFile(const std::string& path, MessagePort& ui) {
  // An empty path is treated like one that does not open, so both give the missing-file message.
  const std::optional<RegularFile> file = path.empty() ? std::nullopt : OpenRegularFile(path);
  if (!file) {
    ui.MessageBox(messages::Format(messages::kFirmwareMissing, path.c_str()), kWarningCaption,
                  MessageIcon::kWarning);
    return std::nullopt;
  }
  const std::string lower = text::AsciiLowered(path);
  if (lower.find(".pkc") == std::string::npos && lower.find(".bin") == std::string::npos) {
    ui.MessageBox(messages::Format(messages::kFirmwareExtension, ".pkc", ".bin"), kWarningCaption,
                  MessageIcon::kWarning);
    return std::nullopt;
  }
  // Both separators count. For example, "C:\fw\P006_x.bin" lowers to "c:\fw\p006_x.bin", whose
  // name "p006_x.bin" passes the prefix test.
  const size_t slash = lower.find_last_of("/\\");
  const std::string_view fileName = slash == std::string::npos
                                        ? std::string_view(lower)
                                        : std::string_view(lower).substr(slash + 1);
  if (!fileName.starts_with("p006") && !fileName.starts_with("zrterm_5837")) {
    // A wrong prefix goes to the error dialog by code, not to a message box, and the caption
    // suffix and extra text are empty.
    ui.ErrorDialog(messages::kIncorrectFirmwareVersionCode, "", "");
    return std::nullopt;
  }
  // An empty image would have the phone write nothing to its flash.
  if (file->Size() == 0) {
    ui.MessageBox(messages::Format(messages::kFirmwareEmpty, path.c_str()), kWarningCaption,
                  MessageIcon::kWarning);
    return std::nullopt;
  }
  return lower;
}

}  // namespace mivo
