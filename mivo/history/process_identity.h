#pragma once

#include <sys/types.h>

#include <string>

namespace mivo::history {

// When the process `pid` of this host started, as the kernel counts it (clock ticks
// since boot, as text); empty when there is no such process. A pid and its start time
// name one process even after the pid is reused.
std::string ProcessStart(pid_t pid);

// Whether the process that had `pid` and started at `start` still runs on this host.
bool ProcessRuns(pid_t pid, const std::string& start);

}  // namespace mivo::history
