#pragma once

#include <functional>

namespace mivo::testsupport {

// The one limit of every wait in the tests: long enough that a loaded machine never
// reaches it, short enough that a broken test ends instead of hanging.
inline constexpr int kWaitLimitMs = 20000;

// Asks done() every millisecond until it holds or limitMs have passed; returns done().
// For tests without an event loop (see qt_wait.h for those with one).
bool WaitUntil(const std::function<bool()>& done, int limitMs = kWaitLimitMs);

}  // namespace mivo::testsupport
