#pragma once

#include <string_view>

#include "operations/admin_store.h"
#include "ports/message_port.h"

// Setting and checking the administrator password of the utility over its store, with
// the messages the user sees. GUI thread; every message is modal (events re-enter).

namespace mivo::operations {

inline constexpr std::string_view kAssignAdminError = "Assign Admin password error!";
inline constexpr std::string_view kOpenAdminError = "Open Admin data error!";
inline constexpr std::string_view kCreateAdminError = "Create Admin data error!";
inline constexpr std::string_view kQueryAdminError = "Query Admin data error!";
inline constexpr std::string_view kAdminCaptionSuffix = "Login";
inline constexpr int kInvalidPasswordCode = 901;

// An empty password only makes sure the store exists: when it does, nothing changes;
// when it does not, it is created with the digest of "tarbu". A non-empty password
// replaces the stored digest. Returns 1 on success; 0 after a plain message box: "Open
// Admin data error!" (no store, password not empty), "Create Admin data error!" (the
// store cannot be made), "Assign Admin password error!" (the digest cannot be written;
// the old one stays).
int SetAdminPassword(const AdminStore& store, std::string_view password, MessagePort& messages);

// Returns 1 when the digest of password equals the stored digest. Otherwise 0 after
// "Open Admin data error!" or "Query Admin data error!" (plain box), or the error dialog
// with code 901 ("Invalid password.") and the caption suffix "Login".
int CheckAdminPassword(const AdminStore& store, std::string_view password, MessagePort& messages);

enum class AdminCheck {
  kMatch,
  kMismatch,    // after the error dialog 901
  kStoreError,  // after "Open Admin data error!" or "Query Admin data error!"
};

// CheckAdminPassword saying which failure. With `defaultWhenMissing`, a store that does
// not exist holds the default password (a program that never creates the store, as
// mivo-cli, checks against it); without, a missing store is an open error.
AdminCheck CheckAdminPasswordOf(const AdminStore& store, std::string_view password,
                                MessagePort& messages, bool defaultWhenMissing);

}  // namespace mivo::operations
