#pragma once

// phonesim on loopback and mivo-cli pointed at it, for the tests that run mivo-cli's
// phone commands as an administrator's script runs them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/phonesim_process.h"
#include "testsupport/temp_folder.h"
#include "testsupport/udp_port.h"

namespace mivo::testsupport {

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// A UDP port for the utility's TFTP server, reserved for this test process.
inline std::string FreeUdpPort() {
  const std::uint16_t port = ReserveUdpPort();
  return port == 0 ? std::string() : std::to_string(port);
}

// mivo-cli ARGS (shell words) with the history in FOLDER/state and no stored Admin
// password; a run that would not end is stopped after a minute (status 124).
inline CliRun RunCli(const TempFolder& folder, const std::string& arguments) {
  static std::atomic<int> runs{0};
  const std::string name = std::to_string(++runs);
  const std::string out = folder.Path("out-" + name);
  const std::string err = folder.Path("err-" + name);
  CliRun run;
  run.status = RunShell("MIVO_ADMIN_STORE='" + folder.Path("no-store") + "' MIVO_STATE_DIR='" +
                        folder.Path("state") + "' timeout 60 '" + MIVO_CLI_PROGRAM + "' " +
                        arguments + " >'" + out + "' 2>'" + err + "' </dev/null");
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  return run;
}

// The same against the phone at `port`, with the Admin password and the utility's TFTP
// port.
inline CliRun RunCliAgainst(const TempFolder& folder, const std::string& arguments,
                            const std::string& port, const std::string& tftpPort,
                            const std::string& password = "tarbu") {
  return RunCli(folder, arguments + " --password '" + password +
                            "' --phone 127.0.0.1 --phone-port " + port + " --tftp-port " +
                            tftpPort);
}

// One phonesim on loopback (its -v log kept) with the options given, and mivo-cli
// pointed at it.
class CliPhone {
 public:
  CliPhone(const TempFolder& folder, std::vector<std::string> options = {})
      : m_folder(folder), m_tftpPort(FreeUdpPort()) {
    options.insert(options.end(), {"--tftp-port", m_tftpPort, "-v"});
    PhonesimStart start;
    start.captureLog = true;
    m_process = std::make_unique<PhonesimProcess>(PHONESIM_PROGRAM, options, start);
  }
  bool Ready() const { return m_process->Port() != 0; }
  const std::string& tftpPort() const { return m_tftpPort; }

  // mivo-cli COMMAND ARGS (shell words) against this phone.
  CliRun Cli(const std::string& arguments, const std::string& password = "tarbu") const {
    return RunCliAgainst(m_folder, arguments, std::to_string(m_process->Port()), m_tftpPort,
                         password);
  }
  // The options that point mivo-cli at this phone, as separate words (for a mivo-cli the
  // test starts itself).
  std::vector<std::string> Endpoint(const std::string& password = "tarbu") const {
    return {"--password",  password,       "--phone",
            "127.0.0.1",   "--phone-port", std::to_string(m_process->Port()),
            "--tftp-port", m_tftpPort};
  }
  // mivo-cli COMMAND ARGS with the same history, for the commands that need no phone.
  CliRun Local(const std::string& arguments) const { return RunCli(m_folder, arguments); }

  // phonesim's log so far: every request, reply and TFTP packet.
  std::string Log() { return m_process->Log(); }
  // Ends phonesim (its state file is then written).
  void Stop() { m_process->Stop(); }

 private:
  const TempFolder& m_folder;
  std::string m_tftpPort;
  std::unique_ptr<PhonesimProcess> m_process;
};

// `text` (configuration lines ended by CR LF) with the lines of some settings replaced,
// found by name, or added at the end.
inline std::string Edited(std::string text,
                          const std::vector<std::pair<std::string, std::string>>& values) {
  text = "\n" + text;
  for (const auto& [name, value] : values) {
    const std::size_t at = text.find("\n" + name + "=");
    if (at == std::string::npos) {
      text += name + "=" + value + "\r\n";
      continue;
    }
    const std::size_t end = text.find("\r\n", at + 1);
    text.replace(at + 1, end - at - 1, name + "=" + value);
  }
  return text.substr(1);
}

// Runs the cases side by side (each against a phone of its own): the phone's pauses,
// not the machine, make these tests take their time.
inline void RunSideBySide(const std::vector<std::function<void()>>& cases) {
  std::vector<std::thread> threads;
  for (const auto& run : cases) threads.emplace_back(run);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace mivo::testsupport
