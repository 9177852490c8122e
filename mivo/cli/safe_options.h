#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "cli/batch_options.h"
#include "cli/export_target.h"
#include "cli/guarded_report.h"
#include "operations/guarded_export.h"

namespace mivo::history {
class HistoryStore;
}

namespace mivo::cli {

class Session;

// What plan, export, apply and rollback share: changes to a phone made the safe way,
// through the guarded export of mivo/operations (plan, backup revision, export, read-back,
// audit).

// The exit statuses, at the end of each command's help.
extern const char kSafeCommandStatuses[];

// The options of plan, export, apply and rollback, as written.
struct SafeOptions {
  WrittenBatchOptions batch;
  bool json = false;
  bool force = false;
  bool allowOpenSecurity = false;
  std::string secrets;
  std::string inventory;
  bool withoutHistory = false;

  // What the user allowed: --force, --allow-open-security.
  operations::GuardedExportRequest::Consent consent() const { return {force, allowOpenSecurity}; }
};

// Adds --json, --secrets, --inventory and the batch options; for a command that exports,
// --force and --allow-open-security too.
void AddSafeOptions(CLI::App& command, SafeOptions& options, bool exports);

// Runs the guarded export of `target` (its text as read once, its secrets applied for the
// phone that answers) and reports it, SIGINT and SIGTERM handled as GuardedWork says.
// `store` may be null only for a plan or an export told to go on without the history.
// `finished`, when given, receives the export's report.
int RunGuarded(Session& session, const SafeOptions& written,
               operations::GuardedExportRequest request, Target& target,
               history::HistoryStore* store, const ReportSubject& subject,
               operations::GuardedExportReport* finished = nullptr);

}  // namespace mivo::cli
