#pragma once

namespace mivo::cli {

// Runs the event loop until SIGINT or SIGTERM arrives; returns the signal number. Owns the
// process's handlers of both signals while it runs (mivo-cli's main thread only).
int RunUntilInterrupted();

}  // namespace mivo::cli
