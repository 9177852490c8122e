/*
 * Keeps the bench's port sessions in step with the network interfaces a link watch reports. Start
 * makes the ports named in the setup, or one unnamed port when none are named. A socket notifier
 * then turns each readable watch descriptor into OnWatchReadable, whose changes go through Apply
 * and Gone. m_byInterface maps only the interfaces present now to their session, while m_ports
 * owns every session made, in creation order. m_running counts started sessions; each session's
 * end is posted to this object's thread, and the last one fires m_onAllEnded.
 */
#include "cli/bench_port_set.h"

#include <algorithm>

#include "cli/bench_hub.h"
#include "fleet/bench_ports.h"
#include "link/usb_link_address.h"

namespace mivo::cli {

PortSet::PortSet(BenchHub& hub) : m_hub(hub) {}

PortSet::~PortSet() {
  // The notifier goes first so no OnWatchReadable call can arrive while the sessions' threads are
  // being joined.
  m_notifier.reset();
  JoinAll();
}

bool PortSet::Start() {
  const BenchSetup& setup = m_hub.setup();
  if (!setup.HasPorts()) {
    // No watch is opened here: the single port has an empty label and interface and is never tied
    // to an adapter.
    Port("", "");
    return true;
  }
  m_watch = std::make_unique<link::LinkWatch>();
  if (!m_watch->IsOpen()) {
    m_hub.console().Error("bench: cannot watch the network interfaces (netlink)");
    return false;
  }
  const std::vector<link::InterfaceState> interfaces = m_watch->Snapshot();
  // The ports named on the command line exist from the start, their adapter there or not.
  for (const fleet::PortSpec& spec : setup.ports) {
    const bool there = std::any_of(interfaces.begin(), interfaces.end(), [&](const auto& state) {
      return state.name == spec.interfaceName;
    });
    // A named interface missing from the snapshot gets an empty device, so its label is built from
    // the spec's label and interface name alone.
    const std::string device = there ? link::InterfaceDeviceLink(spec.interfaceName) : "";
    Port(fleet::PortLabel(spec.label, device, spec.interfaceName), spec.interfaceName);
  }
  // The notifier is made only after every named port exists, so Apply finds their sessions when
  // events arrive.
  m_notifier = std::make_unique<QSocketNotifier>(m_watch->Descriptor(), QSocketNotifier::Read);
  connect(m_notifier.get(), &QSocketNotifier::activated, this, &PortSet::OnWatchReadable);
  // Reconciling the same snapshot attaches the named adapters already present and, with autoPorts,
  // makes ports for USB adapters already plugged in.
  Follow(interfaces);
  return true;
}

void PortSet::OnWatchReadable() {
  bool lost = false;
  // When Read reports lost, events may have been missed, so the partial changes are dropped and a
  // fresh snapshot is reconciled instead.
  const std::vector<link::LinkWatch::Change> changes = m_watch->Read(lost);
  if (lost) {
    Follow(m_watch->Snapshot());
    return;
  }
  for (const link::LinkWatch::Change& change : changes) {
    if (change.removed) {
      Gone(change.state.name);
    } else {
      Apply(change.state);
    }
  }
}

// Every interface as it is now: those gone since are gone.
void PortSet::Follow(const std::vector<link::InterfaceState>& interfaces) {
  // Names are collected first and removed after the loop, because Gone erases from m_byInterface
  // and would invalidate the loop's iterator.
  std::vector<std::string> gone;
  for (const auto& [name, port] : m_byInterface) {
    if (std::none_of(interfaces.begin(), interfaces.end(),
                     [&name = name](const auto& state) { return state.name == name; })) {
      gone.push_back(name);
    }
  }
  for (const std::string& name : gone) Gone(name);
  for (const link::InterfaceState& state : interfaces) Apply(state);
}

void PortSet::Apply(const link::InterfaceState& state) {
  const BenchSetup& setup = m_hub.setup();
  // A named interface reuses the session Start made for it, found by interfaceName; if several
  // match, the last one is kept.
  const auto named = std::find_if(setup.ports.begin(), setup.ports.end(), [&](const auto& spec) {
    return spec.interfaceName == state.name;
  });
  PortSession* port = nullptr;
  if (named != setup.ports.end()) {
    for (const auto& session : m_ports) {
      if (session->interfaceName() == state.name) port = session.get();
    }
  } else if (setup.autoPorts && link::IsUsbLinkAdapter(state.alias)) {
    // While stopping, a new USB adapter gets no port and is left unmapped.
    if (m_hub.Stopping()) return;
    // Port returns the existing session whose label equals the one built here, so an adapter that
    // returns with the same label gets its earlier session and number back.
    port =
        &Port(fleet::PortLabel("", link::InterfaceDeviceLink(state.name), state.name), state.name);
  }
  // Null here means the interface is unnamed and either autoPorts is off or its alias is not a USB
  // link adapter.
  if (port == nullptr) {
    // No longer an adapter of ours (its alias changed): as if it had gone.
    Gone(state.name);
    return;
  }
  m_byInterface[state.name] = port;
  // The adapter counts as usable only when up with carrier; an interface that is up without
  // carrier stays mapped, but its session is told false.
  port->SetAdapter(state.name, state.up && state.carrier);
}

void PortSet::Gone(const std::string& interfaceName) {
  const auto found = m_byInterface.find(interfaceName);
  if (found == m_byInterface.end()) return;
  // The session stays in m_ports and only loses its mapping; an unknown name returns early, so
  // repeated removals do nothing.
  found->second->SetAdapter(interfaceName, false);
  m_byInterface.erase(found);
}

PortSession& PortSet::Port(const std::string& label, const std::string& interfaceName) {
  // Sessions are matched by label, so asking twice for one label starts no second session.
  for (const auto& session : m_ports) {
    if (session->label() == label) return *session;
  }
  // Numbers start at 1 in creation order; sessions are never removed, so each number stays
  // distinct.
  const int number = static_cast<int>(m_ports.size()) + 1;
  m_ports.push_back(
      std::make_unique<PortSession>(m_hub, PortSession::Config{label, interfaceName, number}));
  PortSession& port = *m_ports.back();
  m_hub.console().AddPort(label, BenchClockMs());
  if (status::BenchObserver* observer = m_hub.setup().observer) {
    // The bench of one link is known by the phone's address.
    const link::LinkEndpoints& phone = m_hub.setup().batch.connect.endpoints;
    // An empty label, as on a single-link bench, is reported as "phone ADDR:PORT" from the connect
    // endpoints.
    observer->OnPortAdded(number, !label.empty() ? label
                                                 : "phone " + phone.phoneAddress + ":" +
                                                       std::to_string(phone.phonePort));
  }
  // The end callback runs on the session's thread, so it queues PortEnded onto this object's
  // thread instead of touching m_running there.
  ++m_running;
  port.Start(
      [this] { QMetaObject::invokeMethod(this, &PortSet::PortEnded, Qt::QueuedConnection); });
  return port;
}

void PortSet::PortEnded() {
  // When the count returns to zero, the all-ended callback runs.
  if (--m_running == 0 && m_onAllEnded) m_onAllEnded();
}

void PortSet::WakeAll() {
  for (const auto& port : m_ports) port->Wake();
  // With nothing running, no PortEnded will ever come, so the all-ended callback is queued here to
  // still run once.
  if (m_running == 0 && m_onAllEnded) {
    QMetaObject::invokeMethod(this, m_onAllEnded, Qt::QueuedConnection);
  }
}

void PortSet::JoinAll() {
  // Waits for every session ever made, whether or not it still has an adapter.
  for (const auto& port : m_ports) port->Join();
}

}  // namespace mivo::cli
