#pragma once

#include <string>

namespace mivo::cli {

// Checks a password typed for the Admin role against the administrator password store
// of the machine (MIVO_ADMIN_STORE, else /var/lib/mivo/admin-password): 1 when its MD5
// digest, as 32 lowercase hexadecimal digits, equals the stored text; else 0. A store
// that does not exist yet holds the default password. Never writes the store.
//
// The batch commands reach the store only through this function; it is to be served by
// the operations' own administrator store once that exists.
int CheckAdminPassword(const std::string& password);

}  // namespace mivo::cli
