#include "cli/session.h"

#include <QCoreApplication>
#include <cstdlib>
#include <iostream>

#include "cli/core_application.h"
#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/phone_audit.h"
#include "history/sqlite_history_store.h"

namespace mivo::cli {

Session::Session(unsigned needs) : m_needs(needs) {}

Session::~Session() {
  m_history.reset();
  m_application.reset();
}

void Session::Require(unsigned need) const {
  if ((m_needs & need) == need) return;
  std::cerr << "mivo-cli: internal error: a shared step the command's table row does not name\n";
  std::abort();
}

void Session::StartCoreApplication() {
  Require(kNeedsCoreApplication);
  if (!m_application) m_application = EnsureCoreApplication();
}

history::SqliteHistoryStore* Session::History() {
  Require(kNeedsHistory);
  if (!m_history) m_history = OpenHistory();
  return m_history->get();
}

history::SqliteHistoryStore* Session::HistoryOrWarn() {
  Require(kNeedsHistory);
  if (!m_history) m_history = OpenHistoryOrWarn();
  return m_history->get();
}

int Session::ReachPhone(const WrittenBatchOptions& written, BatchOptions& options) {
  Require(kNeedsPhone);
  if (const int status = ResolveBatchOptions(written, options); status != kExitOk) return status;
  StartCoreApplication();
  return kExitOk;
}

}  // namespace mivo::cli
