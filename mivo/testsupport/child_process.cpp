/*
 * Starts a test's program with posix_spawnp, with stdin from /dev/null, stdout into a pipe whose
 * read end the object keeps, and stderr optionally into a memory file. Running, Wait and Stop each
 * reap the child into m_status and then set m_pid to -1, so every later call just returns that
 * stored status. ReadLine and ReadAll read from the pipe, and ReadAll also reads the memory file.
 * RunProgram drains stdout before it waits, then reads stderr once the program is gone.
 */
#include "testsupport/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

extern char** environ;

namespace mivo::testsupport {
namespace {

// Shell-style status: an exit code of 3 gives 3, and a program ended by SIGKILL (9) gives 137;
// anything else gives -1.
int StatusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace

// After spawning, the parent closes its own write end of the pipe, so stdout reaches end of file
// once the child's copies are closed.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, bool captureStderr) {
  // An empty argv leaves nothing started: Started is false and m_pid stays -1.
  if (argv.empty()) return;
  int out[2];
  // With O_CLOEXEC the pipe ends do not leak into the child or other spawned programs; only the
  // dup2'd copy becomes the child's stdout.
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  m_stdout = out[0];
  // If memfd_create fails, m_stderr stays -1 and the child shares the test's stderr.
  if (captureStderr) m_stderr = ::memfd_create("child-stderr", MFD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (m_stderr >= 0) posix_spawn_file_actions_adddup2(&actions, m_stderr, STDERR_FILENO);
  std::vector<char*> args;
  // The strings in argv outlive the spawn call; the const_cast only fits posix_spawn's char*
  // argument type.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  m_started = ::posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  // After a failed spawn, Running returns false and Wait and Stop return -1.
  if (!m_started) m_pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
}

ChildProcess::~ChildProcess() {
  Stop();
  if (m_stdout >= 0) ::close(m_stdout);
  if (m_stderr >= 0) ::close(m_stderr);
}

bool ChildProcess::Running() {
  if (m_pid <= 0) return false;
  int raw = 0;
  if (::waitpid(m_pid, &raw, WNOHANG) == 0) return true;
  m_status = StatusOf(raw);
  m_pid = -1;
  return false;
}

std::string ChildProcess::ReadLine(int limitMs) {
  std::string line;
  if (m_stdout < 0) return line;
  // The deadline covers the whole line, not each byte.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{m_stdout, POLLIN, 0};
    // On a timeout or a poll error, the part of the line read so far is returned.
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char c = 0;
    // Reading one byte at a time leaves whatever follows the newline in the pipe for the next
    // call.
    if (::read(m_stdout, &c, 1) != 1 || c == '\n') break;
    line += c;
  }
  return line;
}

std::string ChildProcess::ReadAll(bool fromStderr) {
  std::string all;
  // Reading stdout blocks until every write end is closed, which is normally when the program
  // exits.
  const int fd = fromStderr ? m_stderr : m_stdout;
  if (fd < 0) return all;
  char buffer[4096];
  off_t offset = 0;
  ssize_t got = 0;
  // The child's writes move the memory file's shared offset to its end, so stderr is read with
  // pread from offset 0. Each call therefore returns everything captured so far.
  while ((got = fromStderr ? ::pread(fd, buffer, sizeof buffer, offset)
                           : ::read(fd, buffer, sizeof buffer)) > 0) {
    all.append(buffer, static_cast<size_t>(got));
    offset += got;
  }
  return all;
}

int ChildProcess::Wait() {
  if (m_pid <= 0) return m_status;
  int raw = 0;
  // If waitpid fails, m_status stays -1.
  if (::waitpid(m_pid, &raw, 0) == m_pid) m_status = StatusOf(raw);
  m_pid = -1;
  return m_status;
}

int ChildProcess::Stop() {
  if (m_pid <= 0) return m_status;
  ::kill(m_pid, SIGTERM);
  // Running both polls and reaps, so on a normal exit m_status already holds the status here.
  if (!WaitUntil([this] { return !Running(); }, 5000)) {
    ::kill(m_pid, SIGKILL);
    return Wait();
  }
  return m_status;
}

ProgramRun RunProgram(const std::vector<std::string>& argv) {
  ChildProcess program(argv, true);
  ProgramRun run;
  run.out = program.ReadAll(false);  // before the wait: a full pipe would block it
  run.status = program.Wait();
  // Reading stderr after the wait means the log is complete.
  run.err = program.ReadAll(true);
  return run;
}

int RunShell(const std::string& command) {
  // std::system returns -1 when it cannot run a shell at all; otherwise it returns a wait status,
  // which StatusOf maps.
  const int raw = std::system(command.c_str());
  return raw == -1 ? -1 : StatusOf(raw);
}

}  // namespace mivo::testsupport
