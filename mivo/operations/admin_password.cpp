/*
 * Sets and checks the administrator password kept in an AdminStore. Each store failure is shown in
 * a message box, and the result is 1 or 0, or an AdminCheck. SetAdminPassword writes the digest of
 * the given password when the store exists. When the store is missing, it creates one with the
 * default password, but only if no password was given.
 */
#include "operations/admin_password.h"

#include <string>

namespace mivo::operations {
namespace {

void Show(MessagePort& messages, std::string_view text) {
  messages.MessageBox(text, "", MessageIcon::kNone);
}

}  // namespace

int SetAdminPassword(const AdminStore& store, std::string_view password, MessagePort& messages) {
  if (store.Exists() == AdminStoreStatus::kOk) {
    // An empty password on an existing store changes nothing and still succeeds.
    if (password.empty()) return 1;
    if (store.WriteDigestOf(password) == AdminStoreStatus::kOk) return 1;
    Show(messages, kAssignAdminError);
    return 0;
  }
  // A missing store with a non-empty password is an error. Only the empty-password case writes the
  // default.
  if (!password.empty()) {
    Show(messages, kOpenAdminError);
    return 0;
  }
  switch (store.WriteDigestOf(kDefaultAdminPassword)) {
    case AdminStoreStatus::kOk:
      return 1;
    // Only a failure to create the store gets its own message; every other failure is reported as
    // an assign error.
    case AdminStoreStatus::kCreateFailed:
      Show(messages, kCreateAdminError);
      return 0;
    default:
      Show(messages, kAssignAdminError);
      return 0;
  }
}

int CheckAdminPassword(const AdminStore& store, std::string_view password, MessagePort& messages) {
  // Passes defaultWhenMissing as false, so a missing store is an error here rather than a default
  // match.
  return CheckAdminPasswordOf(store, password, messages, false) == AdminCheck::kMatch ? 1 : 0;
}

AdminCheck CheckAdminPasswordOf(const AdminStore& store, std::string_view password,
                                MessagePort& messages, bool defaultWhenMissing) {
  std::string stored;
  switch (store.ReadDigest(stored)) {
    case AdminStoreStatus::kOk:
      break;
    case AdminStoreStatus::kNotFound:
      if (defaultWhenMissing) {
        // A missing store then checks against the digest of the default password, as if it had
        // been written.
        stored = AdminDigest(kDefaultAdminPassword);
        break;
      }
      Show(messages, kOpenAdminError);
      return AdminCheck::kStoreError;
    case AdminStoreStatus::kQueryFailed:
      Show(messages, kQueryAdminError);
      return AdminCheck::kStoreError;
    default:
      Show(messages, kOpenAdminError);
      return AdminCheck::kStoreError;
  }
  // Digests are compared, not passwords. A mismatch goes to the error dialog rather than a message
  // box.
  if (AdminDigest(password) == stored) return AdminCheck::kMatch;
  messages.ErrorDialog(kInvalidPasswordCode, kAdminCaptionSuffix, "");
  return AdminCheck::kMismatch;
}

}  // namespace mivo::operations
