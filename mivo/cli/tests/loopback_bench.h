#pragma once

// mivo-cli bench on one link of loopback, its phones phonesims started on one port in
// turn, its history in FOLDER/state (benches of one folder share it).

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "cli_phone.h"
#include "testsupport/wait_until.h"

namespace mivo::testsupport {

inline size_t CountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// mivo-cli bench on one link of loopback, the phones at `port`.
class LoopbackBench {
 public:
  explicit LoopbackBench(const TempFolder& folder, std::string pauseMs = "100")
      : m_folder(folder), m_tftpPort(FreeUdpPort()), m_pauseMs(std::move(pauseMs)) {
    PhonesimProcess first(PHONESIM_PROGRAM, {"--tftp-port", m_tftpPort});
    m_port = std::to_string(first.Port());
    first.Stop();
  }

  std::vector<std::string> Argv(const std::vector<std::string>& extra,
                                const std::string& report = "report.csv") const {
    std::vector<std::string> argv = {"env",
                                     "MIVO_STATE_DIR=" + m_folder.Path("state"),
                                     "MIVO_ADMIN_STORE=" + m_folder.Path("no-store"),
                                     "MIVO_CLI_PAUSE_MS=" + m_pauseMs,
                                     "TMPDIR=" + m_folder.path().string(),
                                     MIVO_CLI_PROGRAM,
                                     "bench",
                                     "--inventory",
                                     m_folder.Path("inv.csv"),
                                     "--template",
                                     m_folder.Path("base.txt"),
                                     "--group-dir",
                                     m_folder.Path("groups"),
                                     "--secrets",
                                     m_folder.Path("secrets"),
                                     "--report",
                                     report.starts_with("/") ? report : m_folder.Path(report),
                                     "--password",
                                     "tarbu",
                                     "--phone",
                                     "127.0.0.1",
                                     "--phone-port",
                                     m_port,
                                     "--tftp-port",
                                     m_tftpPort};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }
  void Start(const std::vector<std::string>& extra = {}, const std::string& report = "report.csv") {
    m_process = std::make_unique<ChildProcess>(Argv(extra, report), true);
  }
  std::string Err() { return m_process->ReadAll(true); }
  size_t Rows() { return CountOf(Err(), "unplug it and plug in the next phone"); }
  int Stop() {
    ::kill(m_process->pid(), SIGTERM);
    return m_process->Wait();
  }
  ChildProcess& process() { return *m_process; }

  // The phone plugged in until its row was said; its transcript.
  std::string Handle(const std::string& mac, std::vector<std::string> options = {}) {
    const size_t before = Rows();
    auto phone = Plug(mac, options);
    EXPECT_TRUE(WaitUntil([&] { return Rows() > before; }, 60000)) << Err();
    phone->Stop();
    return phone->ReadAll(true);
  }
  std::unique_ptr<ChildProcess> Plug(const std::string& mac, std::vector<std::string> options) {
    std::vector<std::string> argv = {PHONESIM_PROGRAM, "--listen", "127.0.0.1:" + m_port,
                                     "--tftp-port",    m_tftpPort, "-v",
                                     "--mac",          mac,        "--state",
                                     StatePath(mac)};
    argv.insert(argv.end(), options.begin(), options.end());
    return std::make_unique<ChildProcess>(argv, true);
  }
  std::string StatePath(const std::string& mac) const { return m_folder.Path("phone-" + mac); }
  const std::string& port() const { return m_port; }

 private:
  const TempFolder& m_folder;
  std::string m_tftpPort;
  std::string m_pauseMs;
  std::string m_port;
  std::unique_ptr<ChildProcess> m_process;
};

}  // namespace mivo::testsupport
