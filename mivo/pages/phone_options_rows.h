#pragma once

#include "settings/setting_parameter.h"

// Rows of the setting table that the Phone Settings and Phone Lock Password pages edit:
// the PhoneLock group (126..129) and the PhoneOptions group (130..146).
namespace mivo::pages {

enum PhoneOptionsRow : int {
  kRowPhoneLockEnable = kRowPhoneLock,  // PhoneLock: Disable/Enable
  kRowResetPhoneLockPw = 127,           // ResetPhoneLockPW: Disable/Enable
  kRowChangePhoneLockPw = 128,          // ChangePhoneLockPW: Disable/Enable
  kRowPhoneLockPw = 129,                // PhoneLockPW: text, at most 10
  kRowVdpEnable = kRowVdp,              // VDP: Disable/Enable
  kRowVdpTransmitInterval = 131,        // VDPtransmitInterval: 0-65535
  kRowVdpTtl = 132,                     // VDPTTL: 0-255
  kRowNewFirmwareUpgrade = 133,         // NewFirmwareImageUpgrade: Disable/Enable
  kRowNewFirmwareFilename = 134,        // NewFirmwareImageFilename: path
  kRowLocalRingListFilename = 135,      // LocalRingListFilename: path
  kRowRingToneIndex = 136,              // RingToneIndex: 1-4
  kRowRingToneOutput = 137,             // RingToneOutput: 0 Headset, 1 Speaker
  kRowRingToneName = 138,               // RingToneName: text, at most 20
  kRowRingToneFile = 139,               // RingToneFile: path
  kRowDispGreetingMsg = 140,            // DispGreetingMsg: text, at most 15
  kRowDispWelcomeMsg = 141,             // DispWelcomeMsg: text, at most 10
  kRowBackLightType = 142,              // BackLightType: On/Off
  kRowPhoneLogTftpWlan = 143,           // PhoneLog_TFTP_WLAN: address
  kRowSoftKeyIdle = 144,                // SoftKey_Idle: PhBook/Services
  kRowSoftkeyCallUp = 145,              // Softkey_CallUp: Mute/Softkey_from_ZR
  kRowKeypadLockType = 146,             // KeypadLockType: 0-3
};

// Choice values of the Disable/Enable rows.
inline constexpr int kDisable = 0;
inline constexpr int kEnable = 1;

}  // namespace mivo::pages
