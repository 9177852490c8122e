#pragma once

// The command lines every bench test starts: mivo-cli bench over a fleet's files, and
// phonesim as a phone plugged into it. Callers run them as they are (on loopback) or
// behind `ip netns exec NAME` (in a network namespace of the test's own). Needs the
// test's MIVO_CLI_PROGRAM and PHONESIM_PROGRAM.

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/phonesim_process.h"
#include "testsupport/temp_folder.h"

namespace mivo::testsupport {

// `env` with `environment` (`-u NAME` first, then NAME=VALUE) and the bench's history in
// FOLDER/state with no stored Admin password, then mivo-cli bench over FOLDER's inv.csv,
// base.txt, groups/ and secrets, then `options`.
inline std::vector<std::string> BenchCommandLine(const TempFolder& folder,
                                                 const std::vector<std::string>& environment,
                                                 const std::vector<std::string>& options) {
  std::vector<std::string> argv = {"env"};
  argv.insert(argv.end(), environment.begin(), environment.end());
  argv.insert(argv.end(),
              {"MIVO_STATE_DIR=" + folder.Path("state"),
               "MIVO_ADMIN_STORE=" + folder.Path("no-store"), MIVO_CLI_PROGRAM, "bench",
               "--inventory", folder.Path("inv.csv"), "--template", folder.Path("base.txt"),
               "--group-dir", folder.Path("groups"), "--secrets", folder.Path("secrets")});
  argv.insert(argv.end(), options.begin(), options.end());
  return argv;
}

// phonesim as the phone plugged in: listening at `listen`, sending its TFTP requests to
// `tftpPort`, answering as `mac`, its settings kept in the file `state` from one plug-in
// to the next, every request logged on its standard error; then `options` (its
// firmware version, its scripted faults).
inline std::vector<std::string> PhonesimCommandLine(const std::string& listen,
                                                    const std::string& tftpPort,
                                                    const std::string& mac,
                                                    const std::string& state,
                                                    const std::vector<std::string>& options = {}) {
  std::vector<std::string> argv = {PHONESIM_PROGRAM, "--listen", listen,  "--tftp-port",
                                   tftpPort,         "-v",       "--mac", mac,
                                   "--state",        state};
  argv.insert(argv.end(), options.begin(), options.end());
  return argv;
}

// The loopback port a bench's phones are plugged in at: the one the system gave the first
// phonesim, kept for those after it. 0 when phonesim did not start.
inline uint16_t PhonePort(const std::string& tftpPort) {
  PhonesimProcess first(PHONESIM_PROGRAM, {"--tftp-port", tftpPort});
  const uint16_t port = first.Port();
  first.Stop();
  return port;
}

}  // namespace mivo::testsupport
