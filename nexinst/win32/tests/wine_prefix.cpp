/*
 * Helpers that read and write whole files and give Wine's Z: name for a host path, plus
 * WinePrefix, which owns a temporary folder holding a booted prefix and its wineserver. Create
 * makes the folder, runs wineboot, then restarts the server as a persistent one; Destroy kills it
 * and removes the folder. Every program goes through Execute, which merges the prefix environment
 * with the caller's entries, redirects the three standard streams, spawns, and waits under a
 * two-minute limit.
 */
#include "wine_prefix.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace nexinst::wine {

namespace fs = std::filesystem;

namespace {

constexpr int kRunLimitSeconds = 120;

}  // namespace

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string WindowsPath(const fs::path& path) {
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

bool WinePrefix::Create(std::string* error) {
  char pattern[] = "/tmp/nexinst-wine-XXXXXX";
  if (!mkdtemp(pattern)) {
    *error = "mkdtemp failed";
    return false;
  }
  // Set before the Wine check, so Destroy still removes the folder when Create fails after this.
  m_dir = pattern;
  if (!fs::exists(kWine)) {
    *error = std::string(kWine) + " is missing (install wine64)";
    return false;
  }
  fs::path log = m_dir / "wineboot.log";
  // Both streams go to one log: stdout truncates it, then stderr appends, so the error text below
  // shows the whole wineboot output.
  int status = Execute({{kWine, "wineboot", "-i"}, {}, "/dev/null", log, log});
  if (status != 0) {
    *error = "wineboot -i failed with " + std::to_string(status) + ": " + ReadText(log);
    return false;
  }
  // A fresh server for the suite, kept until its end (one per Wine program
  // otherwise). Services start slowly, and time out, under the server that
  // made the prefix.
  Execute({{kWineServer, "-k"}, {}});
  Execute({{kWineServer, "-p"}, {}});
  return true;
}

void WinePrefix::Destroy() {
  if (m_dir.empty()) return;
  Execute({{kWineServer, "-k"}, {}});
  std::error_code ignored;
  fs::remove_all(m_dir, ignored);
}

std::vector<std::string> WinePrefix::Environment(const std::vector<std::string>& extra) const {
  std::vector<std::string> env{"WINEPREFIX=" + (m_dir / "prefix").string(),
                               "WINEDEBUG=-all",
                               "WINEDLLOVERRIDES=mscoree,mshtml=",
                               "PATH=/usr/bin:/bin",
                               "HOME=" + m_dir.string(),
                               "LANG=en_US.UTF-8",
                               "LC_ALL=en_US.UTF-8"};
  // Later entries override earlier ones of the same name.
  for (const std::string& entry : extra) {
    // Keeping the '=' in the name makes "LANG=" replace only LANG, not LANGUAGE or other names
    // that begin with it.
    std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    env.push_back(entry);
  }
  return env;
}

int WinePrefix::Execute(const Run& run) const {
  std::vector<std::string> env = Environment(run.env);
  // posix_spawn takes non-const char pointers, so the strings are copied and pointed into; args
  // and env must outlive the spawn.
  std::vector<std::string> args = run.argv;
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, run.stdin_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, run.stdout_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Appending lets several runs share one stderr log without losing earlier output.
  posix_spawn_file_actions_addopen(&actions, 2, run.stderr_path.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] must be a full path such as kWine.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid < 0 ? -1 : Wait(pid);
}

int WinePrefix::Wait(pid_t pid) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunLimitSeconds);
  int status = 0;
  // Polls every 10 ms instead of blocking, so a hung program can be killed at the deadline.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      // Exit statuses are 0 to 255, so 1000 plus a signal never collides; a timeout gives 1000 +
      // SIGKILL, 1009 on Linux.
      return 1000 + SIGKILL;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

}  // namespace nexinst::wine
