#pragma once

namespace mivo::app {

class CMivoApp;

// Connection > Compare with Phone (on the active preference window), Edit > Safe Changes
// Options and the Phone History window (View > Phone History).
void RegisterSafeChangesCommands(CMivoApp& app);

}  // namespace mivo::app
