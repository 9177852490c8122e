#pragma once

// mivo-cli bench on one link of loopback, its phones phonesims started on one port in
// turn, its history in FOLDER/state (benches of one folder share it).

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_command.h"
#include "cli_phone.h"
#include "testsupport/wait_until.h"

namespace mivo::testsupport {

inline size_t CountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// mivo-cli bench on one link of loopback, the phones at `port`; the keep-alive pauses
// `pauseMs` long (none given: the program's own).
class LoopbackBench {
 public:
  explicit LoopbackBench(const TempFolder& folder, std::string pauseMs = "100")
      : m_folder(folder),
        m_tftpPort(FreeUdpPort()),
        m_pauseMs(std::move(pauseMs)),
        m_port(std::to_string(PhonePort(m_tftpPort))) {}

  std::vector<std::string> Argv(const std::vector<std::string>& extra,
                                const std::string& report = "report.csv") const {
    std::vector<std::string> environment = {"TMPDIR=" + m_folder.path().string()};
    if (!m_pauseMs.empty()) environment.push_back("MIVO_CLI_PAUSE_MS=" + m_pauseMs);
    std::vector<std::string> options = {
        "--report",     report.starts_with("/") ? report : m_folder.Path(report),
        "--password",   "tarbu",
        "--phone",      "127.0.0.1",
        "--phone-port", m_port,
        "--tftp-port",  m_tftpPort};
    options.insert(options.end(), extra.begin(), extra.end());
    return BenchCommandLine(m_folder, environment, options);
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
    return std::make_unique<ChildProcess>(
        PhonesimCommandLine("127.0.0.1:" + m_port, m_tftpPort, mac, StatePath(mac), options), true);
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
