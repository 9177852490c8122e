#include "cli/guarded_work.h"

#include "cli/batch_works.h"
#include "cli/exit_codes.h"

namespace mivo::cli {

using operations::GuardedOutcome;

int GuardedExitStatus(const operations::GuardedExportReport& report, BatchUi& ui) {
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
    case GuardedOutcome::kRunning:
      break;
  }
  return kExitNotConnected;
}

void GuardedWork::Start(BatchContext& context) {
  m_context = &context;
  BatchUi& ui = context.ui();
  m_run.emplace(operations::ExportPorts{context.channel(), context.link(), ui, context.timers(),
                                        context.tftp(), context.files(), ui, ui, context.buffer(),
                                        context.applicationSettings(), context.answerSeconds()},
                m_store, m_request, m_document);
  m_run->SetOnFinished([this] {
    m_status = GuardedExitStatus(m_run->report(), m_context->ui());
    // A phone that lost the link or stopped answering gets no logout: it would not answer.
    const GuardedOutcome outcome = m_run->outcome();
    m_context->End(m_status,
                   outcome != GuardedOutcome::kLinkLost && outcome != GuardedOutcome::kNoAnswer);
  });
  m_run->Start();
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
