#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// A Wine prefix of the Wine suite and the programs run in it.

namespace nexinst::wine {

inline constexpr char kWine[] = "/usr/lib/wine/wine64";
inline constexpr char kWineServer[] = "/usr/lib/wine/wineserver";

// The whole file; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, const std::string& text);
// "Z:" followed by the path with backslashes: how Wine names a host path.
std::string WindowsPath(const std::filesystem::path& path);

// One program to run: its arguments, environment entries added to the
// prefix's, and where its standard streams go (stderr is appended to).
struct Run {
  std::vector<std::string> argv;
  std::vector<std::string> env;
  std::filesystem::path stdin_path = "/dev/null";
  std::filesystem::path stdout_path = "/dev/null";
  std::filesystem::path stderr_path = "/dev/null";
};

// A fresh prefix in a temporary folder, served by one persistent wineserver
// until Destroy. No display: windows cannot be created in it.
class WinePrefix {
 public:
  // Makes the prefix (wineboot -i, about 15 s). False with `error` set when
  // Wine is missing or the prefix cannot be made.
  bool Create(std::string* error);
  // Stops the prefix's server and removes the folder.
  void Destroy();

  // The temporary folder; the prefix itself is its "prefix" folder.
  const std::filesystem::path& dir() const { return m_dir; }
  // C:\windows of the prefix as a host path.
  std::filesystem::path WindowsFolder() const { return m_dir / "prefix/drive_c/windows"; }

  // Runs a program to its end with the prefix's environment (killed after
  // two minutes); returns its exit status, 1000 + signal when it was killed,
  // or -1 when it could not be started.
  int Execute(const Run& run) const;

 private:
  std::vector<std::string> Environment(const std::vector<std::string>& extra) const;
  static int Wait(pid_t pid);

  std::filesystem::path m_dir;
};

}  // namespace nexinst::wine
