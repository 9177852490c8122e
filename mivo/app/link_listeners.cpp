/*
 * Holds each listener as a pointer with a serial number that Add hands out once per entry. Notify
 * walks a copy of the list and calls an entry only while the list still holds the same pointer
 * with the same serial.
 */
#include "app/link_listeners.h"

#include <algorithm>

namespace mivo::app {

void LinkListeners::Add(operations::OperationHooks& listener) {
  if (!Contains(listener)) m_entries.push_back({&listener, m_nextSerial++});
}

void LinkListeners::Remove(const operations::OperationHooks& listener) {
  std::erase_if(m_entries, [&](const Entry& entry) { return entry.listener == &listener; });
}

bool LinkListeners::Contains(const operations::OperationHooks& listener) const {
  return std::any_of(m_entries.begin(), m_entries.end(),
                     [&](const Entry& entry) { return entry.listener == &listener; });
}

// A listener removed and added again during a dispatch gets a new serial, so its old entry in the
// copy is skipped and it hears only from the next notification on.
bool LinkListeners::Holds(const Entry& entry) const {
  return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& held) {
    return held.listener == entry.listener && held.serial == entry.serial;
  });
}

void LinkListeners::Notify(UpdateHint hint, const HintArgument& argument,
                           const std::function<link::PhoneLinkState()>& currentState) {
  // The listeners as they stand now: a hook may add or remove some before it returns.
  const std::vector<Entry> entries = m_entries;
  for (const Entry& entry : entries) {
    // The state is asked again for each listener, since an earlier hook may have changed the link.
    if (Holds(entry)) operations::DispatchHint(*entry.listener, hint, argument, currentState());
  }
}

}  // namespace mivo::app
