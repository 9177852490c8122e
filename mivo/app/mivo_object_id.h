#pragma once

#include <cstdint>
#include <string>

namespace mivo::app {

// The identity of a child window. The program's own windows are opened with keys 0, 0, 0
// and an empty path; a phone preference window carries its configuration file's path.
struct CMivoObjectID {
  std::int32_t key1 = 4;
  std::int32_t key2 = 1;
  std::int32_t key3 = 0;
  std::string path;

  // Equal when the three keys and the paths are equal (paths case-sensitive).
  friend bool operator==(const CMivoObjectID&, const CMivoObjectID&) = default;

  // As a registration pattern: a key of 0 matches any value, an empty path any path.
  bool Matches(const CMivoObjectID& pattern) const {
    return (pattern.key1 == 0 || pattern.key1 == key1) &&
           (pattern.key2 == 0 || pattern.key2 == key2) &&
           (pattern.key3 == 0 || pattern.key3 == key3) &&
           (pattern.path.empty() || pattern.path == path);
  }

  static CMivoObjectID Window(std::string path = {}) { return {0, 0, 0, std::move(path)}; }
};

}  // namespace mivo::app
