#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "link/phone_link_status.h"
#include "operations/operation_hooks.h"
#include "ports/window_port.h"

namespace mivo::app {

// The one list of what hears the link in the program: the windows, the automatic import,
// the safe changes' record, an export with its nets while it runs, the main frame. Each
// adds itself once and removes itself before it goes; the link's notifications (a reply, a
// transfer kind, a link state) reach them in the order they were added. GUI thread only.
// A hook may open a modal dialog, in whose loop further notifications arrive, and may add
// or remove listeners meanwhile: one removed hears nothing more, one added hears from the
// next notification on.
class LinkListeners {
 public:
  void Add(operations::OperationHooks& listener);
  // Harmless for a listener not in the list.
  void Remove(const operations::OperationHooks& listener);
  bool Contains(const operations::OperationHooks& listener) const;

  // Passes one of the link's notifications (hints 2, 4 and 5; others are ignored) to every
  // listener; `currentState` gives the link state as each listener is called.
  void Notify(UpdateHint hint, const HintArgument& argument,
              const std::function<link::PhoneLinkState()>& currentState);

 private:
  struct Entry {
    operations::OperationHooks* listener;
    std::uint64_t serial;  // tells a listener added again apart from its removed self
  };
  bool Holds(const Entry& entry) const;

  std::vector<Entry> m_entries;
  std::uint64_t m_nextSerial = 0;
};

}  // namespace mivo::app
