#pragma once

#include <string>

namespace mivo::cli {

// Checks a password typed for the Admin role against the administrator password store
// of the machine (MIVO_ADMIN_STORE, else /var/lib/mivo/admin-password): 1 when its MD5
// digest, as 32 lowercase hexadecimal digits, equals the stored text; else 0. A store
// that does not exist yet holds the default password. Never writes the store.
// A store that cannot be read refuses every password. Prints nothing.
int CheckAdminPassword(const std::string& password);

}  // namespace mivo::cli
