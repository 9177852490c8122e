/*
 * Records what the phone commands did in the history store: it opens the store with a warning
 * instead of a failure, appends audit rows, and for a successful import adds a revision of the
 * imported settings. AuditBatchCommand decides from the exit status and the phone's identity
 * whether a row is due. It maps the status to a result word through ResultOfStatus and turns a
 * refused login into a login row. These functions return nothing, and a store failure only adds a
 * warning on standard error.
 */
#include "cli/phone_audit.h"

#include <csignal>
#include <iostream>

#include "cli/exit_codes.h"
#include "cli/output.h"
#include "cli/session.h"
#include "history/revision_record.h"
#include "history/store_location.h"
#include "operations/audit_trail.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

void Warn(const std::string& what) {
  // The text may hold store errors or operation names, so it is escaped before it reaches the
  // terminal.
  std::cerr << "mivo-cli: warning: " << text::EscapeForTerminal(what) << '\n';
}

std::string ResultOfStatus(int status) {
  switch (status) {
    case kExitOk:
      return "ok";
    case kExitBadLines:
      return "bad lines";
    case kExitFile:
      return "file refused";
    case kExitNotConnected:
      return "link lost";
    case kExitLoginRefused:
      return "refused";
    case kExitBootCode:
      return "boot code";
    case kExitPhoneError:
      return "phone error";
    case kExitNotAnswered:
      return "question refused";
    // 128 plus the signal number is how a process ended by a signal is reported: 130 for SIGINT
    // (2) and 143 for SIGTERM (15). Both give the same interrupted result.
    case 128 + SIGINT:
    case 128 + SIGTERM:
      return std::string(operations::audit::kInterrupted);
    default:
      // Any status not listed is kept as a number, for example "exit status 9".
      return "exit status " + std::to_string(status);
  }
}

}  // namespace

std::unique_ptr<history::HistoryStore> OpenHistoryOrWarn(const std::string& location) {
  auto store = history::OpenHistoryStore(location);
  if (!store) {
    Warn(store.error() + "; the operation goes on without the history: no audit row, no revision");
    return nullptr;
  }
  return std::move(*store);
}

void AppendAudit(history::HistoryStore* store, const std::string& mac, std::string operation,
                 std::string result, std::vector<std::string> changed) {
  if (store == nullptr) return;
  const history::Result<int64_t> added = operations::audit::Append(
      *store, history::CurrentStamp(), mac, operation, std::move(result), std::move(changed));
  if (!added) Warn("no audit row: " + added.error());
}

void AuditBatchCommand(Session& session, const std::string& operation, int status,
                       const operations::PhoneIdentity& phone, const PhoneSettings* imported) {
  // A MAC that NormalizeMac does not accept counts as unknown, the same as an empty one.
  const std::string mac = history::NormalizeMac(phone.mac).value_or("");
  const bool loginRefused = status == kExitLoginRefused;
  // Without the identity the phone was not reached, except when the login was refused and
  // in boot code mode, where the phone answers without a login.
  const bool bootCodeFirmware =
      operation == operations::audit::kFirmware && (status == kExitOk || status == kExitPhoneError);
  // With no MAC, firmware ending in kExitOk or kExitPhoneError still gets a row, but for example a
  // not-connected status returns here without one.
  if (mac.empty() && !loginRefused && status != kExitBootCode && !bootCodeFirmware) return;
  history::HistoryStore* store = session.HistoryOrWarn();
  if (store == nullptr) return;
  // A revision needs all three: imported settings, success and a known MAC. A boot-code firmware
  // row without a MAC adds only the audit row.
  if (imported != nullptr && status == kExitOk && !mac.empty()) {
    history::NewRevision revision = history::MakeRevision(mac, *imported, store->DigestKey());
    revision.stamp = history::CurrentStamp();
    revision.operation = std::string(history::kOperationImport);
    revision.result = std::string(operations::audit::kOk);
    revision.firmware = phone.firmware;
    const history::Result<int> number = store->AddRevision(revision);
    if (number) {
      std::cerr << "mivo-cli: history: revision " << *number << " of " << mac << '\n';
    } else {
      Warn("no revision: " + number.error());
    }
  }
  // A refused login is logged under the login operation, whatever the command was.
  AppendAudit(store, mac, loginRefused ? std::string(operations::audit::kLogin) : operation,
              ResultOfStatus(status));
}

}  // namespace mivo::cli
