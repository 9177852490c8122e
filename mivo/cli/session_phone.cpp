// The steps of Session that only commands talking to the phone need: the Qt core
// application, and a history the command goes on without.
#include <QCoreApplication>

#include "cli/batch_options.h"
#include "cli/core_application.h"
#include "cli/exit_codes.h"
#include "cli/phone_audit.h"
#include "cli/session.h"

namespace mivo::cli {

void Session::StartCoreApplication() {
  Require(kNeedsCoreApplication);
  if (!m_application) m_application = EnsureCoreApplication();
}

history::HistoryStore* Session::HistoryOrWarn() {
  Require(kNeedsHistory);
  if (!m_history) m_history = OpenHistoryOrWarn(StoreLocation());
  return m_history->get();
}

int Session::ReachPhone(const WrittenBatchOptions& written, BatchOptions& options) {
  Require(kNeedsPhone);
  if (const int status = ResolveBatchOptions(written, options); status != kExitOk) return status;
  StartCoreApplication();
  return kExitOk;
}

}  // namespace mivo::cli
