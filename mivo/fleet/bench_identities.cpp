/*
 * Two maps under one mutex track which port holds each MAC now and which port first reported it in
 * this run. Claim and Release pair up around a port's work on a phone. Handled only ever adds, so
 * it reports the first port for every later row of the same MAC.
 */
#include "fleet/bench_identities.h"

namespace mivo::fleet {

std::optional<std::string> PortClaims::Claim(const std::string& mac, const std::string& port) {
  const std::lock_guard lock(m_mutex);
  // emplace does not overwrite, so an existing holder keeps the MAC and is returned.
  const auto [held, added] = m_held.emplace(mac, port);
  if (added || held->second == port) return std::nullopt;
  return held->second;
}

void PortClaims::Release(const std::string& mac, const std::string& port) {
  const std::lock_guard lock(m_mutex);
  const auto held = m_held.find(mac);
  // Only the holding port can release; a stale release from another port changes nothing.
  if (held != m_held.end() && held->second == port) m_held.erase(held);
}

std::optional<std::string> PortClaims::Handled(const std::string& mac, const std::string& port) {
  const std::lock_guard lock(m_mutex);
  const auto [first, added] = m_handled.emplace(mac, port);
  // The first report wins; every later call returns that port, even when it is the same port
  // again.
  if (added) return std::nullopt;
  return first->second;
}

}  // namespace mivo::fleet
