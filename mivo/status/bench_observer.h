#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mivo::status {

// The phone a port works on, as far as the bench knows it yet: all empty while it
// connects, the MAC and firmware once the phone answered, the group once its inventory
// row was found.
struct PortPhone {
  std::string mac;  // as NormalizeMac gives it
  std::string group;
  std::string firmware;  // the version the phone reported
};

// How a phone's handling ended, as its report row says it.
struct PhoneResult {
  std::string mac;
  std::string group;
  // "provisioned", "unchanged", "already done", "not in inventory", "not in this run",
  // "refused" or "failed".
  std::string result;
  std::string step;   // failed: the step that failed
  std::string error;  // failed: what went wrong
  // The names (never the values) of the settings involved: those the export changed, or
  // those a failure is about.
  std::vector<std::string> settings;
  std::string firmware;  // the version the phone runs now
  int64_t durationMs = 0;
};

// What a bench tells those who watch it (the status page, the result hooks). Ports are
// numbered from 1 by the bench. Every call returns at once: an observer that has slow
// work to do hands it to a thread of its own. Whether calls may come from several
// threads is said by each observer.
class BenchObserver {
 public:
  virtual ~BenchObserver() = default;

  // The bench started its run `run` of the history.
  virtual void OnRunStarted(int64_t run) = 0;
  // A port joined the bench; `label` names it for the operator (its interface, its
  // place behind a hub).
  virtual void OnPortAdded(int port, std::string_view label) = 0;
  virtual void OnPortRemoved(int port) = 0;
  // The phone on `port` entered `step` ("connect", "firmware", "plan", "backup",
  // "export", "read-back", ...) or moved on in it: `progress` in percent, -1 when the
  // step cannot say.
  virtual void OnStep(int port, const PortPhone& phone, std::string_view step, int progress) = 0;
  // The phone on `port` is handled: exactly once per phone.
  virtual void OnResult(int port, const PhoneResult& result) = 0;
};

// Several observers as one, told in the order added. As thread-safe as each of them.
class BenchObservers final : public BenchObserver {
 public:
  void Add(BenchObserver* observer) { m_observers.push_back(observer); }
  bool empty() const { return m_observers.empty(); }

  void OnRunStarted(int64_t run) override {
    for (BenchObserver* observer : m_observers) observer->OnRunStarted(run);
  }
  void OnPortAdded(int port, std::string_view label) override {
    for (BenchObserver* observer : m_observers) observer->OnPortAdded(port, label);
  }
  void OnPortRemoved(int port) override {
    for (BenchObserver* observer : m_observers) observer->OnPortRemoved(port);
  }
  void OnStep(int port, const PortPhone& phone, std::string_view step, int progress) override {
    for (BenchObserver* observer : m_observers) observer->OnStep(port, phone, step, progress);
  }
  void OnResult(int port, const PhoneResult& result) override {
    for (BenchObserver* observer : m_observers) observer->OnResult(port, result);
  }

 private:
  std::vector<BenchObserver*> m_observers;
};

}  // namespace mivo::status
