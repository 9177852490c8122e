#pragma once

#include <map>
#include <memory>
#include <string>

#include "host_port.h"
#include "win32_registry.h"

namespace nexinst {

// The machine this program runs on, through the Win32 API: HKEY_LOCAL_MACHINE,
// the system's version, default language and Windows directory, the
// private-profile reader, the debugger output, processes, message boxes,
// files and the service control manager.
//
// Where no window can be shown (a session without a desktop, such as a
// service or a headless Wine), message boxes are written to stderr as
// "Caption: text", the usage window to stdout, and the Yes/No question is
// asked on stdout and answered on stdin: "y", "yes" or an empty line is Yes,
// anything else or no input at all is No.
class Win32Host : public Host {
 public:
  struct Options {
    // Every pause lasts `wait_scale` times its length; the clock still
    // advances by the full length.
    double wait_scale = 1.0;
  };

  explicit Win32Host(const Options& options);
  ~Win32Host() override;
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  Registry& registry() override { return m_registry; }
  SystemFacts System() const override;
  std::string ProgramPath() const override;
  std::optional<std::string> WindowsDirectory() const override;
  // The system's reader: values longer than 127 characters are cut to 127.
  std::string ReadProfileString(std::string_view file, std::string_view section,
                                std::string_view key) override;
  void Trace(std::string_view text) override;
  void Pause(int ms) override;
  int64_t TickMs() override;
  // The command line goes to CreateProcessA unchanged, so the system's own
  // search finds a program named without a folder.
  std::optional<ProcessId> Start(std::string_view command_line, bool hidden) override;
  bool WaitForExit(ProcessId process, int ms) override;
  std::optional<uint32_t> ExitCode(ProcessId process) override;
  void MessageBox(std::string_view caption, std::string_view text) override;
  void ShowTextWindow(std::string_view caption, const std::vector<std::string>& lines) override;
  bool AskYesNo(std::string_view caption, const std::vector<std::string>& lines) override;
  bool BroadcastMessage(std::string_view message_name) override;
  bool FileExists(std::string_view path) override;
  // Sorted by name.
  std::vector<std::string> ListFiles(std::string_view dir, std::string_view extension) override;
  std::optional<uint64_t> FileSize(std::string_view path) override;
  std::optional<std::vector<uint8_t>> ReadFileStart(std::string_view path,
                                                    size_t max_bytes) override;
  bool DeleteFile(std::string_view path) override;
  bool ServiceManagerAvailable() override;
  bool LockServiceDatabase() override;
  void UnlockServiceDatabase() override;
  std::optional<uint32_t> ServiceState(std::string_view service) override;
  bool SetServiceStartType(std::string_view service, uint32_t start_type) override;

 private:
  struct ServiceLock;

  Options m_options;
  Win32Registry m_registry;
  // Started programs by id; their process handles close with the host.
  std::map<ProcessId, void*> m_processes;
  ProcessId m_next_process = 1;
  std::unique_ptr<ServiceLock> m_service_lock;
  int64_t m_skipped_ms = 0;
};

}  // namespace nexinst
