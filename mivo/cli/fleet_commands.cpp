// mivo-cli render, validate and bench: a fleet of phones from one inventory (a
// spreadsheet's CSV) and templates, provisioned one after another at a bench.

#include <sys/stat.h>

#include <iostream>
#include <memory>

#include "cli/batch_options.h"
#include "cli/bench_run.h"
#include "cli/core_application.h"
#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/link_commands.h"
#include "cli/output.h"
#include "cli/secrets_file.h"
#include "fleet/bench_report.h"
#include "fleet/fleet_render.h"
#include "fleet/inventory.h"
#include "settings/file_replace.h"

namespace mivo::cli {
namespace {

// Appended to the help of render, validate and bench; the literal starts with a space so that it
// joins the sentence before it.
constexpr char kInventoryHelp[] =
    " The inventory is CSV as spreadsheets write it: a header row naming the columns MAC, "
    "Group, PhoneBook, RingList and settings of the configuration file (Prof1_SSID, "
    "PhoneLockPW, ...); one row per phone. Each phone's file is BASE, then the lines of "
    "DIR/GROUP.txt for its Group, then its non-empty cells (PhoneBook: a phone book CSV file "
    "whose entries replace the phone book; RingList: the ring list file), then the lines of "
    "--secrets for every phone, its group ([group NAME]) and its MAC ([MAC]).";

// Paths as given on the command line; groupDir and secrets stay empty when not given, and
// ReadFleet reads secrets only when that path is non-empty.
struct FleetOptions {
  std::string inventory;
  std::string base;
  std::string groupDir;
  std::string secrets;
};

// Adds --inventory and --template as required options and --group-dir as an optional one; render
// passes `secrets` false and takes no --secrets, while validate and bench pass true.
void AddFleetOptions(CLI::App& command, FleetOptions& options, bool secrets) {
  command.add_option("--inventory", options.inventory, "The inventory (CSV)")
      ->required()
      ->type_name("INV");
  command.add_option("--template", options.base, "The base template (a configuration file)")
      ->required()
      ->type_name("BASE");
  command
      .add_option("--group-dir", options.groupDir,
                  "Folder of the group templates, DIR/GROUP.txt (the lines a group changes)")
      ->type_name("DIR");
  if (secrets) {
    command
        .add_option("--secrets", options.secrets,
                    "Security settings for every phone, [group NAME] or [MAC]: a file nobody "
                    "but its owner may read or write (mode 0600)")
        ->type_name("FILE");
  }
}

// The inventory, templates and secrets, read and checked.
struct Fleet {
  fleet::Inventory inventory;
  // Empty when no --secrets was given; templates.secrets points into this member, so a filled
  // Fleet must stay where it was filled, because a copy would still point at the original's
  // secrets.
  std::optional<fleet::FleetSecrets> secrets;
  fleet::FleetTemplates templates;
};

// One message per line, with control characters escaped so that text from a file's cells or paths
// reaches the terminal escaped.
void PrintErrors(const std::vector<std::string>& errors) {
  for (const std::string& error : errors) std::cerr << EscapeControlCharacters(error) << '\n';
}

// Reads the fleet; kExitOk, kExitFile (a file cannot be read) or kExitBadLines (the
// inventory or the secrets are refused) after the messages on standard error.
int ReadFleet(const FleetOptions& options, Fleet& fleet) {
  // DiskFiles gives a reader that yields no value for a file it cannot read; both files are read
  // before either is checked, and when both fail the message names the inventory.
  const fleet::FileSource files = fleet::DiskFiles();
  const std::optional<std::string> inventory = files(options.inventory);
  const std::optional<std::string> base = files(options.base);
  if (!inventory || !base) {
    std::cerr << "mivo-cli: "
              << EscapeControlCharacters(!inventory ? options.inventory : options.base)
              << ": cannot be read\n";
    return kExitFile;
  }
  // Inventory errors are printed but do not stop the read: the secrets are still parsed and the
  // fleet is filled, so validate can still render the rows, and the errors only decide the final
  // status.
  fleet::InventoryRead read = fleet::ReadInventory(*inventory, options.inventory);
  PrintErrors(read.errors);
  if (!options.secrets.empty()) {
    // No text means kExitFile; validate's help says this covers a secrets file that others may
    // read as well as one that cannot be read.
    const std::optional<std::string> text = ReadOwnerOnlyFile(options.secrets);
    if (!text) return kExitFile;
    std::string error;
    fleet.secrets = fleet::FleetSecrets::Parse(*text, options.secrets, error);
    // A secrets parse failure ends the read at once with kExitBadLines, before the inventory is
    // moved into the fleet.
    if (!fleet.secrets) {
      std::cerr << EscapeControlCharacters(error) << '\n';
      return kExitBadLines;
    }
  }
  fleet.inventory = std::move(read.inventory);
  fleet.templates.basePath = options.base;
  fleet.templates.baseText = *base;
  fleet.templates.groupDir = options.groupDir;
  // Null when no secrets were given; otherwise the address of the optional's value inside this
  // same Fleet.
  fleet.templates.secrets = fleet.secrets ? &*fleet.secrets : nullptr;
  return read.errors.empty() ? kExitOk : kExitBadLines;
}

// Every row rendered and checked; the errors on standard error.
int ValidateAll(const Fleet& fleet) {
  const std::vector<std::string> errors = fleet::ValidateFleet(fleet.inventory, fleet.templates);
  PrintErrors(errors);
  return errors.empty() ? kExitOk : kExitBadLines;
}

void AddRender(CLI::App& app) {
  struct Options {
    FleetOptions fleet;
    std::string mac;
    std::string output;
  };
  // The options live on the heap and are shared with the callback: CLI11 writes parsed values
  // through references into them, and the callback runs after this function has returned.
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand(
      "render",
      std::string("Print the configuration file the phone MAC gets from the inventory, as a "
                  "bench would export it; nothing is sent.") +
          kInventoryHelp +
          " Exit status: 0 done, 1 the inventory or the phone's file has errors (printed), 2 bad "
          "option or MAC not in the inventory, 3 a file cannot be read or written.");
  AddFleetOptions(*command, options->fleet, false);
  command->add_option("MAC", options->mac, "The phone's MAC address")->required();
  command->add_option("-o,--output", options->output, "Write to FILE instead of standard output")
      ->type_name("FILE");
  command->callback([options] {
    // MacArgument gives an empty string for an argument it does not accept; that ends with
    // kExitUsage (2) before any file is read.
    const std::string mac = MacArgument(options->mac);
    if (mac.empty()) FinishCommand(kExitUsage);
    Fleet fleet;
    // An inventory with errors renders no phone: a MAC given twice has no one file.
    if (const int status = ReadFleet(options->fleet, fleet); status != kExitOk) {
      FinishCommand(status);
    }
    // A MAC absent from the inventory is a usage error (2), not a file error, as the help's exit
    // statuses say.
    const fleet::InventoryRow* row = fleet.inventory.Find(mac);
    if (row == nullptr) {
      std::cerr << "mivo-cli: " << mac << ": not in "
                << EscapeControlCharacters(options->fleet.inventory) << '\n';
      FinishCommand(kExitUsage);
    }
    // Rendering reports its own errors for this row; any of them ends with kExitBadLines (1), and
    // nothing is printed or written.
    const fleet::RenderedPhone rendered =
        fleet::RenderPhone(fleet.inventory, *row, fleet.templates);
    PrintErrors(rendered.errors);
    if (!rendered.errors.empty()) FinishCommand(kExitBadLines);
    // Without -o, the text goes to standard output and PrintData's status becomes the exit status;
    // with -o, a failed write gives kExitFile (3).
    if (options->output.empty()) {
      FinishCommand(PrintData(rendered.text));
      return;
    }
    if (!ReplaceFileContents(options->output, rendered.text)) {
      std::cerr << "mivo-cli: cannot write " << EscapeControlCharacters(options->output) << '\n';
      FinishCommand(kExitFile);
    }
  });
}

// validate: every phone's file is rendered and checked with the secrets, and a one-line summary
// goes to standard error when all is good.
void AddValidate(CLI::App& app) {
  auto options = std::make_shared<FleetOptions>();
  CLI::App* command = app.add_subcommand(
      "validate",
      std::string("Render and check the file of every phone of the inventory as the export "
                  "check checks a file: every problem is printed on standard error as "
                  "INV:ROW: column NAME: TEXT (or FILE:LINE: TEXT for a template line); "
                  "duplicate MAC addresses and unknown columns are refused. Nothing is sent.") +
          kInventoryHelp +
          " Exit status: 0 every phone's file is good, 1 problems found, 2 bad option, 3 a "
          "file cannot be read (a secrets file others may read included).");
  AddFleetOptions(*command, *options, true);
  command->callback([options] {
    Fleet fleet;
    const int status = ReadFleet(*options, fleet);
    // Only an unreadable file stops here; an inventory with errors (kExitBadLines) still has its
    // rows rendered and checked.
    if (status == kExitFile) FinishCommand(status);
    const int rendered = ValidateAll(fleet);
    // The read's status wins over the render's: a read of kExitBadLines with a render of kExitOk
    // gives 1, a read of kExitOk with a render of kExitBadLines gives 1, and both kExitOk gives 0.
    const int total = status != kExitOk ? status : rendered;
    if (total == kExitOk) {
      std::cerr << "mivo-cli: " << EscapeControlCharacters(options->inventory) << ": "
                << fleet.inventory.rows.size() << " phones, every file good\n";
    }
    FinishCommand(total);
  });
}

// bench: validates the whole fleet, opens the history, then hands the phones to RunBench, which
// handles them one after another.
void AddBench(CLI::App& app) {
  struct Options {
    FleetOptions fleet;
    WrittenBatchOptions batch;
    std::string report;
    std::string firmware;
    std::string firmwareVersion;
    // 0 when --max-phones is not given; CLI::PositiveNumber rejects any given value that is not
    // above zero.
    int maxPhones = 0;
    bool force = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand(
      "bench",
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
          "on: phones done are skipped.") +
          kInventoryHelp +
          " Exit status: 0 no phone failed, 1 the inventory or a phone's file has errors, 2 "
          "bad option, 3 a file cannot be read or the report written, 5 invalid Admin "
          "password, 9 the history database cannot be used, 13 phones failed (the report "
          "says at which step).");
  AddFleetOptions(*command, options->fleet, true);
  command
      ->add_option("--report", options->report,
                   "The report: a row per phone, CSV or JSON by the name's ending (.csv, .json)")
      ->type_name("FILE");
  command->add_option("--firmware", options->firmware, "A firmware image to bring phones to")
      ->type_name("IMAGE");
  command
      ->add_option("--firmware-version", options->firmwareVersion,
                   "The firmware version of IMAGE, as the phone reports it (P006.1.20)")
      ->type_name("V");
  command->add_option("--max-phones", options->maxPhones, "End after N phones were handled")
      ->check(CLI::PositiveNumber)
      ->type_name("N");
  command->add_flag("--force", options->force,
                    "Export also phones the history shows done, and phones that hold their "
                    "file already");
  AddBatchOptions(*command, options->batch);
  command->callback([options] {
    // The two emptiness tests differ exactly when one of --firmware and --firmware-version is
    // given without the other, which is a usage error (2).
    if (options->firmware.empty() != options->firmwareVersion.empty()) {
      std::cerr << "mivo-cli: bench: give --firmware and --firmware-version together\n";
      FinishCommand(kExitUsage);
    }
    // ReportFormatOf places the report's format by the name's ending; a name it cannot place is
    // refused before any file is read.
    if (!options->report.empty() && !fleet::ReportFormatOf(options->report)) {
      std::cerr << "mivo-cli: bench: the report's name must end in .csv or .json\n";
      FinishCommand(kExitUsage);
    }
    // The image must exist and be a regular file, so a missing path or a directory is refused with
    // kExitFile (3) before the inventory is read.
    struct stat image {};
    if (!options->firmware.empty() &&
        (::stat(options->firmware.c_str(), &image) != 0 || !S_ISREG(image.st_mode))) {
      std::cerr << "mivo-cli: " << EscapeControlCharacters(options->firmware)
                << ": no firmware image (not a regular file)\n";
      FinishCommand(kExitFile);
    }
    Fleet fleet;
    if (const int status = ReadFleet(options->fleet, fleet); status != kExitOk) {
      FinishCommand(status);
    }
    // Nothing is sent unless every row renders cleanly; ValidateAll has already printed the
    // errors, so only the refusal is added.
    if (const int status = ValidateAll(fleet); status != kExitOk) {
      std::cerr << "mivo-cli: bench: nothing sent; mend the inventory first\n";
      FinishCommand(status);
    }
    // The history is opened only after validation succeeds; an unusable history ends with
    // kExitHistory (9).
    const auto store = OpenHistory();
    if (!store) FinishCommand(kExitHistory);
    BenchRequest request;
    request.batch = ResolveBatchOptions(options->batch);
    // Overrides whatever the batch options resolved to, so every question during the run is
    // answered OK.
    request.batch.yes = true;
    // Pointers into the local fleet, which stays in place until RunBench returns.
    request.inventory = &fleet.inventory;
    request.templates = &fleet.templates;
    request.report = options->report;
    request.firmwareImage = options->firmware;
    request.firmwareVersion = options->firmwareVersion;
    request.maxPhones = options->maxPhones;
    request.force = options->force;
    // Held in a local until the callback ends, so that whatever it keeps lives through RunBench.
    const auto application = EnsureCoreApplication();
    FinishCommand(RunBench(request, *store));
  });
}

}  // namespace

void addFleetCommands(CLI::App& app) {
  AddRender(app);
  AddValidate(app);
  AddBench(app);
}

}  // namespace mivo::cli
