#pragma once

#include "cli/bench_hub.h"
#include "history/history_store.h"

namespace mivo::cli {

// Runs the bench: every port (the one link, or the ports of --port and --ports auto) on a
// thread of its own, until --max-phones phones were handled or SIGINT/SIGTERM arrived
// (then every port ends after its current step), keeping a report row per phone in the
// history (one bench run) and in the report file. Needs a QCoreApplication; runs on its
// thread. Returns kExitOk when no phone failed, kExitBenchFailures when some did,
// kExitHistory, kExitFile or kExitLoginRefused when the run could not go on.
int ProvisionPhones(const BenchSetup& setup, history::HistoryStore& store);

}  // namespace mivo::cli
