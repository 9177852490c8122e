/*
 * Keeps the commands in a vector in registration order and looks them up by linear search on id.
 * Execute, IsEnabled and IsChecked all go through Find, so the earliest entry with an id decides
 * its behaviour.
 */
#include "app/command_registry.h"

#include <algorithm>

namespace mivo::app {

void CommandRegistry::Register(int id, Handler handler, Rule enabled, Rule checked) {
  m_entries.push_back({id, std::move(handler), std::move(enabled), std::move(checked)});
}

const CommandRegistry::Entry* CommandRegistry::Find(int id) const {
  // The projection on Entry::id returns the first match, which is why a later registration of the
  // same id is never consulted.
  const auto found = std::ranges::find(m_entries, id, &Entry::id);
  return found == m_entries.end() ? nullptr : &*found;
}

bool CommandRegistry::Execute(int id) const {
  const Entry* entry = Find(id);
  if (entry == nullptr || !entry->handler) return false;
  // Called on a copy, so that a registration made while the handler runs its nested loops
  // cannot move it from under itself.
  const Handler handler = entry->handler;
  handler();
  return true;
}

bool CommandRegistry::IsEnabled(int id) const {
  const Entry* entry = Find(id);
  // A missing entry counts as disabled; an entry without an enabled rule counts as enabled.
  return entry != nullptr && (!entry->enabled || entry->enabled());
}

bool CommandRegistry::IsChecked(int id) const {
  const Entry* entry = Find(id);
  return entry != nullptr && entry->checked && entry->checked();
}

int CommandRegistry::Registrations(int id) const {
  return static_cast<int>(std::ranges::count_if(
      m_entries, [id](const Entry& entry) { return entry.id == id && entry.handler; }));
}

std::vector<int> CommandRegistry::Ids() const {
  std::vector<int> ids;
  ids.reserve(m_entries.size());
  for (const Entry& entry : m_entries) ids.push_back(entry.id);
  return ids;
}

}  // namespace mivo::app
