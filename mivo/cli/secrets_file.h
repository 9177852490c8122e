#pragma once

#include <optional>
#include <string>

#include "fleet/fleet_secrets.h"

namespace mivo::cli {

// Reads the secrets file of --secrets: the security settings an export sends, as
// configuration lines of the security list only (comments and empty lines aside), for
// every phone, then in sections [group NAME] and [MAC] (fleet::FleetSecrets). It must be
// a regular file of the user running the command that nobody else may read or write
// (mode 0600 or 0400), smaller than 30720 bytes. Returns it parsed, or nullopt after a
// message on standard error that names the file and the problem (never a value).
std::optional<fleet::FleetSecrets> ReadSecretsFile(const std::string& path);

// The same checks of the file, without the check of its lines (for files of another
// layout, such as the fleet's secrets file).
std::optional<std::string> ReadOwnerOnlyFile(const std::string& path);

// A regular file read through one descriptor, at most `maxSize` + 1 bytes (a larger file
// is its reader's to refuse), and why it is no file of the user's own that nobody else
// may read or write (the rule of ReadOwnerOnlyFile), if it is not: for a file that may or
// may not hold secrets, which only its contents tell. nullopt when it cannot be read (no
// message).
struct OwnedText {
  std::string text;
  std::optional<std::string> notOwnerOnly;
};
std::optional<OwnedText> ReadFileWithOwner(const std::string& path, size_t maxSize);

}  // namespace mivo::cli
