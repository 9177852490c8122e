/*
 * Creates, enters and removes network namespaces, mostly through the `ip` tool run by RunShell.
 * Every name is checked by SafeName before it goes into a shell line. NetworkNamespace builds
 * PREFIX-PID-N, adds the namespace and brings its loopback up; ok is false when either step fails.
 * RemoveStaleNamespaces parses that name form back out of /run/netns to find the namespaces whose
 * process is gone. InNamespace moves the calling thread with setns and moves it back when the
 * object goes.
 */
#include "testsupport/network_namespace.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "testsupport/child_process.h"
#include "testsupport/temp_folder.h"

namespace mivo::testsupport {
namespace {

// Names are handed to a shell: only these characters ever get into one.
bool SafeName(const std::string& name) {
  // For example, "phones-1234-0" passes, while "Lab" (upper case) and an empty name fail.
  return !name.empty() &&
         name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
}

}  // namespace

NetworkNamespace::NetworkNamespace(const std::string& prefix) {
  // The counter is shared by every object in the process and is atomic, so two threads never get
  // the same N.
  static std::atomic<int> counter{0};
  m_name = prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  // With an unsafe prefix, ok stays false and the destructor runs nothing.
  if (!SafeName(m_name)) return;
  m_ok = RunShell("ip netns add " + m_name + " 2>/dev/null") == 0;
  // Loopback is only brought up when the add succeeded.
  m_ok = m_ok && Ip("link set lo up") == 0;
}

NetworkNamespace::~NetworkNamespace() {
  if (SafeName(m_name)) RunShell("ip netns delete " + m_name + " 2>/dev/null");
}

int NetworkNamespace::Ip(const std::string& arguments) const {
  return RunShell("ip -n " + m_name + " " + arguments + " >/dev/null 2>&1");
}

int NetworkNamespace::Exec(const std::string& command) const {
  return RunShell("ip netns exec " + m_name + " " + command);
}

std::string NetworkNamespace::Output(const std::string& command) const {
  TempFolder folder;
  Exec(command + " > " + folder.Path("out"));
  return ReadFile(folder / "out");
}

void RemoveStaleNamespaces(const std::string& prefix) {
  std::error_code error;
  // The error_code overload means a missing /run/netns gives no entries instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/run/netns", error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix + "-") || !SafeName(name)) continue;
    const std::string rest = name.substr(prefix.size() + 1);
    const size_t dash = rest.find('-');
    // With prefix "ph", the name "ph-4321-2" leaves rest "4321-2": its dash is at 4 and the first
    // non-digit is also at 4, so it goes on. "ph--2" (dash at 0) and "ph-x-2" are skipped.
    if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash) {
      continue;
    }
    const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
    // Signal 0 only probes. Success, or an error other than ESRCH such as EPERM, means the process
    // still exists, so its namespace is kept.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    // The programs that test started inside it (phones) outlived it: they go first.
    RunShell("ip netns pids " + name + " | xargs -r kill -9 2>/dev/null");
    RunShell("ip netns delete " + name + " 2>/dev/null");
  }
}

InNamespace::InNamespace(const std::string& name) {
  // The thread's own namespace is saved so the destructor can return to it; thread-self is used
  // because setns moves only the calling thread.
  m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  const int target = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  m_ok = m_home >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
  if (target >= 0) ::close(target);
}

InNamespace::~InNamespace() {
  // The thread is only moved back when it was actually moved.
  if (m_ok) ::setns(m_home, CLONE_NEWNET);
  if (m_home >= 0) ::close(m_home);
}

bool CanMakeNamespaces() {
  return ::geteuid() == 0 && RunShell("command -v ip >/dev/null 2>&1") == 0;
}

}  // namespace mivo::testsupport
