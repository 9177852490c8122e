/*
 * Tests ResultHooks, which runs a shell command once per phone result with MIVO_* environment
 * variables describing it. It reports each hook that fails or is killed through a callback, and
 * kills a hook that outlives its limit along with what it started. The tests read the hooks'
 * effects only after Drain or after the object leaves its scope.
 */
#include "status/result_hooks.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <mutex>

#include "testsupport/temp_folder.h"
#include "testsupport/wait_until.h"

namespace mivo::status {
namespace {

using namespace std::chrono_literals;

// Guards the outcomes with a mutex so that reports can arrive from a thread other than the test's.
struct Reports {
  std::mutex mutex;
  std::vector<HookOutcome> outcomes;
  ResultHooks::Report Report() {
    return [this](const HookOutcome& outcome) {
      std::lock_guard lock(mutex);
      outcomes.push_back(outcome);
    };
  }
};

// Ended: no such process, or one that has only to be reaped.
bool Gone(int pid) {
  // In /proc/PID/stat the state letter follows the last ')' of the name and a space. An empty read
  // means the process is gone, and Z means it only waits to be reaped.
  const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t name = stat.rfind(')');
  return stat.empty() || (name != std::string::npos && stat.substr(name + 2, 1) == "Z");
}

PhoneResult Result(std::string mac, std::string result, std::string step, std::string error) {
  PhoneResult r;
  r.mac = std::move(mac);
  r.group = "sales";
  r.result = std::move(result);
  r.step = std::move(step);
  r.error = std::move(error);
  return r;
}

TEST(ResultHooks, OneCallPerPhoneWithTheResultInItsEnvironmentAndNoSecret) {
  testsupport::TempFolder folder;
  const std::string log = folder.Path("calls");
  ::setenv("MIVO_PASSWORD", "admin-password-of-the-bench", 1);
  ::setenv("PGPASSWORD", "password-of-the-store", 1);
  Reports reports;
  {
    // Every variable of the hook, one call per line.
    ResultHooks hooks("{ env | sort | tr '\\n' ' '; echo; } >> '" + log + "'", 10s,
                      reports.Report());
    hooks.OnResult(1, Result("02:00:00:00:00:01", "provisioned", "", ""));
    // The error holds an escape byte; the hook sees it written out as \x1B, not as the raw byte.
    hooks.OnResult(
        3, Result("02:00:00:00:00:03", "failed", "read-back", "the read-back differs\x1b[2J"));
    hooks.Drain();
  }
  ::unsetenv("MIVO_PASSWORD");
  ::unsetenv("PGPASSWORD");
  const std::string calls = testsupport::ReadFile(log);
  std::vector<std::string> lines;
  for (size_t at = 0; at < calls.size();) {
    const size_t end = calls.find('\n', at);
    lines.push_back(calls.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 2u) << calls;
  for (const std::string expected :
       {"MIVO_MAC=02:00:00:00:00:01 ", "MIVO_PORT=1 ", "MIVO_GROUP=sales ",
        "MIVO_RESULT=provisioned ", "MIVO_STEP= ", "MIVO_ERROR= "}) {
    EXPECT_NE(lines[0].find(expected), std::string::npos) << expected << " in " << lines[0];
  }
  for (const std::string expected :
       {"MIVO_MAC=02:00:00:00:00:03 ", "MIVO_PORT=3 ", "MIVO_RESULT=failed ",
        "MIVO_STEP=read-back ", "MIVO_ERROR=the read-back differs\\x1B[2J "}) {
    EXPECT_NE(lines[1].find(expected), std::string::npos) << expected << " in " << lines[1];
  }
  // PATH is still passed to the hook while the password variables set above are not.
  EXPECT_NE(lines[0].find("PATH="), std::string::npos);
  // The password values put in the test's environment must appear nowhere in the logged
  // environments.
  EXPECT_EQ(calls.find("password"), std::string::npos) << calls;
  // Hooks that exit with status 0 produce no report.
  EXPECT_TRUE(reports.outcomes.empty());
}

TEST(ResultHooks, AHangingHookIsKilledWithWhatItStartedAndTheNextOneRuns) {
  testsupport::TempFolder folder;
  const std::string pids = folder.Path("pids");
  const std::string after = folder.Path("after");
  Reports reports;
  const auto start = std::chrono::steady_clock::now();
  {
    // The first phone's hook hangs, with a child of its own; the second's fails.
    ResultHooks hooks("if [ \"$MIVO_PORT\" = 1 ]; then sleep 300 & echo $! > '" + pids +
                          "'; sleep 300; else echo ran > '" + after + "'; exit 3; fi",
                      1s, reports.Report());
    hooks.OnResult(1, Result("02:00:00:00:00:01", "failed", "export", "link lost"));
    hooks.OnResult(2, Result("02:00:00:00:00:02", "provisioned", "", ""));
  }
  // Both hooks end long before the 300 s sleeps would, so the 1 s limit stopped the first and the
  // second still ran.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  ASSERT_EQ(reports.outcomes.size(), 2u);
  const HookOutcome& killed = reports.outcomes[0];
  EXPECT_EQ(killed.kind, HookOutcome::Kind::kKilled);
  EXPECT_EQ(killed.port, 1);
  // A killed hook ran at least its limit. DescribeHook writes the limit in seconds when it is
  // whole and in milliseconds otherwise.
  EXPECT_GE(killed.durationMs, 1000);
  EXPECT_EQ(DescribeHook(killed, 1s),
            "the hook for 02:00:00:00:00:01 on port 1 ran longer than 1 s and was killed; the "
            "bench goes on");
  EXPECT_NE(DescribeHook(killed, 300ms).find("ran longer than 300 ms and"), std::string::npos);
  const HookOutcome& failed = reports.outcomes[1];
  EXPECT_EQ(failed.kind, HookOutcome::Kind::kExited);
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(DescribeHook(failed, 1s),
            "the hook for 02:00:00:00:00:02 on port 2 ended with status 3");
  EXPECT_EQ(testsupport::ReadFile(after), "ran\n");
  const int child = std::atoi(testsupport::ReadFile(pids).c_str());
  ASSERT_GT(child, 0);
  // The background sleep's PID was saved by the hook; it must end too, so the kill reaches what
  // the hook started and not only its shell.
  EXPECT_TRUE(testsupport::WaitUntil([child] { return Gone(child); }))
      << "the hook's own child outlived it";
}

}  // namespace
}  // namespace mivo::status
