#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "status/bench_observer.h"

namespace mivo::status {

// How one run of a result hook ended.
struct HookOutcome {
  enum class Kind {
    kExited,      // it ended by itself; `status` is its exit status (128 + N for signal N)
    kKilled,      // it outlived the time limit and was killed, with everything it started
    kNotStarted,  // it could not be started; `error` says why
  };
  Kind kind = Kind::kExited;
  int port = 0;
  std::string mac;
  int status = 0;
  std::string error;
  int64_t durationMs = 0;
};

// "the hook for MAC on port N ...": a sentence for the bench's messages, or empty for a
// hook that exited with status 0.
std::string DescribeHook(const HookOutcome& outcome, std::chrono::milliseconds limit);

// The environment of a hook: MIVO_MAC, MIVO_PORT, MIVO_GROUP, MIVO_RESULT, MIVO_STEP and
// MIVO_ERROR (control characters escaped as text::EscapeForTerminal writes them), and from
// `inherited` (NAME=VALUE entries) only PATH, HOME, USER, LOGNAME, LANG, LANGUAGE, LC_*, TZ and
// TMPDIR: nothing else of the bench's environment reaches a hook, so neither MIVO_PASSWORD nor a
// store's password can. PATH is /usr/local/bin:/usr/bin:/bin when not inherited.
std::vector<std::string> HookEnvironment(int port, const PhoneResult& result,
                                         const std::vector<std::string>& inherited);

// Runs a site's command once per phone handled (mivo-cli bench --on-result CMD), with
// the result in its environment: `/bin/sh -c CMD`, standard input /dev/null, standard
// output and error to the bench's standard error, in a process group of its own. Hooks
// run one at a time, in the order of the results, on a thread of this object, so a slow
// hook never holds up the bench; one that outlives `limit` gets SIGTERM, and SIGKILL a
// second later, with every process of its group. `report` hears of every hook that did
// not exit with status 0 (on the hooks' thread).
//
// OnResult may be called from any thread. The destructor waits for the hooks queued,
// each within its limit.
class ResultHooks final : public BenchObserver {
 public:
  using Report = std::function<void(const HookOutcome&)>;

  ResultHooks(std::string command, std::chrono::milliseconds limit, Report report);
  ~ResultHooks() override;
  ResultHooks(const ResultHooks&) = delete;
  ResultHooks& operator=(const ResultHooks&) = delete;

  void OnRunStarted(int64_t) override {}
  void OnPortAdded(int, std::string_view) override {}
  void OnPortRemoved(int) override {}
  void OnStep(int, const PortPhone&, std::string_view, int) override {}
  void OnResult(int port, const PhoneResult& result) override;

  // Waits until every hook queued so far has ended.
  void Drain();

 private:
  struct Call {
    int port = 0;
    PhoneResult result;
  };
  void Work();
  HookOutcome RunOne(const Call& call);

  std::string m_command;
  std::chrono::milliseconds m_limit;
  Report m_report;
  std::vector<std::string> m_inherited;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Call> m_queue;
  bool m_running = false;  // a hook is running now
  bool m_stop = false;
  std::thread m_worker;
};

}  // namespace mivo::status
