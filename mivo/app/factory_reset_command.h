#pragma once

#include <functional>
#include <map>

namespace mivo::app {

class AppServices;

// Installs the handler of Reset To Factory Default (command 32800): when the phone is
// ready, the power-down question, and on OK the FactoryDefault request, its log entry and
// the notice that the phone resets and powers down. The phone answers by closing the
// connection; the program closes it too once the notice is read, and is off-line.
void RegisterFactoryResetCommand(AppServices& app, std::map<int, std::function<void()>>& handlers);

}  // namespace mivo::app
