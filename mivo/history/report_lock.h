#pragma once

#include <string>

#include "history/history_store.h"

namespace mivo::history {

// One process's hold on a report file, so that two benches (or two runs of one) never
// write the same report: an exclusive flock(2) on "REPORT.lock" beside it (the report
// itself is replaced whole by rename, which a lock on it would not survive). The lock
// file names its holder (pid and host); the hold ends with the object or the process,
// also a killed one. Usable with either store: the report is a local file.
class ReportFileLock {
 public:
  // Takes the hold on `report`; an error naming the report and its holder when another
  // process has it, or why the lock file cannot be made.
  static Result<ReportFileLock> Take(const std::string& report);

  ReportFileLock(ReportFileLock&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
  ReportFileLock& operator=(ReportFileLock&&) = delete;
  ReportFileLock(const ReportFileLock&) = delete;
  ~ReportFileLock();

 private:
  explicit ReportFileLock(int fd) : m_fd(fd) {}
  int m_fd;
};

}  // namespace mivo::history
