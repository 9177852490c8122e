#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/bench_port.h"
#include "link/nl/link_watch.h"

namespace mivo::cli {

class BenchHub;

// The ports of a bench run, kept on the main thread: the one link of a bench without
// ports; the ports named by --port, each following its interface as it comes and goes;
// with --ports auto every USB link adapter (an interface whose alias begins with the
// adapter prefix) that is there or shows up later, labelled by its USB path or name. The
// link watch tells which adapter is there, up and has its carrier.
class PortSet final : public QObject {
 public:
  explicit PortSet(BenchHub& hub);
  ~PortSet() override;

  // Makes the ports known now and starts them. False after a message when the network
  // interfaces cannot be watched.
  bool Start();
  // Called on the main thread once every port has ended after the run was told to stop.
  void SetOnAllEnded(std::function<void()> onAllEnded) { m_onAllEnded = std::move(onAllEnded); }
  // Ends every port's current wait (the run stops).
  void WakeAll();
  void JoinAll();
  size_t size() const { return m_ports.size(); }

 private:
  void OnWatchReadable();
  void Follow(const std::vector<link::InterfaceState>& interfaces);
  void Apply(const link::InterfaceState& state);
  void Gone(const std::string& interfaceName);
  PortSession& Port(const std::string& label, const std::string& interfaceName);
  void PortEnded();

  BenchHub& m_hub;
  std::vector<std::unique_ptr<PortSession>> m_ports;
  std::map<std::string, PortSession*> m_byInterface;  // the adapters there now
  std::unique_ptr<link::LinkWatch> m_watch;
  std::unique_ptr<QSocketNotifier> m_notifier;
  std::function<void()> m_onAllEnded;
  int m_running = 0;
};

}  // namespace mivo::cli
