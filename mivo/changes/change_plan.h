#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "changes/settings_comparison.h"

namespace mivo::changes {

// A change plan: what an export of a configuration file would change on one phone,
// kept so that the export can be made later exactly as reviewed, and refused when the
// phone or the file changed in between. The file itself is named, not copied: a file
// written by hand may hold security settings, which a plan must never carry.
struct ChangePlan {
  std::string mac;           // the phone's MAC address; empty when not known
  std::string phoneDigest;   // SettingsDigest of the phone's settings the plan was made
                             // against (64 lowercase hex digits)
  std::string targetPath;    // the configuration file the plan was made for
  std::string targetSha256;  // Sha256Hex of its content then (64 lowercase hex digits)
  ChangeSet changes;

  bool operator==(const ChangePlan&) const = default;
};

// The plan file: one JSON object with "format": 1, "mac", "phone_digest", "target"
// ("path", "sha256") and the changes as WriteChangesMembers writes them. Nothing in it
// depends on the time or the machine, so two plans made against the same phone for the
// same file are the same bytes. Holds no security value: security changes are named
// only.
std::string WritePlan(const ChangePlan& plan);

// The largest plan file ReadPlan reads.
inline constexpr size_t kMaxPlanSize = 1 << 20;

// Reads a plan file. nullopt, with a reason in `error`, for anything WritePlan would not
// have written: not JSON, another format, a "mac" that is not a MAC address as the history
// writes it ("02:00:00:00:58:37"), a digest that is not 64 lowercase hex digits, text of
// more than kMaxPlanSize bytes, and the refusals of ReadChangesMembers. Linear in the
// text's size.
std::optional<ChangePlan> ReadPlan(std::string_view text, std::string& error);

}  // namespace mivo::changes
