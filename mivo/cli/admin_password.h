#pragma once

#include <string>

#include "ports/message_port.h"

namespace mivo::cli {

// Checks a password typed for the Admin role against the administrator password store
// of the machine (MIVO_ADMIN_STORE, else /var/lib/mivo/admin-password), as the Login
// window does: its MD5 digest, as 32 lowercase hexadecimal digits, must equal the stored
// text. A store that does not exist yet holds the default password; the store is never
// written. Returns kExitOk on a match; kExitLoginRefused after "Invalid password."; or
// kExitFile after "Open Admin data error!" (the store cannot be opened, or is a folder, a
// device or a FIFO) or "Query Admin data error!" (it holds no digest).
int CheckAdminPassword(const std::string& password, MessagePort& ui);

}  // namespace mivo::cli
