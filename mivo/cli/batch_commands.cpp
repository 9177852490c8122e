// mivo-cli import, firmware, factory-reset and info: the phone operations of the GUI for
// scripts that configure many phones (export is in safe_commands.cpp).

#include <iostream>
#include <memory>

#include "cli/batch_options.h"
#include "cli/batch_works.h"
#include "cli/console_ui.h"
#include "cli/core_application.h"
#include "cli/exit_codes.h"
#include "cli/link_commands.h"
#include "cli/phone_audit.h"
#include "link/replies.h"
#include "operations/operation_texts.h"

namespace mivo::cli {
namespace {

// This is appended to every subcommand's description, so each command's help text lists the same
// exit statuses.
constexpr char kStatuses[] =
    " Exit status: 0 done, 2 bad option, 3 a file could not be read or written or was "
    "refused, 4 not connected, link lost or no answer in time, 5 login refused or invalid "
    "Admin password, 6 phone in boot code mode, 7 the phone or the TFTP server reported an "
    "error, 8 a question answered No (give --yes).";

// A path that goes into a request line to the phone: refused before anything is sent when
// a control character in it would start a request of its own.
void RefuseControlCharacters(const std::string& path, std::string_view refusal) {
  // A path with no control character passes without any output.
  if (!link::HasControlCharacter(path)) return;
  std::cerr << "mivo-cli: " << refusal << std::endl;
  // The refusal is reported on the error stream and the command finishes with the file status.
  FinishCommand(kExitFile);
}

// Runs the work and appends its audit row (`operation`) to the history.
int Run(const WrittenBatchOptions& written, BatchWork& work, const std::string& file,
        const std::string& operation, const PhoneSettings* imported = nullptr) {
  const BatchOptions options = ResolveBatchOptions(written);
  BatchUi ui(std::cout, std::cerr, file, options.yes, options.showProgress);
  // The application is held in a local so that it lasts until the batch has finished.
  const auto application = EnsureCoreApplication();
  operations::PhoneIdentity identity;
  // RunBatch fills the phone identity while it runs, so the audit row can name the phone even when
  // the status is an error.
  const int status = RunBatch(options, work, ui, std::cerr, &identity);
  // An audit row is written for every status, failures included.
  AuditBatchCommand(operation, status, identity, imported);
  return status;
}

void AddImport(CLI::App& app) {
  struct Options {
    WrittenBatchOptions batch;
    std::string output;
    bool json = false;
  };
  // The options live in a shared_ptr because CLI11 writes the parsed values into these members by
  // reference and the callback keeps the object alive after AddImport returns.
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand(
      "import",
      std::string("Log in, import the phone's settings as the Import button does and write "
                  "them to OUT as Save writes a configuration file, or, with --json, print them "
                  "as one JSON object (\"format\": 1, \"settings\" by name, \"phone_book\"; "
                  "never security settings); give -o, --json or both.") +
          kStatuses);
  command->add_option("-o,--output", options->output, "Configuration file to write")
      ->type_name("OUT");
  command->add_flag("--json", options->json, "Print the settings as one JSON object");
  AddBatchOptions(*command, options->batch);
  command->callback([options] {
    // Import needs somewhere to put its result: an output file, JSON on standard output, or both.
    if (options->output.empty() && !options->json) {
      std::cerr << "mivo-cli: import: give -o OUT, --json or both" << std::endl;
      FinishCommand(kExitUsage);
    }
    ImportWork work(options->output, false, options->json);
    // The imported settings are passed by address, so the audit row sees whatever the work holds
    // once the run is over.
    FinishCommand(Run(options->batch, work, options->output, "import", &work.settings()));
  });
}

void AddInfo(CLI::App& app) {
  struct Options {
    WrittenBatchOptions batch;
    bool json = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand(
      "info",
      std::string("Log in, import the phone's settings as the automatic import after a login "
                  "does, and print what the Current Phone Settings window shows, as "
                  "\"Name: value\" lines or, with --json, one JSON object (\"format\": 1, "
                  "then the same names).") +
          kStatuses);
  command->add_flag("--json", options->json, "Print one JSON object");
  AddBatchOptions(*command, options->batch);
  command->callback([options] {
    // Info writes no file, so it passes an empty output path and no file name to Run.
    ImportWork work("", true, options->json);
    FinishCommand(Run(options->batch, work, "", "info"));
  });
}

void AddFirmware(CLI::App& app) {
  struct Options {
    WrittenBatchOptions batch;
    std::string image;
  };
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand(
      "firmware",
      std::string("Upload the firmware image IMAGE as the Upload Firmware Image window does "
                  "(the image checks first; the phone is sent the path in lower case), also "
                  "when the phone runs only its boot code.") +
          kStatuses);
  command->add_option("IMAGE", options->image, "Firmware image file (.bin or .pkc)")->required();
  AddBatchOptions(*command, options->batch);
  command->callback([options] {
    // A bad image path is refused before any connection is made.
    RefuseControlCharacters(options->image, operations::texts::kImagePathHasControlCharacter);
    FirmwareWork work(options->image);
    FinishCommand(Run(options->batch, work, "", "firmware"));
  });
}

void AddFactoryReset(CLI::App& app) {
  // Factory reset takes only the batch options, so those options are the whole shared state.
  auto options = std::make_shared<WrittenBatchOptions>();
  CLI::App* command = app.add_subcommand(
      "factory-reset",
      std::string("Log in and ask the phone to reset itself to its factory defaults; the "
                  "phone then powers down.") +
          kStatuses);
  AddBatchOptions(*command, *options);
  command->callback([options] {
    FactoryResetWork work;
    FinishCommand(Run(*options, work, "", "factory-reset"));
  });
}

}  // namespace

// CLI11 lists subcommands in the order they are added, so this order is also the order shown in
// help.
void addBatchCommands(CLI::App& app) {
  AddImport(app);
  AddFirmware(app);
  AddFactoryReset(app);
  AddInfo(app);
}

}  // namespace mivo::cli
