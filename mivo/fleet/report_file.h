#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mivo::fleet {

// The report file of a bench run, held under an exclusive lock (flock) for the whole run,
// so that a second bench given the same report is refused instead of both rewriting it and
// each losing the other's rows. Each write replaces the file whole (a new file in the same
// folder, renamed over it, its mode that of the file it replaces); the lock moves to the
// new file before the rename, so the file at the path is locked at every moment. One
// thread at a time.
class ReportFile {
 public:
  // Locks the report at `path` (a symbolic link is followed; a missing file is created
  // empty, with the mode a new file of the program gets) and reads it into `text`.
  // nullptr with `error` set, nothing written: when the path is no regular file (a FIFO,
  // a device, a folder), when another bench holds the lock, when it cannot be opened or
  // read.
  static std::unique_ptr<ReportFile> Open(const std::string& path, std::string& text,
                                          std::string& error);
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Replaces the contents with `text`; false with `error` set, the file then as it was.
  bool Replace(std::string_view text, std::string& error);

 private:
  ReportFile(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {}

  std::string m_path;  // links resolved
  int m_fd;            // the locked file now at the path
};

// The first of `inputs` that is the same file as `report` (the same device and inode,
// reached through any name or link); nullopt when none is, or when `report` does not
// exist. Inputs that do not exist are none.
std::optional<std::string> SameFileAs(const std::string& report,
                                      const std::vector<std::string>& inputs);

}  // namespace mivo::fleet
