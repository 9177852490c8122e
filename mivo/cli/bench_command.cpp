#include "cli/bench_command.h"

#include <sys/stat.h>

#include <iostream>

#include "cli/bench_run.h"
#include "cli/exit_codes.h"
#include "cli/session.h"
#include "fleet/bench_report.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

// The phones an earlier run of the same report did: not to do again.
std::vector<std::string> DoneBefore(const std::string& report, history::HistoryStore& store) {
  std::vector<std::string> done;
  const std::optional<fleet::ReportFormat> format = fleet::ReportFormatOf(report);
  const std::optional<std::string> text = format ? fleet::DiskFiles()(report) : std::nullopt;
  if (!text) return done;
  const std::vector<int64_t> runs = fleet::RunsOfReport(*format, *text);
  if (runs.empty()) return done;
  const auto rows = store.BenchPhones(runs, "");
  if (!rows) return done;
  for (const history::BenchPhone& row : *rows) {
    if (row.result == "provisioned" || row.result == "unchanged" || row.result == "already done") {
      done.push_back(row.mac);
    }
  }
  return done;
}

}  // namespace

void SetupBench(CLI::App& command, BenchOptions& options) {
  command.description(
      std::string(
          "Provision phones one after another at the link address: validate the inventory "
          "first (nothing is sent when a phone's file has errors), then wait for a phone "
          "(retrying every second), log in and read its MAC address. A phone not in the "
          "inventory is reported and logged out at once (no settings, no secrets, no "
          "firmware). A phone whose last revision in the history is its rendered file, "
          "exported and verified by a bench, is reported \"already done\" (unless --force). "
          "Otherwise: with --firmware, the image first when the phone's firmware version "
          "differs (then the phone must restart with that version), then the guarded export "
          "of its rendered file (plan, backup, export, read-back, as export does); a report "
          "row; logout; then the next phone, one with another MAC. Questions are answered "
          "OK. Runs until --max-phones phones were handled, or SIGINT or SIGTERM, which end "
          "it after the current phone's step. Started again with the same report, it goes "
          "on: phones done are skipped. With --status-listen it serves a live status page "
          "and its JSON API; with --on-result it runs a command once per phone.") +
      kInventoryHelp +
      " Exit status: 0 no phone failed, 1 the inventory or a phone's file has errors, 2 "
      "bad option, 3 a file cannot be read or the report written, 4 the status page's "
      "address cannot be listened on, 5 invalid Admin "
      "password, 9 the history database cannot be used, 13 phones failed (the report "
      "says at which step).");
  AddFleetOptions(command, options.fleet, true);
  command
      .add_option("--report", options.report,
                  "The report: a row per phone, CSV or JSON by the name's ending (.csv, .json)")
      ->type_name("FILE");
  command.add_option("--firmware", options.firmware, "A firmware image to bring phones to")
      ->type_name("IMAGE");
  command
      .add_option("--firmware-version", options.firmwareVersion,
                  "The firmware version of IMAGE, as the phone reports it (P006.1.20)")
      ->type_name("V");
  command.add_option("--max-phones", options.maxPhones, "End after N phones were handled")
      ->check(CLI::PositiveNumber)
      ->type_name("N");
  command.add_flag("--force", options.force,
                   "Export also phones the history shows done, and phones that hold their "
                   "file already");
  AddBatchOptions(command, options.batch);
  AddBenchWatchOptions(command, options.watch);
}

int RunBench(const BenchOptions& options, Session& session) {
  if (options.firmware.empty() != options.firmwareVersion.empty()) {
    std::cerr << "mivo-cli: bench: give --firmware and --firmware-version together\n";
    return kExitUsage;
  }
  if (!options.report.empty() && !fleet::ReportFormatOf(options.report)) {
    std::cerr << "mivo-cli: bench: the report's name must end in .csv or .json\n";
    return kExitUsage;
  }
  struct stat image {};
  if (!options.firmware.empty() &&
      (::stat(options.firmware.c_str(), &image) != 0 || !S_ISREG(image.st_mode))) {
    std::cerr << "mivo-cli: " << text::EscapeForTerminal(options.firmware)
              << ": no firmware image (not a regular file)\n";
    return kExitFile;
  }
  BenchWatch watch;
  if (const int status = watch.Check(options.watch); status != kExitOk) return status;
  Fleet fleet;
  if (const int status = ReadFleet(options.fleet, fleet); status != kExitOk) return status;
  if (const int status = ValidateAll(fleet); status != kExitOk) {
    std::cerr << "mivo-cli: bench: nothing sent; mend the inventory first\n";
    return status;
  }
  history::HistoryStore* store = session.History();
  if (store == nullptr) return kExitHistory;
  BenchRequest request;
  if (const int status = session.ReachPhone(options.batch, request.batch); status != kExitOk) {
    return status;
  }
  request.batch.yes = true;
  request.inventory = &fleet.inventory;
  request.templates = &fleet.templates;
  request.report = options.report;
  request.firmwareImage = options.firmware;
  request.firmwareVersion = options.firmwareVersion;
  request.maxPhones = options.maxPhones;
  request.force = options.force;
  if (const int status =
          watch.Start(fleet.inventory, DoneBefore(options.report, *store), session.StoreLocation());
      status != kExitOk) {
    return status;
  }
  request.observer = watch.observer();
  return ProvisionPhones(request, *store);
}

}  // namespace mivo::cli
