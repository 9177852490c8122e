#pragma once

#include <string>
#include <string_view>

namespace mivo::testsupport {

// Set to 1, the golden files of mivo's tests are rewritten from what the code makes now
// instead of being compared: a deliberate change of a format is taken in by one run,
// then reviewed with `git diff` before it is committed.
inline constexpr std::string_view kRegenerateVariable = "MIVO_REGENERATE";

// The text kept in the golden file at `path`, to compare `actual` with. When
// MIVO_REGENERATE is 1, `actual` is written to the file first, so the comparison passes.
std::string GoldenText(const std::string& path, std::string_view actual);

}  // namespace mivo::testsupport
