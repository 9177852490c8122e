#include "history/process_identity.h"

#include <fstream>
#include <sstream>

namespace mivo::history {

std::string ProcessStart(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(file, text)) return {};
  // The command name (field 2) is in parentheses and may hold blanks: fields count from
  // the last ')'; the start time is field 22.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  for (int number = 3; number <= 22 && fields >> field; ++number) {
    if (number == 22) return field;
  }
  return {};
}

bool ProcessRuns(pid_t pid, const std::string& start) {
  return pid > 0 && !start.empty() && ProcessStart(pid) == start;
}

}  // namespace mivo::history
