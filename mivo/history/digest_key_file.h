#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "history/history_store.h"

// The secret of a history's keyed digests lives in a file of its own beside the history
// ("history.key" beside "history.sqlite"), mode 0600, so a copy or backup of the history
// file alone carries neither the key nor anything a guess could be tested against.
//
// The file is one line: "mivo-digest-key 1 SCHEME HEX" and a newline, where SCHEME is
// "stretched" (HEX: the 32 bytes after changes::kStretchedKeyTag) or "plain" (HEX: the
// key of a history made before stretching, kept so that its stored digests still match).

namespace mivo::history {

// The key file of the history at `historyPath`: its name with ".sqlite" replaced by
// ".key" (".key" appended to a name of another ending), in the same folder.
std::string KeyFilePath(const std::string& historyPath);

// A new random key of the stretched scheme; an error when the system gives no random
// bytes.
Result<std::vector<uint8_t>> NewDigestKey();

// The key in the file at `path` as changes::DigestKey takes it; nullopt when there is no
// file. An error when the file is not the user's own with mode 0600 (CheckOwnerOnlyFile)
// or does not hold a key line.
Result<std::optional<std::vector<uint8_t>>> ReadKeyFile(const std::string& path);

// Makes the key file at `path` holding `key` unless one exists, atomically: a complete
// file or none, and of two processes making it at once the first one's stays. Returns
// the key the file holds afterwards (`key`, or the one found or made first).
Result<std::vector<uint8_t>> WriteKeyFileOnce(const std::string& path,
                                              std::span<const uint8_t> key);

}  // namespace mivo::history
