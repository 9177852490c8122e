#pragma once

#include <optional>
#include <string>

#include "history/history_store.h"

// The history's files are used only as this user made them: another user who may write
// the folder, or who planted a file or a symbolic link at one of the names, would
// otherwise read the history or have it written where the link points (as root,
// anywhere). "This user" is the effective user; for root, root's files are its own.

namespace mivo::history {

// Why `folder` cannot hold the history, or nullopt: it is no folder; it belongs to
// another user than this one or root; group or others may write it, unless it is sticky
// (as /tmp: nobody may then remove or rename another's files, and every file of the
// history is checked as its own).
std::optional<std::string> FolderProblem(const std::string& folder);

// Whether the history's file at `path` can be used: false when there is none, true when
// it is a regular file of this user that neither group nor others may read or write
// (0600); an error naming `path` and why otherwise (a symbolic link, no regular file,
// another owner, a looser mode). The name itself is checked, never followed.
Result<bool> CheckOwnerOnlyFile(const std::string& path);

// As CheckOwnerOnlyFile, but a missing file is made empty with mode 0600, refusing to
// follow a symbolic link and to take a file that appears at the name meanwhile
// (O_CREAT | O_EXCL | O_NOFOLLOW).
Result<Done> EnsureOwnerOnlyFile(const std::string& path);

// The folder part of `path` ("." for a bare name).
std::string FolderOf(const std::string& path);

}  // namespace mivo::history
