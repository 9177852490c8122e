#pragma once

#include <filesystem>
#include <string>

namespace mivo::testsupport {

// A fresh folder of its own under the temp folder (test programs run in parallel),
// removed with everything in it at the end. A folder that cannot be made aborts the
// test program: a test must never fall back to writing anywhere else.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
  // The path of `name` inside the folder as text.
  std::string Path(const std::string& name) const { return (m_path / name).string(); }
  // Writes `text` into the file `name` inside the folder; its path.
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path m_path;
};

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Replaces the file's contents with `text`.
void WriteFile(const std::filesystem::path& path, const std::string& text);

}  // namespace mivo::testsupport
