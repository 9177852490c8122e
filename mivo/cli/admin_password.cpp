/*
 * Maps the result of checking a password against the administrator store named by the environment
 * to an exit status: a match gives kExitOk, a mismatch kExitLoginRefused, and a store error
 * kExitFile.
 */
#include "cli/admin_password.h"

#include "cli/exit_codes.h"
#include "operations/admin_password.h"

namespace mivo::cli {

int CheckAdminPassword(const std::string& password, MessagePort& ui) {
  const operations::AdminStore store(operations::AdminStore::PathFromEnvironment());
  switch (operations::CheckAdminPasswordOf(store, password, ui, true)) {
    case operations::AdminCheck::kMatch:
      return kExitOk;
    case operations::AdminCheck::kMismatch:
      return kExitLoginRefused;
    case operations::AdminCheck::kStoreError:
      break;
  }
  return kExitFile;
}

}  // namespace mivo::cli
