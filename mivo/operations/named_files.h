#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mivo {
class MessagePort;
class PhoneSettings;
}  // namespace mivo

namespace mivo::operations {

// The files an export of `settings` (their committed values) has the phone read besides
// the settings text: the ring tone of RingToneFile, which the ring list of
// LocalRingListFilename must name and which must be a readable file, then, with
// NewFirmwareImageUpgrade Enable, the firmware image of NewFirmwareImageFilename as the
// firmware check takes it. Returns them in that order, or nullopt after the message of
// the first problem on `ui` (the texts the export shows; the ring list's own messages
// when it cannot be read). Needs no phone: the export checks them before anything is
// asked or sent, and a caller that is about to connect (a guarded export, a bench) can
// check them before it connects and keeps a backup.
std::optional<std::vector<std::string>> CheckNamedFiles(const PhoneSettings& settings,
                                                        MessagePort& ui);

}  // namespace mivo::operations
