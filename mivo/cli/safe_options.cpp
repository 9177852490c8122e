/*
 * Registers the command-line options that plan, export, apply and rollback share, and runs one
 * guarded export from them. AddSafeOptions binds flags straight into a SafeOptions, and RunGuarded
 * later reads those fields back as `written`. RunGuarded first resolves the batch options and
 * starts the core application through the Session. It then builds the UI, the file's export
 * document and a GuardedWork and drives them with RunBatch. Last, it writes either the login-only
 * audit row, when no guarded export was made, or the export's own report.
 */
#include "cli/safe_options.h"

#include <iostream>
#include <sstream>

#include "cli/batch_ui.h"
#include "cli/exit_codes.h"
#include "cli/guarded_work.h"
#include "cli/phone_audit.h"
#include "cli/session.h"
#include "operations/file_export_document.h"

namespace mivo::cli {

// Begins with a space so it can be appended straight after a command's help description.
const char kSafeCommandStatuses[] =
    " Exit status: 0 done (also \"0 changes\"), 1 bad lines in FILE (or in --inventory), 2 bad "
    "option, 3 a file could not be read or written or was refused (a secrets file others may "
    "read included), 4 not connected, link lost or no answer in time, 5 login refused or "
    "invalid Admin password, 6 phone in boot code mode, 7 the phone or the TFTP server "
    "reported an error, 8 a question answered No (give --yes), 9 the history database cannot "
    "be used, 10 the read-back differs from what was sent, 11 the phone, its settings, the "
    "file or the changes are not those the plan was made for, 12 refused: security settings "
    "nobody gave would be sent as the defaults (a profile Open, a key or the phone lock "
    "password emptied; also a revision's value the history cannot restore), 14 exported, but "
    "not recorded: the history did not keep the revision or the audit row of the change, 130 "
    "or 143 ended by SIGINT or SIGTERM (before the upload nothing is sent; after it the "
    "read-back is finished first, and a second signal ends at once with the export recorded "
    "as interrupted).";

void AddSafeOptions(CLI::App& command, SafeOptions& options, bool exports) {
  command.add_flag("--json", options.json,
                   "Print one JSON object (\"format\": 1) on standard output");
  command
      .add_option("--secrets", options.secrets,
                  "Take the security settings from FILE: lines of the security list for every "
                  "phone, then [group NAME] and [MAC] sections as the bench reads them; a file "
                  "nobody but its owner may read or write (mode 0600)")
      ->type_name("FILE");
  command
      .add_option("--inventory", options.inventory,
                  "The inventory (CSV) whose Group column gives the phone its [group NAME] "
                  "section of --secrets; without it such a section applies to no phone")
      ->type_name("INV");
  // Commands that do not export never get --force or --allow-open-security, so for them both stay
  // false and consent() grants nothing.
  if (exports) {
    command.add_flag("--force", options.force, "Export also when the phone holds it already");
    command.add_flag("--allow-open-security", options.allowOpenSecurity,
                     "Export also when security settings nobody gave would be sent as the "
                     "defaults (a profile Open, a key or the phone lock password emptied)");
  }
  AddBatchOptions(command, options.batch);
}

int RunGuarded(Session& session, const SafeOptions& written,
               operations::GuardedExportRequest request, Target& target,
               history::HistoryStore* store, const ReportSubject& subject,
               operations::GuardedExportReport* finished) {
  BatchOptions options;
  // A bad port or an unreadable password ends the run here, before any UI, document or guarded
  // work is set up.
  if (const int status = session.ReachPhone(written.batch, options); status != kExitOk) {
    return status;
  }
  // Signals are watched for this run whatever the written options gave.
  options.watchSignals = true;
  // With --json only the document goes to standard output.
  std::ostringstream unused;
  BatchUi ui(written.json ? unused : std::cout, std::cerr, target.path, options.yes,
             options.showProgress);
  // The settings are moved out of `target`, so the caller must not rely on target.settings after
  // this call.
  operations::FileExportDocument document(target.path, std::move(target.settings), target.fileText);
  if (!written.json && !request.policy.planOnly) request.onPlanned = PrintPlannedChanges;
  // A target without secrets passes a null pointer rather than an empty set.
  GuardedWork work(store, std::move(request), document,
                   target.secrets ? &*target.secrets : nullptr);
  operations::PhoneIdentity identity;
  const int status = RunBatch(options, work, ui, std::cerr, &identity);
  const operations::GuardedExport* run = work.run();
  if (run == nullptr) {
    // The phone was never reached beyond the login: its audit row, if any, is the login's.
    AuditBatchCommand(session, subject.operation, status, identity);
    return status;
  }
  // The report is copied out before any printing, and also for a plan, which prints nothing here.
  if (finished != nullptr) *finished = run->report();
  if (subject.operation != "plan") {
    PrintGuardedReport(run->report(), subject, written.json);
    if (written.json) PrintGuardedJson(run->report(), subject);
  }
  return status;
}

}  // namespace mivo::cli
