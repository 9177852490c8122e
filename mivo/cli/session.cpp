#include "cli/session.h"

#include <QCoreApplication>
#include <cstdlib>
#include <iostream>

#include "cli/core_application.h"
#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/phone_audit.h"
#include "history/store_location.h"

namespace mivo::cli {

Session::Session(unsigned needs, std::string storeOption)
    : m_needs(needs), m_storeOption(std::move(storeOption)) {}

std::string Session::StoreLocation() const { return history::StoreLocation(m_storeOption); }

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

history::HistoryStore* Session::History() {
  Require(kNeedsHistory);
  if (!m_history) m_history = OpenHistory(StoreLocation());
  return m_history->get();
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
