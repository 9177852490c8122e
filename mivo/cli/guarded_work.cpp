/*
 * Runs a guarded export as batch work inside a logged-in session and turns its finished report
 * into an exit status. Start merges any secrets lines for the connected phone into the document
 * and into the request's given security names. It then builds the GuardedExport from the context's
 * ports and registers a finish callback that computes the status and ends the visit. The phone
 * hooks only forward to the run once it exists, so events arriving before Start are dropped.
 */
#include "cli/guarded_work.h"

#include <iostream>

#include "changes/security_sources.h"
#include "changes/settings_text.h"
#include "cli/batch_works.h"
#include "cli/exit_codes.h"
#include "history/history_store.h"

namespace mivo::cli {

using operations::GuardedOutcome;

namespace {

// Maps each outcome to an exit code. kVerified and kUploaded still fail with kExitPhoneError when
// the phone reported a nonzero status. Outcomes that break out of the switch (link lost, no
// answer, interrupted, still running) end as kExitNotConnected.
int OutcomeStatus(const operations::GuardedExportReport& report, BatchUi& ui) {
  switch (report.outcome) {
    case GuardedOutcome::kPlanned:
    case GuardedOutcome::kNothingToChange:
      return kExitOk;
    case GuardedOutcome::kVerified:
    case GuardedOutcome::kUploaded:
      return report.phoneStatus == 0 ? kExitOk : kExitPhoneError;
    case GuardedOutcome::kReadBackDiffers:
      return kExitReadBack;
    case GuardedOutcome::kDrift:
      return kExitDrift;
    case GuardedOutcome::kSecurityRefused:
      return kExitOpenSecurity;
    case GuardedOutcome::kHistoryFailed:
      return kExitHistory;
    case GuardedOutcome::kStopped:
      return StoppedStatus(ui);
    case GuardedOutcome::kImportFailed:
    case GuardedOutcome::kExportFailed:
    case GuardedOutcome::kReadBackFailed:
      return kExitPhoneError;
    case GuardedOutcome::kLinkLost:
    case GuardedOutcome::kNoAnswer:
    case GuardedOutcome::kInterrupted:  // the session gives the signal's status
    case GuardedOutcome::kRunning:
      break;
  }
  return kExitNotConnected;
}

}  // namespace

int GuardedExitStatus(const operations::GuardedExportReport& report, BatchUi& ui) {
  // Only kExitOk and kExitReadBack are replaced by kExitNotRecorded. For example, a drift stays
  // kExitDrift even when ChangedButNotRecorded is true, so the more specific failure is kept.
  const int status = OutcomeStatus(report, ui);
  // The phone was changed, but the history does not say so: that must not pass for done.
  if (report.ChangedButNotRecorded() && (status == kExitOk || status == kExitReadBack)) {
    return kExitNotRecorded;
  }
  return status;
}

void GuardedWork::Start(BatchContext& context) {
  m_context = &context;
  BatchUi& ui = context.ui();
  if (m_secrets != nullptr) {
    // The secrets file's lines for this phone: every phone's, its group's, its own.
    const std::string mac =
        history::NormalizeMac(context.link().status().GetMacAddress()).value_or("");
    const std::string lines = m_secrets->LinesFor(mac);
    // The secrets lines change the document's settings, and the security names they contain are
    // merged into the request. Both happen before the run is built, so the run sees the merged
    // values.
    changes::ApplyConfigurationText(m_document.Settings(), lines);
    m_request.sent.securityGiven.merge(changes::SecurityNamesIn(lines));
  }
  m_run.emplace(operations::ExportPorts{context.channel(), context.link(), ui, context.timers(),
                                        context.tftp(), context.files(), ui, ui, context.buffer(),
                                        context.applicationSettings(), context.answerSeconds()},
                m_store, m_request, m_document);
  // Captures this; the callback is held by m_run, a member, so it cannot outlive the work. The
  // status is computed before End is called, so status() is set when the visit ends.
  m_run->SetOnFinished([this] {
    m_status = GuardedExitStatus(m_run->report(), m_context->ui());
    // A phone that lost the link or stopped answering gets no logout: it would not answer;
    // an interrupted run ends at once.
    const GuardedOutcome outcome = m_run->outcome();
    m_context->End(m_status, outcome != GuardedOutcome::kLinkLost &&
                                 outcome != GuardedOutcome::kNoAnswer &&
                                 outcome != GuardedOutcome::kInterrupted);
  });
  // The finish callback is set before Start, so a run that finishes during Start still sets
  // m_status and ends the visit.
  m_run->Start();
}

// Returns true when the work may end now: there is no run yet, or the run accepts the interrupt.
// False means the run goes on to finish its read-back, and the message tells the user so.
bool GuardedWork::Interrupt() {
  if (!m_run) return true;
  if (m_run->Interrupt()) return true;
  std::cerr << "mivo-cli: interrupted after the upload: the phone's settings are read back "
               "first (interrupt again to stop at once; the export is then recorded as "
               "interrupted)"
            << std::endl;
  return false;
}

void GuardedWork::OnPhoneReply(const PhoneReply& line) {
  if (m_run) m_run->OnPhoneReply(line);
}

void GuardedWork::OnTftpEvent(TransferKind kind) {
  if (m_run) m_run->OnTftpEvent(kind);
}

void GuardedWork::OnLinkStateChanged(link::PhoneLinkState state) {
  if (m_run) m_run->OnLinkStateChanged(state);
}

void GuardedWork::OnTimer(int id) {
  if (m_run) m_run->OnTimer(id);
}

}  // namespace mivo::cli
