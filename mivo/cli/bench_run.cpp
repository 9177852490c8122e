/*
 * Runs one bench run: it builds the console, hub and port set, then runs a Qt event loop until
 * every port has ended. A stop, from a signal or from the hub, queues WakeAll on the port set's
 * thread. The port set's all-ended callback quits the loop. Heartbeat and redraw timers tick while
 * the loop runs.
 */
#include "cli/bench_run.h"

#include <QEventLoop>
#include <QTimer>
#include <iostream>

#include "cli/bench_port_set.h"
#include "cli/exit_codes.h"
#include "cli/signal_wait.h"

namespace mivo::cli {
namespace {

constexpr int kHeartbeatMs = 5000;

}  // namespace

int ProvisionPhones(const BenchSetup& setup, history::HistoryStore& store) {
  size_t width = 80;
  BenchConsole console(std::cerr, ConsoleFormFor(setup.HasPorts(), width), width);
  BenchHub hub(setup, store, console);
  // When Begin fails, no port or timer is set up and the hub's status is returned as is.
  if (!hub.Begin()) return hub.Status();
  QEventLoop loop;
  PortSet ports(hub);
  hub.SetOnStop([&ports] {
    // From whichever thread stops the run: every port is woken on its own thread.
    QMetaObject::invokeMethod(
        &ports, [&ports] { ports.WakeAll(); }, Qt::QueuedConnection);
  });
  ports.SetOnAllEnded([&loop] { loop.quit(); });
  SignalWatch watch;
  watch.SetOnSignal([&](int) {
    // Only the first signal prints the message; later ones just call Stop again.
    if (!hub.Stopping()) console.Say("stopping after the current phone's step");
    hub.Stop();
  });
  const std::string run = "run " + std::to_string(hub.runId());
  console.Say(setup.HasPorts() ? run + ": plug in phones" : run + ": plug in a phone");
  // The site's store sees this bench alive while it runs.
  QTimer heartbeat;
  QObject::connect(&heartbeat, &QTimer::timeout, [&hub] { hub.Heartbeat(); });
  heartbeat.start(kHeartbeatMs);
  QTimer redraw;
  QObject::connect(&redraw, &QTimer::timeout, [&console] { console.Redraw(BenchClockMs()); });
  // The once-a-second redraw runs only in board form; other forms redraw only at the start and the
  // end.
  if (console.form() == BenchConsole::Form::kBoard) redraw.start(1000);
  if (ports.Start()) {
    console.Redraw(BenchClockMs());
    loop.exec();
  } else {
    // The loop never runs when Start fails; Stop marks the run as stopping before the same
    // teardown below.
    hub.Stop();
  }
  redraw.stop();
  heartbeat.stop();
  // Ports are joined before hub.End, so no port thread still uses the hub once it ends.
  ports.JoinAll();
  hub.End();
  console.Redraw(BenchClockMs());
  return hub.Status();
}

}  // namespace mivo::cli
