#pragma once

#include <functional>
#include <map>

namespace mivo::app {

class AppServices;
class ViewRegistry;

// Connection > Compare with Phone (on the active preference window), Edit > Safe Changes
// Options and the Phone History window (View > Phone History).
void RegisterSafeChangesCommands(AppServices& app, ViewRegistry& registry,
                                 std::map<int, std::function<void()>>& handlers);

}  // namespace mivo::app
