/*
 * Returns the golden file's text for a test to compare with, first rewriting the file from
 * `actual` when the regenerate variable is set.
 */
#include "testsupport/golden_file.h"

#include <cstdlib>

#include "testsupport/temp_folder.h"

namespace mivo::testsupport {

std::string GoldenText(const std::string& path, std::string_view actual) {
  const char* regenerate = std::getenv(std::string(kRegenerateVariable).c_str());
  // Only the exact value "1" rewrites the file; any other value, or none, leaves it as it is.
  if (regenerate != nullptr && std::string_view(regenerate) == "1") {
    WriteFile(path, std::string(actual));
  }
  return ReadFile(path);
}

}  // namespace mivo::testsupport
