/*
 * Checks the test support itself. Programs run through sh report the shell's exit status and their
 * two output streams separately. A running child can be read line by line and then stopped. Temp
 * folders are distinct, start empty and vanish along with every file in them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/temp_folder.h"

namespace mivo::testsupport {
namespace {

TEST(ChildProcess, StatusesFollowTheShell) {
  struct Case {
    const char* script;
    int status;
    const char* out;
    const char* err;
  } const cases[] = {
      {"echo one; echo two >&2; exit 3", 3, "one\n", "two\n"},
      {"printf 'no line end'", 0, "no line end", ""},
      {"read line; echo \"[$line]\"", 0, "[]\n", ""},  // stdin is empty
      {"kill -TERM $$", 128 + 15, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const ProgramRun run = RunProgram({"sh", "-c", c.script});
    // A shell killed by a signal is expected to report 128 plus the signal number, so TERM (15)
    // gives 143.
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(RunShell("exit 4"), 4);
  ChildProcess missing({"/nonexistent/program"});
  EXPECT_FALSE(missing.Started());
}

TEST(ChildProcess, ReadsLinesWhileItRunsAndStopsIt) {
  ChildProcess child({"sh", "-c", "echo log >&2; echo ready; exec sleep 60"}, true);
  ASSERT_TRUE(child.Started());
  EXPECT_EQ(child.ReadLine(), "ready");
  EXPECT_TRUE(child.Running());
  EXPECT_EQ(child.ReadAll(true), "log\n");
  EXPECT_EQ(child.ReadAll(true), "log\n") << "stderr can be read again";
  // sleep was exec'd in place of the shell, so Stop's TERM reaches it directly and the status is
  // 128 + 15.
  EXPECT_EQ(child.Stop(), 128 + 15);
  EXPECT_FALSE(child.Running());
  EXPECT_EQ(child.Wait(), 128 + 15) << "the status stays known";
}

TEST(ChildProcess, StopKillsAProgramThatIgnoresTerm) {
  ChildProcess child({"sh", "-c", "trap '' TERM; echo ready; while :; do sleep 1; done"});
  ASSERT_EQ(child.ReadLine(), "ready");
  // TERM is trapped away, so the status expected is the one a KILL (9) leaves: 137.
  EXPECT_EQ(child.Stop(), 128 + 9);
}

TEST(TempFolder, IsFreshAndGoesWithItsFiles) {
  std::filesystem::path kept;
  {
    TempFolder first;
    TempFolder second;
    EXPECT_NE(first.path(), second.path());
    EXPECT_TRUE(std::filesystem::is_empty(first.path()));
    // The embedded NUL checks that Write and ReadFile keep every byte, not just text up to a zero.
    const std::string file = first.Write("a.txt", std::string("x\0y", 3));
    EXPECT_EQ(file, (first / "a.txt").string());
    EXPECT_EQ(ReadFile(file), std::string("x\0y", 3));
    std::filesystem::create_directories(first / "sub/deeper");
    WriteFile(first / "sub/deeper/b", "b");
    kept = first.path();
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
  // Reading a file that no longer exists gives an empty string rather than failing.
  EXPECT_EQ(ReadFile(kept / "a.txt"), "");
}

}  // namespace
}  // namespace mivo::testsupport
