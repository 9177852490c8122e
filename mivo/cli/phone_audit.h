#pragma once

#include <memory>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "operations/connect_operation.h"
#include "settings/phone_settings.h"

namespace mivo::cli {

class Session;

// The audit log and revisions of the commands that talk to the phone. The history never
// stops such a command silently: a guarded export refuses to run without it (unless told
// to go on), every other command goes on and says on standard error what was not kept.

// The history store of this user for a command that goes on without it: nullptr after
// "mivo-cli: warning: ..." on standard error naming what is not kept.
std::unique_ptr<history::HistoryStore> OpenHistoryOrWarn(const std::string& location);

// Appends one audit row stamped now; a store that refuses it gives a warning. Does
// nothing without a store.
void AppendAudit(history::HistoryStore* store, const std::string& mac, std::string operation,
                 std::string result, std::vector<std::string> changed = {});

// The audit row of a command that logged in as a batch command does (`operation`:
// "import", "info", "firmware", "factory-reset", "login"), by its exit status: a refused
// login is a "login" row whatever the command; a command that never reached the phone
// (a usage error, not connected before the mode) leaves no row. With `imported`, a
// successful import also keeps the phone's settings as an "import" revision.
void AuditBatchCommand(Session& session, const std::string& operation, int status,
                       const operations::PhoneIdentity& phone,
                       const PhoneSettings* imported = nullptr);

}  // namespace mivo::cli
