#pragma once

#include <string>
#include <string_view>

namespace mivo {
class MessagePort;
class PhoneSettings;
}  // namespace mivo

namespace mivo::cli {

// Writes the settings as Save writes them: to the file `path` (replaced whole, or not at
// all), or to standard output when path is empty. Returns kExitOk, or kExitFile when the
// output cannot be written (for a file after Save's message through `ui`; standard output
// is FinishStandardOutput's).
int WriteSettings(PhoneSettings& settings, const std::string& path, MessagePort& ui);

// Whether everything written to standard output so far got there: flushes it. The message
// that says it did not is FinishStandardOutput's, once.
bool StandardOutputWritten();

// The last step of every run of mivo-cli: standard output flushed; when it could not take
// everything, "mivo-cli: cannot write to standard output" on standard error and kExitFile
// for a command that otherwise succeeded. Returns the status to exit with.
int FinishStandardOutput(int status);

}  // namespace mivo::cli
