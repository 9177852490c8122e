#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/report_lock.h"

namespace mivo::fleet {

// The report file of a bench run, held for the whole run through the report's lock
// (history::ReportFileLock, which `mivo-cli report` takes too), so that a second bench or
// a report rebuilt from the store is refused instead of rewriting it and losing rows. Each
// write replaces the file whole (a new file in the same folder renamed over it, with the
// mode of the file it replaces). One thread at a time.
class ReportFile {
 public:
  // Takes the report's lock and reads the report at `path` into `text` (a symbolic link is
  // followed; a missing file reads as empty and is made by the first write). nullptr with
  // `error` set, nothing written: when the path is no regular file (a FIFO, a device, a
  // folder), when another bench holds the lock, when it cannot be read.
  static std::unique_ptr<ReportFile> Open(const std::string& path, std::string& text,
                                          std::string& error);
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Replaces the contents with `text`; false with `error` set, the file then as it was.
  bool Replace(std::string_view text, std::string& error);

 private:
  ReportFile(std::string path, history::ReportFileLock lock)
      : m_path(std::move(path)), m_lock(std::move(lock)) {}

  std::string m_path;  // links resolved
  history::ReportFileLock m_lock;
};

// The first of `inputs` that is the same file as `report` (the same device and inode,
// reached through any name or link); nullopt when none is, or when `report` does not
// exist. Inputs that do not exist are none.
std::optional<std::string> SameFileAs(const std::string& report,
                                      const std::vector<std::string>& inputs);

}  // namespace mivo::fleet
