// nexinst.exe: the install control program on Windows. One operation per
// run, chosen by an option word anywhere on the command line; the result is
// the exit code. It works on the machine it runs on through the Win32 API.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "installer.h"
#include "win32_host.h"

namespace {

// The command line as the system holds it, without the program name (quoted
// or up to the first blank) and the blanks after it.
std::string_view ArgumentsOf(std::string_view line) {
  size_t at = 0;
  if (!line.empty() && line[0] == '"') {
    size_t close = line.find('"', 1);
    at = close == std::string_view::npos ? line.size() : close + 1;
  }
  while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  return line.substr(at);
}

double WaitScale() {
  const char* text = std::getenv("NEXINST_WAIT_SCALE");
  if (!text || !*text) return 1.0;
  char* end = nullptr;
  double scale = std::strtod(text, &end);
  if (*end != '\0' || !(scale >= 0.0)) {
    std::fprintf(stderr, "nexinst: ignoring NEXINST_WAIT_SCALE=\"%s\" (not a number >= 0)\n", text);
    return 1.0;
  }
  return scale;
}

}  // namespace

int main() {
  nexinst::Win32Host host({WaitScale()});
  nexinst::Installer installer(host);
  // The whole 32-bit code: -1 shows as 4294967295 (0xFFFFFFFF) to the caller.
  return installer.Run(ArgumentsOf(GetCommandLineA()));
}
