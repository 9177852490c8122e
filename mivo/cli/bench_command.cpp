/*
 * Wires up the bench subcommand. SetupBench declares its options on the CLI11 command, and
 * RunBench turns them into a BenchSetup that it hands to ProvisionPhones. RunBench checks in a
 * fixed order: the options and port specs, then the watch options, then the inventory (read and
 * validated), then the history store and the phone link, and last the status page. A failing step
 * therefore stops the run before any phone is reached or any page is served. Each helper returns
 * kExitOk, or an exit status after printing its own message, and RunBench returns the first status
 * that is not kExitOk unchanged.
 */
#include "cli/bench_command.h"

#include <sys/stat.h>

#include <iostream>

#include "cli/bench_run.h"
#include "cli/exit_codes.h"
#include "cli/session.h"
#include "fleet/bench_report.h"
#include "fleet/bench_result.h"
#include "fleet/fleet_render.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

constexpr char kDescription[] =
    "Provision phones at a bench: validate the inventory first (nothing is sent when a "
    "phone's file has errors), then wait for a phone (retrying every second), log in and "
    "read its MAC address. A phone not in the inventory, or not selected by --limit, is "
    "reported and logged out at once (no settings, no secrets, no firmware). Otherwise: "
    "with --firmware, the image first when the phone's firmware version differs (then the "
    "phone must restart with that version); then the guarded export of its rendered file "
    "(plan, backup, export, read-back, as export does). A phone that holds its file already "
    "is sent nothing: \"already done\" when a bench exported that very file to it before, "
    "\"unchanged\" otherwise (--force exports it anyway); a phone reset or changed since is "
    "provisioned again. A report row, an audit row, logout; then the next phone, one with "
    "another MAC. Questions are answered OK. With --port or --ports every port (a USB link "
    "of its own) runs at once, each phone reported with its port's label; a MAC being "
    "provisioned on one port is refused on another. Runs until --max-phones phones were "
    "handled, or SIGINT or SIGTERM, which end every port after its current step. Started "
    "again with the same report, it goes on with it. With --status-listen it serves a live "
    "status page and its JSON API; with --on-result it runs a command once per phone.";

// Starts with a space because SetupBench appends it directly after kInventoryHelp; the numbers
// listed must match the kExit constants the functions below return.
constexpr char kStatuses[] =
    " Exit status: 0 no phone failed, 1 the inventory or a phone's file has errors, 2 bad "
    "option, 3 a file cannot be read or the report cannot be used or written, 4 the status "
    "page's address cannot be listened on, 5 invalid Admin password, 9 the history database cannot "
    "be used, 13 phones failed (the report "
    "says at which step).";

// The checks of the options alone; kExitOk or the status after a message.
int CheckOptions(const BenchOptions& options, std::vector<fleet::PortSpec>& ports) {
  // Comparing the two emptiness flags rejects either option given alone, for example --firmware
  // with no --firmware-version (true != false), while both empty or both set pass.
  if (options.firmware.empty() != options.firmwareVersion.empty()) {
    std::cerr << "mivo-cli: bench: give --firmware and --firmware-version together\n";
    return kExitUsage;
  }
  // An empty name means no report file; a given name must have an ending ReportFormatOf knows,
  // since the format is chosen from the ending alone.
  if (!options.report.empty() && !fleet::ReportFormatOf(options.report)) {
    std::cerr << "mivo-cli: bench: the report's name must end in .csv or .json\n";
    return kExitUsage;
  }
  // The first --port text that fails to parse stops with kExitUsage; `ports` may be partly filled
  // then, but the caller discards it on any status other than kExitOk.
  for (const std::string& text : options.ports) {
    std::string error;
    const std::optional<fleet::PortSpec> spec = fleet::ParsePortSpec(text, error);
    if (!spec) {
      std::cerr << "mivo-cli: bench: " << text::EscapeForTerminal(error) << '\n';
      return kExitUsage;
    }
    ports.push_back(*spec);
  }
  // Problems between ports can only be seen once every spec is parsed, hence this separate pass
  // over the whole list.
  if (const std::optional<std::string> problem = fleet::PortSpecsProblem(ports)) {
    std::cerr << "mivo-cli: bench: " << text::EscapeForTerminal(*problem) << '\n';
    return kExitUsage;
  }
  // The image must exist and be a regular file now, so a directory or a missing path gives
  // kExitFile before any phone is waited for; the image itself is not read here.
  struct stat image {};
  if (!options.firmware.empty() &&
      (::stat(options.firmware.c_str(), &image) != 0 || !S_ISREG(image.st_mode))) {
    std::cerr << "mivo-cli: " << text::EscapeForTerminal(options.firmware)
              << ": no firmware image (not a regular file)\n";
    return kExitFile;
  }
  return kExitOk;
}

// The fleet read and every phone's file checked; kExitOk or the status after the messages.
int ReadCheckedFleet(const BenchOptions& options, Fleet& fleet,
                     std::optional<fleet::BenchLimit>& limit) {
  // Validation runs only after a successful read; when it fails, the extra line tells the operator
  // that no phone was touched.
  if (const int status = ReadFleet(options.fleet, fleet); status != kExitOk) return status;
  if (const int status = ValidateAll(fleet); status != kExitOk) {
    std::cerr << "mivo-cli: bench: nothing sent; mend the inventory first\n";
    return status;
  }
  // --limit is parsed against the inventory, so its group names and MACs are checked only once the
  // inventory is known to be valid; without --limit, `limit` is left untouched.
  if (!options.limit.empty()) {
    std::string error;
    limit = fleet::ParseLimit(options.limit, fleet.inventory, error);
    if (!limit) {
      std::cerr << "mivo-cli: bench: " << text::EscapeForTerminal(error) << '\n';
      return kExitUsage;
    }
  }
  return kExitOk;
}

// Every file the run reads: the report must be none of them.
std::vector<std::string> Inputs(const BenchOptions& options, const Fleet& fleet) {
  // BenchHub::Begin compares the report path against this list with SameFileAs and refuses to
  // start on a match, so a report can never overwrite an inventory, template, secrets, firmware or
  // password file.
  std::vector<std::string> inputs = fleet::RenderInputs(fleet.inventory, fleet.templates);
  inputs.push_back(options.fleet.inventory);
  // Secrets and firmware are optional, so an empty path is left out rather than compared as a
  // file.
  for (const std::string& path : {options.fleet.secrets, options.firmware}) {
    if (!path.empty()) inputs.push_back(path);
  }
  if (options.batch.password.file) inputs.push_back(*options.batch.password.file);
  return inputs;
}

// The phones earlier runs of the same report did: the status page counts them done.
std::vector<std::string> DoneBefore(const std::string& report, history::HistoryStore& store) {
  // Every failure here returns an empty list instead of an error: an unknown ending, an unreadable
  // file, a report that names no runs, or a failed store read. The status page then just starts
  // with no phones done.
  std::vector<std::string> done;
  const std::optional<fleet::ReportFormat> format = fleet::ReportFormatOf(report);
  // The file is read only when the name gives a format; otherwise `text` is empty and nothing is
  // counted.
  const std::optional<std::string> text = format ? fleet::DiskFiles()(report) : std::nullopt;
  if (!text) return done;
  const std::vector<int64_t> runs = fleet::ReadReport(*format, *text).runs;
  if (runs.empty()) return done;
  // The empty MAC asks for every phone of those runs, the same call BenchHub::Begin makes to
  // reload the report's rows.
  const auto rows = store.BenchPhones(runs, "");
  if (!rows) return done;
  for (const history::BenchPhone& row : *rows) {
    const std::optional<fleet::BenchResult> result = fleet::ResultFromText(row.result);
    // kAlreadyDone is named on its own beside the kDone kind, so a phone an earlier bench had
    // already exported is also counted done; failed and other skipped phones are left out.
    if (result && (fleet::KindOf(*result) == fleet::ResultKind::kDone ||
                   *result == fleet::BenchResult::kAlreadyDone)) {
      done.push_back(row.mac);
    }
  }
  return done;
}

}  // namespace

void SetupBench(CLI::App& command, BenchOptions& options) {
  // The help shown is these three texts joined in this order.
  command.description(std::string(kDescription) + kInventoryHelp + kStatuses);
  AddFleetOptions(command, options.fleet, true);
  command
      .add_option("--report", options.report,
                  "The report: a row per phone, CSV or JSON by the name's ending (.csv, .json); "
                  "never a file the run reads; locked while the bench runs")
      ->type_name("FILE");
  command.add_option("--firmware", options.firmware, "A firmware image to bring phones to")
      ->type_name("IMAGE");
  command
      .add_option("--firmware-version", options.firmwareVersion,
                  "The firmware version of IMAGE, as the phone reports it (P006.1.20)")
      ->type_name("V");
  // The default 0 means no limit; CLI::PositiveNumber refuses a 0 or negative value on the command
  // line, so 0 only comes from leaving the option out.
  command.add_option("--max-phones", options.maxPhones, "End after N phones were handled")
      ->check(CLI::PositiveNumber)
      ->type_name("N");
  command.add_flag("--force", options.force, "Export also to phones that hold their file already");
  command.add_flag("--recheck", options.recheck,
                   "Compare a phone the history shows done with its file before skipping it "
                   "(what the bench always does; kept for scripts)");
  command
      .add_option("--limit", options.limit,
                  "Provision only these phones: group names (in any case) and MAC addresses "
                  "separated by commas; another phone of the inventory is \"not in this run\"")
      ->type_name("SEL");
  command
      .add_option("--port", options.ports,
                  "A port of the bench: the network interface of a USB link, with the label its "
                  "phones are reported under (default: the adapter's USB path, else IFNAME); "
                  "repeatable")
      ->type_name("[LABEL=]IFNAME");
  // Only "auto" passes the check; RunBench turns it into setup.autoPorts.
  command
      .add_option("--ports", options.portsMode,
                  "auto: every adapter whose alias begins with \"Velto 5837 USB\" is a port, "
                  "also those plugged in later")
      ->check(CLI::IsMember({"auto"}))
      ->type_name("MODE");
  command
      .add_option("--bench-label", options.benchLabel,
                  "Tells this bench from others of the same host in a shared store (default: "
                  "none, the host's only bench)")
      ->type_name("NAME");
  AddBatchOptions(command, options.batch);
  AddBenchWatchOptions(command, options.watch);
}

int RunBench(const BenchOptions& options, Session& session) {
  // Filled step by step: the checks below fill `ports` and `limit`, and the remaining fields are
  // set once every check has passed.
  BenchSetup setup;
  if (const int status = CheckOptions(options, setup.ports); status != kExitOk) return status;
  BenchWatch watch;
  if (const int status = watch.Check(options.watch); status != kExitOk) return status;
  Fleet fleet;
  if (const int status = ReadCheckedFleet(options, fleet, setup.limit); status != kExitOk) {
    return status;
  }
  // The store serves both the status page's earlier counts and the provisioning itself, so without
  // it the run stops with kExitHistory before the link is touched.
  history::HistoryStore* store = session.History();
  if (store == nullptr) return kExitHistory;
  // The phone link is reached only after all the file checks, so a bad inventory never reaches a
  // phone; setup.batch is filled from the batch options here.
  if (const int status = session.ReachPhone(options.batch, setup.batch); status != kExitOk) {
    return status;
  }
  // Forced on, so every question a phone asks is answered OK, whatever the batch options said.
  setup.batch.yes = true;
  // The inventory and templates are held by pointer, so `fleet` must outlive ProvisionPhones; it
  // does, as a local of this function.
  setup.inventory = &fleet.inventory;
  setup.templates = &fleet.templates;
  setup.report = options.report;
  setup.firmwareImage = options.firmware;
  setup.firmwareVersion = options.firmwareVersion;
  setup.maxPhones = options.maxPhones;
  setup.force = options.force;
  setup.autoPorts = options.portsMode == "auto";
  setup.benchLabel = options.benchLabel;
  setup.inputs = Inputs(options, fleet);
  // The status page starts last, once everything else that can fail has passed, seeded with the
  // MACs earlier runs of this report finished.
  if (const int status =
          watch.Start(fleet.inventory, DoneBefore(options.report, *store), session.StoreLocation());
      status != kExitOk) {
    return status;
  }
  setup.observer = watch.observer();
  // Whatever ProvisionPhones returns is the command's exit status.
  return ProvisionPhones(setup, *store);
}

}  // namespace mivo::cli
