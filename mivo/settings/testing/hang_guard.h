#pragma once

#include <unistd.h>

namespace mivo::testing {

// Ends the test program (SIGALRM) if the scope is not left within `seconds`: a call that
// would wait forever, such as an open of a FIFO without a writer, fails the test at once
// instead of holding the suite until its time-out.
class HangGuard {
 public:
  explicit HangGuard(unsigned seconds = 20) { ::alarm(seconds); }
  ~HangGuard() { ::alarm(0); }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

}  // namespace mivo::testing
