/*
 * Polls a condition every millisecond against a steady-clock deadline. A last check after the
 * deadline means a condition met during the final sleep still counts.
 */
#include "testsupport/wait_until.h"

#include <chrono>
#include <thread>

namespace mivo::testsupport {

bool WaitUntil(const std::function<bool()>& done, int limitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace mivo::testsupport
