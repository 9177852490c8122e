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

}  // namespace mivo::operations::texts
