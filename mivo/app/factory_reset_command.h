#pragma once

namespace mivo::app {

class AppServices;

// The Reset To Factory Default command: when the phone is ready, the power-down question,
// and on OK the FactoryDefault request, its log entry and the notice that the phone resets
// and powers down. The phone answers by closing the connection; the program closes it too
// once the notice is read, and is off-line. Modal: returns when the notice is read.
void OnResetToFactoryDefault(AppServices& app);

}  // namespace mivo::app
