// mivo-cli as users start it. The history's questions on this user's history file (diff,
// history and show, history_questions.h) are answered here; every other command line goes
// to the whole program (main.cpp) in MIVO_CLI_WHOLE_PROGRAM, a path relative to this
// program's folder, run in this process in place of this program. This program links
// neither Qt nor the PostgreSQL client, which the whole program loads on every start
// (together several times what answering such a question takes).
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "cli/history_questions.h"

namespace {

// The whole program beside this one; empty when this program's own path is unknown.
std::string WholeProgram() {
  char self[PATH_MAX];
  const ssize_t size = readlink("/proc/self/exe", self, sizeof self - 1);
  if (size <= 0) return {};
  const std::string path(self, static_cast<size_t>(size));
  return path.substr(0, path.rfind('/') + 1) + MIVO_CLI_WHOLE_PROGRAM;
}

}  // namespace

int main(int argc, char** argv) {
  if (mivo::cli::AsksTheSqliteHistory(argc, argv)) {
    return mivo::cli::RunCommandLine(argc, argv, mivo::cli::HistoryQuestions(),
                                     mivo::cli::OpenSqliteHistory);
  }
  const std::string whole = WholeProgram();
  execv(whole.c_str(), argv);
  std::cerr << "mivo-cli: cannot run " << (whole.empty() ? "the whole program" : whole) << ": "
            << std::strerror(errno) << " (an incomplete installation)\n";
  return 127;
}
