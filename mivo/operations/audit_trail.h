#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_store.h"

// The audit log's words and the one way to append a row to it, for the program, mivo-cli
// and the operations alike, so that a row means the same whoever wrote it.
namespace mivo::operations::audit {

// Operations.
inline constexpr std::string_view kLogin = "login";
inline constexpr std::string_view kLogout = "logout";
inline constexpr std::string_view kImport = "import";
inline constexpr std::string_view kInfo = "info";
inline constexpr std::string_view kPlan = "plan";
inline constexpr std::string_view kExport = "export";
inline constexpr std::string_view kApply = "apply";
inline constexpr std::string_view kRollback = "rollback";
inline constexpr std::string_view kFirmware = "firmware";
inline constexpr std::string_view kFactoryReset = "factory-reset";
inline constexpr std::string_view kAdminPassword = "admin-password";

// Results every operation may have; a guarded export's own are GuardedResultText's.
inline constexpr std::string_view kOk = "ok";
inline constexpr std::string_view kRefused = "refused";          // a login the phone refused
inline constexpr std::string_view kLinkLost = "link lost";       // the link went down, or the
                                                                 // phone stopped answering
inline constexpr std::string_view kPhoneError = "phone error";   // the phone reported a failure
inline constexpr std::string_view kInterrupted = "interrupted";  // SIGINT or SIGTERM after the
                                                                 // phone was changed

// Appends one audit row stamped `stamp` for the phone `mac` (as NormalizeMac gives it;
// empty for an operation on the utility itself). Returns the row's id, or the store's
// error: the caller must tell the user that the row was not kept (never drop it silently).
history::Result<int64_t> Append(history::HistoryStore& store, const history::Stamp& stamp,
                                std::string mac, std::string_view operation, std::string result,
                                std::vector<std::string> changed = {});

}  // namespace mivo::operations::audit
