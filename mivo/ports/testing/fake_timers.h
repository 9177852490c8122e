#pragma once

#include <map>
#include <vector>

#include "ports/testing/scripted_actions.h"
#include "ports/timer_port.h"

namespace mivo::testing {

// Timers by id: which run, with which period, and how often each was started.
class FakeTimers : public TimerPort {
 public:
  void StartTimer(int id, int periodMs) override {
    running[id] = periodMs;
    ++starts[id];
  }
  void StopTimer(int id) override { running.erase(id); }
  bool IsRunning(int id) const { return running.count(id) != 0; }

  std::map<int, int> running;
  std::map<int, int> starts;
};

// A pause runs the next scripted action, as the nested loop of a real pause delivers
// socket events and timer ticks while it waits.
class FakePause : public PausePort {
 public:
  void Pause(int milliseconds) override {
    pauses.push_back(milliseconds);
    RunNext(whilePaused);
  }
  std::vector<int> pauses;
  ScriptedActions whilePaused;
};

}  // namespace mivo::testing
