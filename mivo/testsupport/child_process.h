#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testsupport/wait_until.h"

namespace mivo::testsupport {

// A program started by a test. Its stdin is /dev/null and its stdout a pipe the test
// reads; its stderr is kept in a memory file when captured (never a pipe, so a long
// log cannot block the program while the test waits for it), else shared with the
// test. The destructor stops it.
//
// Exit statuses follow the shell: the exit code, 128 + the signal for a program ended
// by a signal, -1 when there is nothing to wait for (never started, already reaped).
class ChildProcess {
 public:
  // Starts argv[0], looked up on PATH when it holds no '/'.
  explicit ChildProcess(const std::vector<std::string>& argv, bool captureStderr = false);
  virtual ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // False when the program could not be started at all.
  bool Started() const { return m_started; }
  pid_t pid() const { return m_pid; }

  // True while the program has not exited (reaps it once it has).
  bool Running();

  // One line of stdout without its line end; what came so far when stdout ends or
  // limitMs pass first.
  std::string ReadLine(int limitMs = kWaitLimitMs);

  // Stdout up to its end (the program's exit, normally), or everything captured from
  // stderr so far; stderr can be read again and again.
  std::string ReadAll(bool fromStderr);

  // Waits for the exit; its status.
  int Wait();

  // Ends the program with SIGTERM (SIGKILL when it is still there after 5 s) and reaps
  // it; its status.
  int Stop();

 private:
  pid_t m_pid = -1;
  bool m_started = false;
  int m_status = -1;  // once reaped
  int m_stdout = -1;
  int m_stderr = -1;
};

// Runs a program to its end with stderr captured.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};
ProgramRun RunProgram(const std::vector<std::string>& argv);

// Runs a shell command line (sh -c); its status.
int RunShell(const std::string& command);

}  // namespace mivo::testsupport
