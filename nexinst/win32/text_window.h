#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nexinst {

// Shows `lines` in a fixed-pitch font in a window captioned `caption` with
// an OK button, and returns when the window is closed. Returns false at once
// when no window can be created (no desktop in this session).
bool ShowFixedPitchTextWindow(std::string_view caption, const std::vector<std::string>& lines);

}  // namespace nexinst
