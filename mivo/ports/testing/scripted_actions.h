#pragma once

#include <deque>
#include <functional>
#include <utility>

namespace mivo::testing {

// What a test scripts to happen inside modal calls (a box, a dialog, a pause), one action
// per call, as the nested event loop of the real call delivers events while it runs.
using ScriptedActions = std::deque<std::function<void()>>;

// Runs the next action, if there is one. It leaves the queue before it runs, so it may
// queue more or make further modal calls.
inline void RunNext(ScriptedActions& actions) {
  if (actions.empty()) return;
  auto action = std::move(actions.front());
  actions.pop_front();
  action();
}

}  // namespace mivo::testing
