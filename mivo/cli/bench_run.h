#pragma once

#include <string>

#include "cli/batch_session.h"
#include "fleet/fleet_render.h"
#include "fleet/inventory.h"
#include "history/history_store.h"
#include "status/bench_observer.h"

namespace mivo::cli {

// A bench run: phones one after another at the same link address, each provisioned from
// its row of the inventory.
struct BenchRequest {
  BatchOptions batch;
  const fleet::Inventory* inventory = nullptr;
  const fleet::FleetTemplates* templates = nullptr;
  std::string report;           // the report file (.csv or .json); empty for none
  std::string firmwareImage;    // empty: no firmware upload
  std::string firmwareVersion;  // the image's version
  int maxPhones = 0;            // 0: until SIGINT or SIGTERM
  bool force = false;           // export also phones the history shows done
  // Told the run, each phone's steps with their progress, and each result (the status
  // page, the result hooks); null for nobody. The bench is its port 1.
  status::BenchObserver* observer = nullptr;
};

// Runs the bench until --max-phones phones were handled or SIGINT/SIGTERM arrived (then
// after the current phone's step), keeping a report row per phone in the history (one
// bench run) and in the report file. Needs a QCoreApplication. Returns kExitOk when no
// phone failed, kExitBenchFailures when some did, kExitHistory or kExitFile when the
// history or the report cannot be written.
int ProvisionPhones(const BenchRequest& request, history::HistoryStore& store);

}  // namespace mivo::cli
