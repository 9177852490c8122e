/*
 * Runs what the phone commands share. RunPhoneOperation reaches the phone through the session,
 * runs the batch work with a BatchUi on standard output and error, and then hands the exit status
 * and phone identity to AuditBatchCommand. kPhoneCommandStatuses is the exit-status text of their
 * help.
 */
#include "cli/phone_operation.h"

#include <iostream>

#include "cli/batch_session.h"
#include "cli/batch_ui.h"
#include "cli/exit_codes.h"
#include "cli/phone_audit.h"
#include "cli/session.h"

namespace mivo::cli {

const char kPhoneCommandStatuses[] =
    " Exit status: 0 done, 2 bad option, 3 a file could not be read or written or was "
    "refused, 4 not connected, link lost or no answer in time, 5 login refused or invalid "
    "Admin password, 6 phone in boot code mode, 7 the phone or the TFTP server reported an "
    "error, 8 a question answered No (give --yes), 130 or 143 ended by SIGINT or SIGTERM (a "
    "firmware upload the phone was sent is finished first; a second signal stops it).";

int RunPhoneOperation(Session& session, const WrittenBatchOptions& written, BatchWork& work,
                      const std::string& file, const std::string& operation,
                      const PhoneSettings* imported) {
  BatchOptions options;
  // When the phone cannot be reached, its status is returned before any audit row is written.
  if (const int status = session.ReachPhone(written, options); status != kExitOk) return status;
  // Set after ReachPhone, so that signal watching is on whatever ReachPhone filled into options.
  options.watchSignals = true;
  BatchUi ui(std::cout, std::cerr, file, options.yes, options.showProgress);
  operations::PhoneIdentity identity;
  // identity goes to AuditBatchCommand whatever the status, and that function uses the MAC in it
  // to decide whether a row is due.
  const int status = RunBatch(options, work, ui, std::cerr, &identity);
  AuditBatchCommand(session, operation, status, identity, imported);
  return status;
}

}  // namespace mivo::cli
