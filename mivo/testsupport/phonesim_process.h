#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/child_process.h"

namespace mivo::testsupport {

// How phonesim is started.
struct PhonesimStart {
  // --listen: port 0, so the system picks a free port and no two tests collide.
  std::string listen = "127.0.0.1:0";
  // Words put before the program, e.g. {"ip", "netns", "exec", "NAME"}.
  std::vector<std::string> wrapper;
  // Keep its stderr (its log, with -v) for Log().
  bool captureLog = false;
};

// phonesim on the port it picked itself: it prints that port as its first line.
class PhonesimProcess : public ChildProcess {
 public:
  // Starts `program` with --listen and `options`, and reads the port line.
  PhonesimProcess(const std::string& program, const std::vector<std::string>& options = {},
                  const PhonesimStart& start = {});

  // The port phonesim listens on; 0 when its first line was no port (it did not start).
  std::uint16_t Port() const { return m_port; }
  // Its first line, as printed.
  const std::string& FirstLine() const { return m_firstLine; }
  // Its stderr so far (empty unless captured).
  std::string Log() { return ReadAll(true); }

 private:
  std::string m_firstLine;
  std::uint16_t m_port = 0;
};

}  // namespace mivo::testsupport
