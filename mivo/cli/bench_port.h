#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/batch_session.h"
#include "cli/export_target.h"
#include "cli/shared_history_store.h"
#include "fleet/bench_plan.h"

class QEventLoop;
class QThread;

namespace mivo::cli {

class BenchHub;
class PhoneVisit;

// A port of the bench: a link of its own (an interface every socket of its visits is bound
// to, its own USB link address setup) and a thread of its own with its own event loop, so
// that the waits of one phone (the keep-alive pauses, the answers it is given time for)
// never hold up another, and whatever goes wrong with one phone stays with its port. The
// port visits the link again and again: it waits for a phone, provisions it, waits for
// it to be unplugged (its adapter gone, its carrier lost, or the link empty), and so on
// until the run ends. The bench of one link is a port without an interface.
class PortSession {
 public:
  struct Config {
    std::string label;          // empty for the bench of one link
    std::string interfaceName;  // empty: the link the routes choose (the bench of one link)
    int number = 1;             // the port's number in the site's sessions (1, 2, ...)
  };

  PortSession(BenchHub& hub, Config config);
  ~PortSession();
  PortSession(const PortSession&) = delete;
  PortSession& operator=(const PortSession&) = delete;

  const std::string& label() const { return m_config.label; }
  // The interface named for it on the command line; empty for a port found by itself.
  const std::string& interfaceName() const { return m_config.interfaceName; }

  // From the main thread. Starts the port's thread; `onEnded` is called on it once the port
  // has ended (after the run was told to stop).
  void Start(std::function<void()> onEnded);
  // Waits for the port's thread to end.
  void Join();
  // The port's adapter now: its interface name, and whether a phone can be reached over it
  // (it exists, is up and has its carrier). A visit under way when it goes is ended at once.
  void SetAdapter(const std::string& interfaceName, bool usable);
  // Ends the port's current wait (the run stops, or its adapter changed). Any thread.
  void Wake();

 private:
  // On the port's thread.
  void Run();
  void Visit();
  void AfterVisit(const PhoneVisit& visit, int status, const std::string& messages,
                  const BatchVisitReport& report);
  void NoPhone(int status, const std::string& messages, const BatchVisitReport& report);
  std::optional<history::BenchPhone> RowOf(const PhoneVisit& visit, int status);
  history::BenchPhone NewRow(const std::string& mac) const;
  // `settings`: the names of the settings the row is about, for the observer.
  void AddRow(history::BenchPhone row, bool audit, const std::string& rejected = {},
              std::vector<std::string> settings = {});
  void ShowStep(const std::string& mac, const std::string& group, const std::string& step);
  void Wait(int milliseconds);
  bool Usable() const;
  int64_t Now() const { return m_clock.elapsed(); }

  BenchHub& m_hub;
  Config m_config;
  PortHistoryStore m_store;
  fleet::BenchPlanner m_planner;
  QElapsedTimer m_clock;
  TemporaryFolder m_folder;
  std::unique_ptr<QThread> m_thread;

  // Shared with the main thread.
  mutable std::mutex m_mutex;
  std::string m_interface;       // the adapter's interface now
  bool m_usable = false;         // ... and whether a phone can be reached over it
  QObject* m_context = nullptr;  // lives on the port's thread while it runs
  std::atomic<bool> m_wakePending{false};

  // The port's thread only.
  QEventLoop* m_waiting = nullptr;
  const PhoneVisit* m_visit = nullptr;  // the visit under way
  BatchAbort m_abort;
  std::string m_lastNote;    // the last note of a visit that found no phone
  std::string m_refusedMac;  // said to be refused; tried again quietly while it stays so
  int64_t m_session = 0;     // the site's session of the phone this port holds; 0 for none
  std::string m_sessionMac;  // ... and that phone's MAC
  int64_t m_visitStart = 0;
  bool m_gone = false;  // the adapter was gone since the last visit
};

}  // namespace mivo::cli
