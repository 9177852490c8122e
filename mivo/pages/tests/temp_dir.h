/*
 * Gives each test its own scratch folder, named from the process id, the test suite and the test,
 * created empty on construction and removed on destruction. Helpers build paths inside it, write a
 * file there and read a file back whole.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace mivo::testing {

// A folder of its own for each test (test programs run in parallel), removed at the end.
class TempDir {
 public:
  TempDir() {
    // Must be constructed while a test is running; outside one the test info is null.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_path =
        std::filesystem::temp_directory_path() / ("mivo-pages-" + std::to_string(getpid()) + "-" +
                                                  info->test_suite_name() + "-" + info->name());
    // Clears anything left under the same name before creating the folder afresh.
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path(const std::string& name) const { return (m_path / name).string(); }

  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

 private:
  std::filesystem::path m_path;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace mivo::testing
