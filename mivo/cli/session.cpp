/*
 * Builds a Session and gives it the history store on demand, each step checked against the needs
 * the command declared.
 */
#include "cli/session.h"

#include <cstdlib>
#include <iostream>

#include "cli/history_access.h"
#include "history/store_location.h"

namespace mivo::cli {

Session::Session(unsigned needs, std::string storeOption, StoreOpener openStore)
    : m_needs(needs), m_storeOption(std::move(storeOption)), m_openStore(openStore) {}

std::string Session::StoreLocation() const { return history::StoreLocation(m_storeOption); }

Session::~Session() {
  m_history.reset();
  m_application.reset();
}

void Session::Require(unsigned need) const {
  // Every bit of `need` must be present: needs 2 asking for kNeedsPhone (7) gives 2, not 7, and
  // aborts.
  if ((m_needs & need) == need) return;
  std::cerr << "mivo-cli: internal error: a shared step the command's table row does not name\n";
  std::abort();
}

history::HistoryStore* Session::History() {
  Require(kNeedsHistory);
  if (!m_history) m_history = OpenHistory(StoreLocation(), m_openStore);
  return m_history->get();
}

}  // namespace mivo::cli
