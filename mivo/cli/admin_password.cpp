#include "cli/admin_password.h"

#include "operations/admin_store.h"

namespace mivo::cli {

int CheckAdminPassword(const std::string& password) {
  const operations::AdminStore store(operations::AdminStore::PathFromEnvironment());
  const std::string typed = operations::AdminDigest(password);
  if (store.Exists() == operations::AdminStoreStatus::kNotFound) {
    return typed == operations::AdminDigest(operations::kDefaultAdminPassword) ? 1 : 0;
  }
  std::string stored;
  if (store.ReadDigest(stored) != operations::AdminStoreStatus::kOk) return 0;
  return typed == stored ? 1 : 0;
}

}  // namespace mivo::cli
