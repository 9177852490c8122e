/*
 * Runs a site's shell command once for each phone result, on a worker thread of its own, so the
 * bench never waits for a hook. OnResult queues a call under the mutex and wakes the worker. Work
 * pops calls in order and runs each through RunOne with the lock released. RunOne spawns the shell
 * in a process group of its own, with a trimmed environment built by HookEnvironment, and waits up
 * to the limit before killing the group. Drain and the destructor wait on the same condition
 * variable. That variable is signalled whenever the queue or the running flag changes.
 */
#include "status/result_hooks.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "text/terminal.h"

extern char** environ;

namespace mivo::status {
namespace {

using Clock = std::chrono::steady_clock;

// Example: a hook that ignores SIGTERM is killed one second after the time limit runs out.
constexpr std::chrono::milliseconds kGrace{1000};  // from SIGTERM to SIGKILL

// The name is the part before the first '='; an entry with no '=' is taken whole as its name. Any
// name beginning with "LC_", such as LC_ALL, is also kept.
bool Inherited(std::string_view entry) {
  const std::string_view name = entry.substr(0, entry.find('='));
  for (const std::string_view kept :
       {"PATH", "HOME", "USER", "LOGNAME", "LANG", "LANGUAGE", "TZ", "TMPDIR"}) {
    if (name == kept) return true;
  }
  return name.substr(0, 3) == "LC_";
}

// Maps a wait status the way a shell reports it. Example: a hook ended by SIGKILL (9) gives 137.
// Anything neither exited nor signalled gives -1.
int ShellStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Waits up to `limit` for `pid` to end; its wait status, or nullopt when it still runs.
std::optional<int> WaitFor(pid_t pid, int pidfd, std::chrono::milliseconds limit) {
  const Clock::time_point end = Clock::now() + limit;
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    // A waitpid failure other than EINTR returns -1 as the status rather than nullopt, so the
    // caller stops waiting instead of killing.
    if (done < 0 && errno != EINTR) return -1;
    const Clock::time_point now = Clock::now();
    if (now >= end) return std::nullopt;
    // Rounded up, so a wait with a fraction of a millisecond left still sleeps once rather than
    // spinning with a zero timeout.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
    // With a pidfd, poll wakes as soon as the child ends. Without one (pidfd_open failed), the
    // loop sleeps at most 20 ms per round and checks again.
    if (pidfd >= 0) {
      pollfd ready{pidfd, POLLIN, 0};
      ::poll(&ready, 1, static_cast<int>(left));
    } else {
      ::usleep(static_cast<useconds_t>(std::min<int64_t>(left, 20) * 1000));
    }
  }
}

}  // namespace

std::string DescribeHook(const HookOutcome& outcome, std::chrono::milliseconds limit) {
  // Example: mac "02:00:00:00:00:01" on port 3 gives "the hook for 02:00:00:00:00:01 on port 3".
  // An empty mac reads "a phone".
  const std::string which = "the hook for " + (outcome.mac.empty() ? "a phone" : outcome.mac) +
                            " on port " + std::to_string(outcome.port);
  switch (outcome.kind) {
    case HookOutcome::Kind::kExited:
      if (outcome.status == 0) return "";
      return which + " ended with status " + std::to_string(outcome.status);
    case HookOutcome::Kind::kKilled:
      // A limit of 30000 ms is written "30 s"; 1500 ms, which is not whole seconds, is written
      // "1500 ms".
      return which + " ran longer than " +
             (limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " s"
                                        : std::to_string(limit.count()) + " ms") +
             " and was killed; the bench goes on";
    case HookOutcome::Kind::kNotStarted:
      return which + " could not be started: " + outcome.error;
  }
  return "";
}

std::vector<std::string> HookEnvironment(int port, const PhoneResult& result,
                                         const std::vector<std::string>& inherited) {
  std::vector<std::string> environment;
  bool path = false;
  for (const std::string& entry : inherited) {
    if (!Inherited(entry)) continue;
    // rfind with position 0 is a prefix test, so only an entry named exactly PATH counts, not one
    // like PATHS=.
    path = path || entry.rfind("PATH=", 0) == 0;
    environment.push_back(entry);
  }
  // Added only when the bench's own PATH was filtered out or absent, so the shell can still find
  // ordinary commands.
  if (!path) environment.emplace_back("PATH=/usr/local/bin:/usr/bin:/bin");
  environment.push_back("MIVO_MAC=" + text::EscapeForTerminal(result.mac));
  environment.push_back("MIVO_PORT=" + std::to_string(port));
  environment.push_back("MIVO_GROUP=" + text::EscapeForTerminal(result.group));
  environment.push_back("MIVO_RESULT=" + text::EscapeForTerminal(result.result));
  environment.push_back("MIVO_STEP=" + text::EscapeForTerminal(result.step));
  environment.push_back("MIVO_ERROR=" + text::EscapeForTerminal(result.error));
  return environment;
}

ResultHooks::ResultHooks(std::string command, std::chrono::milliseconds limit, Report report)
    : m_command(std::move(command)), m_limit(limit), m_report(std::move(report)) {
  // The environment is copied once, here, before the worker starts; later changes to the bench's
  // environment do not reach hooks.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    m_inherited.emplace_back(*entry);
  }
  // Started last, after every member Work reads has been set.
  m_worker = std::thread([this] { Work(); });
}

ResultHooks::~ResultHooks() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  // Wakes the worker. Work keeps running until the queue is empty even after m_stop is set, so
  // queued hooks still run before join returns.
  m_changed.notify_all();
  m_worker.join();
}

void ResultHooks::OnResult(int port, const PhoneResult& result) {
  {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(Call{port, result});
  }
  m_changed.notify_all();
}

void ResultHooks::Drain() {
  std::unique_lock lock(m_mutex);
  // Checks the running flag as well as the queue, because Work pops a call before running it. An
  // empty queue alone would let Drain return while the last hook is still running.
  m_changed.wait(lock, [this] { return m_queue.empty() && !m_running; });
}

void ResultHooks::Work() {
  std::unique_lock lock(m_mutex);
  while (true) {
    // Sleeps until there is work or a stop request. A stop with calls still queued falls through
    // and keeps working.
    m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
    if (m_queue.empty()) return;  // stopping, and nothing left
    const Call call = std::move(m_queue.front());
    m_queue.pop_front();
    // Set under the lock before unlocking, so Drain cannot see an empty queue and an idle worker
    // in between.
    m_running = true;
    // The hook and the report run without the lock. OnResult, and a report that calls it, can go
    // on without waiting for the hook.
    lock.unlock();
    const HookOutcome outcome = RunOne(call);
    if (m_report && (outcome.kind != HookOutcome::Kind::kExited || outcome.status != 0)) {
      m_report(outcome);
    }
    lock.lock();
    m_running = false;
    // Wakes Drain, and Work itself on the next round if a call came in meanwhile.
    m_changed.notify_all();
  }
}

HookOutcome ResultHooks::RunOne(const Call& call) {
  HookOutcome outcome;
  outcome.port = call.port;
  outcome.mac = call.result.mac;
  const Clock::time_point start = Clock::now();

  std::vector<std::string> environment = HookEnvironment(call.port, call.result, m_inherited);
  std::vector<char*> envp;
  // envp points into `environment`, which must outlive the posix_spawn call below.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string shell = "/bin/sh";
  std::string dashC = "-c";
  // Copied because posix_spawn takes non-const char*, and m_command must stay as it is for later
  // hooks.
  std::string command = m_command;
  char* argv[] = {shell.data(), dashC.data(), command.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The hook reads end-of-file at once instead of competing for the bench's standard input.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Makes descriptor 1 a copy of descriptor 2, so the hook's standard output lands on the bench's
  // standard error.
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  // Closes every descriptor from 3 up in the child, so no file or socket of the bench reaches the
  // hook.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  // The child's signal mask starts empty, whatever this worker thread has blocked. Every handled
  // signal is reset to its default, so SIGTERM ends the hook.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // Process group 0 makes the child the leader of a new group whose id is its pid. That is what
  // lets kill(-pid, ...) below reach the shell and everything it started.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, shell.c_str(), &actions, &attributes, argv, envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an errno value rather than setting errno, hence strerror(spawned).
  if (spawned != 0) {
    outcome.kind = HookOutcome::Kind::kNotStarted;
    outcome.error = std::strerror(spawned);
    return outcome;
  }

  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  std::optional<int> status = WaitFor(pid, pidfd, m_limit);
  if (!status) {
    outcome.kind = HookOutcome::Kind::kKilled;
    ::kill(-pid, SIGTERM);
    status = WaitFor(pid, pidfd, kGrace);
    // Whatever of its group is left goes too, the shell itself included.
    ::kill(-pid, SIGKILL);
    // After SIGKILL the shell cannot refuse to end, so this long wait only reaps it.
    if (!status) status = WaitFor(pid, pidfd, std::chrono::hours(1));
  }
  if (pidfd >= 0) ::close(pidfd);
  // A status never reaped becomes -1 through value_or before the shell-style mapping.
  outcome.status = ShellStatus(status.value_or(-1));
  outcome.durationMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return outcome;
}

}  // namespace mivo::status
