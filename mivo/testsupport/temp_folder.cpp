/*
 * Makes its own folder under the system temp directory with mkdtemp, hands out paths inside it,
 * and deletes the folder with all its contents on destruction. ReadFile and WriteFile move whole
 * files as raw bytes.
 */
#include "testsupport/temp_folder.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace mivo::testsupport {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velto-test-XXXXXX").string();
  // mkdtemp fills in the six X's in place, so the buffer of pattern becomes the folder's actual
  // name.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("velto tests: no temporary folder");
    std::abort();
  }
  m_path = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& text) const {
  WriteFile(m_path / name, text);
  return Path(name);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace mivo::testsupport
